#include "platform/clock.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace platform {

namespace {

// The test clock: calendar seconds at its start and milliseconds since.
struct TestClock {
    bool on = false;
    std::int64_t epoch = 0;
    std::uint64_t ms = 0;
} g_test;

// The test clock's monotonic milliseconds count, as a real machine's do,
// from an origin of their own (a boot a day and 417 ms before the
// calendar second it started in), so that code that takes a calendar
// second's milliseconds from the monotonic clock shows.
constexpr std::uint64_t kTestMonotonicOrigin = 86'400'417;

}  // namespace

std::int64_t now_seconds() {
    if (g_test.on) return g_test.epoch + static_cast<std::int64_t>(g_test.ms / 1000);
    // Not time(): it reads the coarse clock, which turns to the next second
    // a tick (up to 10 ms) after the fine one that the waits for the next
    // second are measured with; the header clock woken then would show the
    // old second for another whole second.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

std::uint64_t monotonic_ms() {
    if (g_test.on) return kTestMonotonicOrigin + g_test.ms;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

std::uint64_t coarse_monotonic_ms() {
    if (g_test.on) return kTestMonotonicOrigin + g_test.ms;
    timespec ts{};
#ifdef CLOCK_MONOTONIC_COARSE
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
    clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

std::int64_t calendar_ms() {
    if (g_test.on) return g_test.epoch * 1000 + static_cast<std::int64_t>(g_test.ms);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int ms_to_next_second() {
    // At ms 2500 this gives 502, which lands at 3002, just inside the next second.
    if (g_test.on) return 1000 - static_cast<int>(g_test.ms % 1000) + 2;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return 1000 - static_cast<int>(tv.tv_usec / 1000) + 2;
}

void time_string(char* buf) {
    std::time_t t = static_cast<std::time_t>(now_seconds());
    std::tm tm{};
    localtime_r(&t, &tm);
    // asctime's form without its line feed: "Mon Dec 21 16:22:56 1992".
    std::strftime(buf, 26, "%a %b %e %H:%M:%S %Y", &tm);
    // A five-digit year makes 25 characters; this cut keeps the text at 24.
    buf[24] = 0;
}

void sleep_ms(int ms) {
    if (ms <= 0) return;
    if (g_test.on) {
        g_test.ms += static_cast<std::uint64_t>(ms);
        return;
    }
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted nanosleep leaves the unslept time in ts, so a retry waits only the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Milliseconds restart at 0, so earlier monotonic_ms readings don't compare with later ones.
void use_test_clock(std::int64_t epoch_seconds) { g_test = {true, epoch_seconds, 0}; }
void use_real_clock() { g_test = {}; }
bool test_clock_in_use() { return g_test.on; }

}  // namespace platform
