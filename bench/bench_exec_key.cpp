// The Esc key on a line that names a module: from the key to the repainted
// screen, on DM on a terminal, with the null module as !NULLMOD in its
// system directory. A lone ESC byte is resolved after DM's Esc timeout and
// the figure keeps that wait; the kitty keyboard protocol's form of Esc
// (CSI 27 u) needs none. The screen has settled when no byte came for
// 30 ms; those 30 ms are not counted. The floor is a bare posix_spawn and
// waitpid of /bin/true.
#include "bench/pty_driver.h"

namespace {

constexpr int kRuns = 50;
constexpr int kQuietMs = 30;

struct EscForm {
    std::string name;
    std::string bytes;
    std::vector<double> ms;
    std::size_t bytes_out = 0;
};

// One Esc; false when DM did not answer.
bool press(bench::Pty& p, EscForm& form) {
    const std::size_t mark = p.size();
    const auto sent = bench::Clock::now();
    p.send(form.bytes);
    const auto deadline = sent + std::chrono::milliseconds(2000);
    while (p.size() == mark && bench::Clock::now() < deadline) p.pump(100);
    if (p.size() == mark) return false;
    const auto settled = p.settle(kQuietMs);
    form.ms.push_back(bench::ms_between(sent, settled));
    form.bytes_out += p.size() - mark;
    return true;
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    const auto module = bench::bench_binary("null_module");
    if (!sys.ok() || !sys.add(module, "!NULLMOD")) {
        bench::note("bench_exec_key: no system directory or no " + module.string());
        return 1;
    }
    bench::Pty p;
    if (!p.start({sys.dm()}, sys.dir()) || !bench::dm_ready(p)) {
        bench::note("bench_exec_key: DM did not come up");
        return 1;
    }
    p.send("NULLMOD");
    p.settle(50);

    std::vector<EscForm> forms = {{"DM Esc (ESC byte)", "\x1b", {}, 0}, {"DM Esc (CSI 27 u)", "\x1b[27u", {}, 0}};
    EscForm warm{"warm-up", "\x1b[27u", {}, 0};
    const std::size_t mark = p.size();
    bool ok = press(p, warm);
    if (ok && p.output().find("not available", mark) != std::string::npos) {
        bench::note("bench_exec_key: DM did not find the module (\"Operation not available\")");
        ok = false;
    }
    std::vector<double> spawn_ms;
    for (int i = 0; i < kRuns && ok; ++i) {
        for (EscForm& f : forms) ok = ok && press(p, f);
        const auto t0 = bench::Clock::now();
        bench::spawn_and_wait("/bin/true", {"/bin/true"});
        spawn_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
    }
    bench::Cells cells;
    for (const EscForm& f : forms) cells.emplace_back(f.name, ok ? bench::fixed(bench::median(f.ms), 2) : "failed");
    cells.emplace_back("posix_spawn /bin/true", bench::fixed(bench::median(spawn_ms), 2));
    bench::print_row("Esc on a module line to repainted screen (median of 50)", "ms", cells);
    if (ok) {
        bench::Cells bytes;
        for (const EscForm& f : forms) bytes.emplace_back(f.name, std::to_string(f.bytes_out / kRuns));
        bench::print_row("  bytes to the terminal per Esc", "bytes", bytes);
    }
    return 0;
}
