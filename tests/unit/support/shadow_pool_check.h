// What the pool of shadow slots must be after any step of the editor: every
// index entry names a taken slot of the usable pool, no slot belongs to two
// lines (the entry held for the line below during shadow-line editing
// counts as that line's), every taken slot belongs to a line, slots past
// shadow_max stay untouched and no edit line holds a zero byte.
#pragma once
#include <string>

namespace dmtest {

// "" when the pool is sound, else the first fault found.
std::string shadow_pool_fault();

}  // namespace dmtest
