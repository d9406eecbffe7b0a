// Start-up: from the start of the program to its first full frame on the
// terminal, for DM (which reads its key labels through a module before the
// frame is complete), nano -I, and the floor, a shell that prints one word.
// The runs of the three take turns, so a busy moment hits them alike.
#include "bench/pty_driver.h"

namespace {

constexpr int kRuns = 20;

using FrameWait = std::optional<bench::Clock::time_point> (*)(bench::Pty&, int);

std::optional<bench::Clock::time_point> floor_frame(bench::Pty& p, int timeout_ms) {
    if (!p.wait_for("word", 0, timeout_ms)) return std::nullopt;
    return p.settle(50);
}

struct Subject {
    std::string name;
    std::vector<std::string> argv;
    FrameWait frame;
    std::vector<double> ms;
    bool failed = false;
};

}  // namespace

int main() {
    bench::SystemCopy sys;
    if (!sys.ok()) {
        bench::note("bench_startup: no system directory at " + bench::system_dir().string());
        return 1;
    }
    const std::string nano = bench::find_program("nano");
    std::vector<Subject> subjects;
    subjects.push_back({"DM", {sys.dm()}, bench::dm_first_frame, {}});
    if (!nano.empty()) subjects.push_back({"nano -I", {nano, "-I"}, bench::nano_first_frame, {}});
    subjects.push_back({"sh -c 'echo word'", {"/bin/sh", "-c", "echo word"}, floor_frame, {}});

    for (int run = 0; run < kRuns; ++run) {
        for (Subject& s : subjects) {
            if (s.failed) continue;
            bench::Pty p;
            if (!p.start(s.argv, sys.dir())) {
                s.failed = true;
                continue;
            }
            auto done = s.frame(p, 10000);
            if (!done) {
                s.failed = true;
                bench::note("bench_startup: no first frame from " + s.name);
                continue;
            }
            s.ms.push_back(bench::ms_between(p.started_at(), *done));
        }
    }
    bench::Cells cells;
    for (const Subject& s : subjects)
        cells.emplace_back(s.name, s.failed ? "failed" : bench::fixed(bench::median(s.ms), 2));
    if (nano.empty()) cells.emplace_back("nano -I", "missing");
    bench::print_row("start-up to first frame (median of 20)", "ms", cells);
    return 0;
}
