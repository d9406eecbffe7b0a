// What an editor costs while it waits: resident memory after its first frame,
// and the CPU it uses over 3 seconds of idling (DM's header clock ticks each
// second meanwhile). DM and nano -I idle side by side in the same 3 seconds.
#include <thread>

#include "bench/pty_driver.h"

namespace {

constexpr int kIdleMs = 3000;

struct Subject {
    std::string name;
    bench::Pty pty;
    bool up = false;
    long rss_kib = -1;
    long ticks0 = -1, ticks1 = -1;
    long long ns0 = -1, ns1 = -1;
};

std::string cpu_ms(const Subject& s) {
    if (!s.up || s.ticks0 < 0 || s.ticks1 < 0) return "failed";
    return bench::fixed(1000.0 * static_cast<double>(s.ticks1 - s.ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK)), 0);
}

std::string run_us(const Subject& s) {
    if (!s.up || s.ns0 < 0 || s.ns1 < 0) return "n/a";
    return bench::fixed(static_cast<double>(s.ns1 - s.ns0) / 1000.0, 0);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    if (!sys.ok()) {
        bench::note("bench_resident: no system directory at " + bench::system_dir().string());
        return 1;
    }
    const std::string nano = bench::find_program("nano");
    Subject dm, nn;
    dm.name = "DM";
    nn.name = "nano -I";
    dm.up = dm.pty.start({sys.dm()}, sys.dir()) && bench::dm_first_frame(dm.pty);
    if (!nano.empty()) nn.up = nn.pty.start({nano, "-I"}, sys.dir()) && bench::nano_first_frame(nn.pty);

    for (Subject* s : {&dm, &nn}) {
        if (!s->up) continue;
        s->rss_kib = bench::resident_kib(s->pty.pid());
        s->ticks0 = bench::cpu_ticks(s->pty.pid());
        s->ns0 = bench::run_time_ns(s->pty.pid());
    }
    // Both idle; their output is read as a terminal would read it.
    const auto end = bench::Clock::now() + std::chrono::milliseconds(kIdleMs);
    while (bench::Clock::now() < end && (dm.up || nn.up)) {
        if (dm.up) dm.pty.pump(5);
        if (nn.up) nn.pty.pump(5);
    }
    for (Subject* s : {&dm, &nn}) {
        if (!s->up) continue;
        s->ticks1 = bench::cpu_ticks(s->pty.pid());
        s->ns1 = bench::run_time_ns(s->pty.pid());
    }

    auto rss = [](const Subject& s) { return s.up && s.rss_kib >= 0 ? std::to_string(s.rss_kib) : "failed"; };
    const std::string nano_missing = nano.empty() ? "missing" : "";
    bench::print_row("resident memory after first frame (VmRSS)", "KiB",
                     {{"DM", rss(dm)}, {"nano -I", nano_missing.empty() ? rss(nn) : nano_missing}});
    bench::print_row("idle CPU over 3 s (utime+stime)", "ms",
                     {{"DM", cpu_ms(dm)}, {"nano -I", nano_missing.empty() ? cpu_ms(nn) : nano_missing}});
    bench::print_row("idle CPU over 3 s (scheduler run time)", "us",
                     {{"DM", run_us(dm)}, {"nano -I", nano_missing.empty() ? run_us(nn) : nano_missing}});
    return 0;
}
