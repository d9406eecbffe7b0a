// Calendar time, its 24-character text and a monotonic millisecond clock.
#pragma once
#include <cstdint>

namespace platform {

std::int64_t now_seconds();              // calendar seconds
std::uint64_t monotonic_ms();            // only differences count
// The same clock at the resolution of the kernel's tick (1 to 10 ms), at a
// fraction of the cost of a reading: for code that looks at the time at
// every step of fast work. Compare its readings only with each other.
std::uint64_t coarse_monotonic_ms();
// Calendar time in milliseconds: its seconds are now_seconds()'s, and the
// milliseconds belong to the same reading.
std::int64_t calendar_ms();
// Milliseconds until the calendar second changes (1..1000), plus a little,
// so that a wait of this length wakes in the next second.
int ms_to_next_second();
// The 24 characters "Mon Dec 21 16:22:56 1992" of local time, terminated;
// buf must hold 26 bytes.
void time_string(char* buf);
void sleep_ms(int ms);

// A clock the unit tests move. While it is in use, the functions above read
// it, sleep_ms advances it instead of sleeping, and the headless keyboard
// lets it run to the next key that is due, so an idle minute costs nothing.
// Only code linked into a program can switch it on: DM never does.
void use_test_clock(std::int64_t epoch_seconds);
void use_real_clock();
bool test_clock_in_use();

}  // namespace platform
