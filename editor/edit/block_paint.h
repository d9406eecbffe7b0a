// Painting of the marked block over a shown line.
#pragma once
#include <cstdint>

namespace dm {
void paint_block(std::uint16_t line);
}
