// The real clock: a wait for the next second, as the key reader's idle
// second and the header clock make it, wakes in that second by every
// reading of the calendar clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"

namespace {

TEST(Clock, AWaitForTheNextSecondWakesInIt) {
    platform::use_real_clock();
    for (int i = 0; i < 2; ++i) {
        const std::int64_t before = platform::now_seconds();
        platform::sleep_ms(platform::ms_to_next_second());
        const std::int64_t after = platform::now_seconds();
        EXPECT_GT(after, before);
        EXPECT_EQ(after, platform::calendar_ms() / 1000);
    }
}

}  // namespace
