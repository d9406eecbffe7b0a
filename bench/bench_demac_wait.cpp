// What a demac costs while it waits for the user or the clock: the CPU of DM
// over 3 seconds in a step-mode wait ("Press " and the key, up to ten
// seconds) and in a W pause (20 seconds at the start delay of 2), with the
// header clock ticking each second meanwhile; beside them DM waiting for the
// keyboard without a demac. The three wait side by side in the same 3
// seconds, each started as `DM demac` from its own copy of the system
// directory.
#include <fstream>

#include "bench/pty_driver.h"

namespace {

constexpr int kWaitMs = 3000;

struct Subject {
    std::string name;
    bench::SystemCopy sys;
    bench::Pty pty;
    bool up = false;
    long ticks0 = -1, ticks1 = -1;
    long long ns0 = -1, ns1 = -1;
    // Shown only once the wait is over: it must not come within the 3 s.
    std::string after;
};

// Starts DM with the demac (none when empty) and waits until the screen
// shows `shown`.
void start(Subject& s, const std::string& demac, const std::string& shown, const std::string& after = {}) {
    s.after = after;
    if (!s.sys.ok()) return;
    std::vector<std::string> argv{s.sys.dm()};
    if (!demac.empty()) {
        std::ofstream(s.sys.dir() / "WAIT.TUT", std::ios::binary) << demac;
        argv.push_back("WAIT");
    }
    if (!s.pty.start(argv, s.sys.dir())) return;
    s.up = s.pty.wait_for(shown, 0, 10000).has_value();
    if (s.up) s.pty.settle(100);
}

bool waited(const Subject& s) { return s.after.empty() || s.pty.output().find(s.after) == std::string::npos; }

std::string cpu_ms(const Subject& s) {
    if (!s.up || s.ticks0 < 0 || s.ticks1 < 0) return "failed";
    if (!waited(s)) return "no wait";
    return bench::fixed(1000.0 * static_cast<double>(s.ticks1 - s.ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK)), 0);
}

std::string run_us(const Subject& s) {
    if (!s.up || s.ns0 < 0 || s.ns1 < 0) return "n/a";
    if (!waited(s)) return "no wait";
    return bench::fixed(static_cast<double>(s.ns1 - s.ns0) / 1000.0, 0);
}

}  // namespace

int main() {
    Subject step, pause, idle;
    step.name = "step wait";
    pause.name = "W wait";
    idle.name = "no demac (keyboard)";
    // D 2: step mode; the key x is announced and waited for (then y).
    start(step, "\x01T" "D2@" "xy", "Press ", "Press y");
    // p: a notice, so the screen tells when the pause has begun; W 200 at
    // the delay of 2 is 200 x 2 x 50 ms.
    start(pause, "\x01T" "pW waits@" "\x01T" "W200@" "done", "W waits", "done");
    start(idle, "", "RUZIDI EDITOR");
    if (!step.up || !pause.up || !idle.up) bench::note("bench_demac_wait: a DM did not reach its wait");

    Subject* all[] = {&step, &pause, &idle};
    for (Subject* s : all) {
        if (!s->up) continue;
        s->ticks0 = bench::cpu_ticks(s->pty.pid());
        s->ns0 = bench::run_time_ns(s->pty.pid());
    }
    const auto end = bench::Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (bench::Clock::now() < end)
        for (Subject* s : all)
            if (s->up) s->pty.pump(5);
    for (Subject* s : all) {
        if (!s->up) continue;
        s->ticks1 = bench::cpu_ticks(s->pty.pid());
        s->ns1 = bench::run_time_ns(s->pty.pid());
    }
    bench::print_row("CPU over 3 s in a demac wait (utime+stime)", "ms",
                     {{step.name, cpu_ms(step)}, {pause.name, cpu_ms(pause)}, {idle.name, cpu_ms(idle)}});
    bench::print_row("CPU over 3 s in a demac wait (scheduler run time)", "us",
                     {{step.name, run_us(step)}, {pause.name, run_us(pause)}, {idle.name, run_us(idle)}});
    return 0;
}
