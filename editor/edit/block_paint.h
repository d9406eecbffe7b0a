// The marked block on the screen: painted over a shown line, and the
// marking cancelled (DELETE while a block is being marked or waits for its
// target). What a marked block does is the block module's (activate/block).
#pragma once
#include <cstdint>

namespace dm {
void paint_block(std::uint16_t line);
void cancel_block();
}
