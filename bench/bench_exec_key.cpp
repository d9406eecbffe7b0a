// The Esc key on a line, from the key to the repainted screen, on DM on a
// terminal: on a line that names a module (the null module as !NULLMOD in
// its system directory) and on a line with a built-in command (GOTO, which
// redraws the screen). Esc comes as the lone ESC byte that most terminals
// send and as the kitty keyboard protocol's CSI 27 u. The screen has
// settled when no byte came for 30 ms; those 30 ms are not counted. The
// floor is a bare posix_spawn and waitpid of /bin/true.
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

    auto esc_forms = [] {
        return std::vector<EscForm>{{"DM Esc (ESC byte)", "\x1b", {}, 0},
                                    {"DM Esc (CSI 27 u)", "\x1b[27u", {}, 0}};
    };
    std::vector<EscForm> module_forms = esc_forms();
    EscForm warm{"warm-up", "\x1b[27u", {}, 0};
    const std::size_t mark = p.size();
    bool ok = press(p, warm);
    if (ok && p.output().find("not available", mark) != std::string::npos) {
        bench::note("bench_exec_key: DM did not find the module (\"Operation not available\")");
        ok = false;
    }
    std::vector<double> spawn_ms;
    for (int i = 0; i < kRuns && ok; ++i) {
        for (EscForm& f : module_forms) ok = ok && press(p, f);
        const auto t0 = bench::Clock::now();
        bench::spawn_and_wait("/bin/true", {"/bin/true"});
        spawn_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
    }
    // Two lines that send the window to each other: line 2 "GOTO 30" and
    // line 30 "GOTO 2"; every Esc redraws the whole screen.
    std::vector<EscForm> builtin_forms = esc_forms();
    bool builtin_ok = ok;
    if (builtin_ok) {
        for (const char* step : {"\r", "GOTO 30", "\x1b[27u", "GOTO 2"}) {
            p.send(step);
            p.settle(50);
        }
        for (int i = 0; i < kRuns && builtin_ok; ++i)
            for (EscForm& f : builtin_forms) builtin_ok = builtin_ok && press(p, f);
    }
    auto report = [](const std::string& figure, const std::vector<EscForm>& forms, bool good,
                     const bench::Cells& extra) {
        bench::Cells cells;
        for (const EscForm& f : forms) cells.emplace_back(f.name, good ? bench::fixed(bench::median(f.ms), 2) : "failed");
        cells.insert(cells.end(), extra.begin(), extra.end());
        bench::print_row(figure, "ms", cells);
        if (!good) return;
        bench::Cells bytes;
        for (const EscForm& f : forms) bytes.emplace_back(f.name, std::to_string(f.bytes_out / kRuns));
        bench::print_row("  bytes to the terminal per Esc", "bytes", bytes);
    };
    report("Esc on a module line to repainted screen (median of 50)", module_forms, ok,
           {{"posix_spawn /bin/true", bench::fixed(bench::median(spawn_ms), 2)}});
    report("Esc on a GOTO line to repainted screen (median of 50)", builtin_forms, builtin_ok, {});
    return 0;
}
