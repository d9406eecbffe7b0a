// Calendar time, its 24-character text and a monotonic millisecond clock.
#pragma once
#include <cstdint>

namespace platform {

std::int64_t now_seconds();              // calendar seconds (time())
std::uint64_t monotonic_ms();            // only differences count
// The 24 characters "Mon Dec 21 16:22:56 1992" of local time, terminated;
// buf must hold 26 bytes.
void time_string(char* buf);
void sleep_ms(int ms);

}  // namespace platform
