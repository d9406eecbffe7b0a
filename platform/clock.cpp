#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace platform {

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

void time_string(char* buf) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // asctime's form without its line feed: "Mon Dec 21 16:22:56 1992".
    std::strftime(buf, 26, "%a %b %e %H:%M:%S %Y", &tm);
    buf[24] = 0;
}

void sleep_ms(int ms) {
    if (ms <= 0) return;
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace platform
