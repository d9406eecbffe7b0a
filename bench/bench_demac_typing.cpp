// A demac of about 100,000 keys typing 1,000 lines (bench/demac_typing.h)
// played by DM at full speed on a pseudo-terminal of 80x25, from the start
// of `DM BENCH` to its exit (the demac ends with F8 and 'y'; the confirmed
// exit saves the field to DALMO.EDT), side by side with vim -u NONE -s
// replaying the same work: wall time and the bytes each wrote to the
// terminal. Once with lines of 70 columns (they fit the window) and once
// with lines of 99 (DM's window scrolls sideways and back on every line).
//
// Net of start-up and exit: the same programs with only the start and the
// end of the work (DM: the control word that sets the delay to 0, F8 and
// 'y'; vim: :qa!) are timed in the same rounds, and their figure is taken
// off. Rounds alternate DM and vim; the figures are medians and minimums.
//
//   bench_demac_typing [rounds]        (default 21)
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench/demac_typing.h"
#include "bench/pty_driver.h"

namespace {

constexpr int kRounds = 21;
constexpr int kMaxMs = 120000;

struct Run {
    double ms = -1;
    std::size_t bytes = 0;
    bool ok = false;
};

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t occurrences(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

Run run_to_exit(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    Run r;
    bench::Pty p;
    if (!p.start(argv, cwd)) return r;
    const auto end = p.run_to_end(kMaxMs);
    if (!end) {
        p.stop();
        return r;
    }
    r.ms = bench::ms_between(p.started_at(), *end);
    r.bytes = p.size();
    r.ok = p.reap() == 0;
    return r;
}

// DM plays the named demac from the copy of the system directory it starts
// in; the round counts when DM ended with status 0 and DALMO.EDT holds
// `expect` on every line of the field (nothing for the start and exit
// alone).
Run dm_round(const bench::SystemCopy& sys, const std::string& demac, const std::string& expect) {
    const auto saved = sys.dir() / "DALMO.EDT";
    std::error_code ec;
    std::filesystem::remove(saved, ec);
    Run r = run_to_exit({sys.dm(), demac}, sys.dir());
    if (!expect.empty() && occurrences(file_text(saved), expect) != bench::kTypingLines) r.ok = false;
    return r;
}

struct Figures {
    std::vector<Run> work, fixed;
};

bool all_ok(const std::vector<Run>& runs) {
    return !runs.empty() && std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.ok; });
}

std::vector<double> times(const std::vector<Run>& runs) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.ms);
    return v;
}

double least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// What a cell says: the figure, or why there is none.
std::string cell(const std::vector<Run>& runs, double value, int decimals) {
    if (runs.empty()) return "missing";
    if (!all_ok(runs)) return "failed";
    return bench::fixed(value, decimals);
}

struct Summary {
    std::string median, minimum, net_median, net_minimum, bytes, fixed_median;
    double median_ms = 0;
    bool ok = false;
};

Summary summarise(const Figures& f) {
    Summary s;
    const std::vector<double> w = times(f.work), x = times(f.fixed);
    s.median = cell(f.work, bench::median(w), 1);
    s.minimum = cell(f.work, least(w), 1);
    std::vector<double> bytes;
    for (const Run& r : f.work) bytes.push_back(static_cast<double>(r.bytes));
    s.bytes = cell(f.work, bench::median(bytes), 0);
    const bool both = all_ok(f.work) && all_ok(f.fixed);
    s.fixed_median = cell(f.fixed, bench::median(x), 1);
    const std::string why = f.work.empty() || f.fixed.empty() ? "missing" : "failed";
    s.net_median = both ? bench::fixed(bench::median(w) - bench::median(x), 1) : why;
    s.net_minimum = both ? bench::fixed(least(w) - least(x), 1) : why;
    s.median_ms = bench::median(w);
    s.ok = all_ok(f.work);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = kRounds;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    bench::SystemCopy sys;
    if (!sys.ok()) {
        bench::note("bench_demac_typing: no system directory at " + bench::system_dir().string());
        return 1;
    }
    const std::string exit_keys = "\xb2y";  // F8, y
    std::ofstream(sys.dir() / "BENCHX.TUT", std::ios::binary) << bench::typing_demac_start() + exit_keys;

    std::string vim;
    for (const char* name : {"vim", "vim.tiny", "vi"}) {
        vim = bench::find_program(name);
        if (!vim.empty()) break;
    }
    const std::string vim_name = vim.empty() ? "vim" : std::filesystem::path(vim).filename().string() + " -s";
    bench::TempDir vim_dir;
    const auto quit_keys = vim_dir.path() / "quit.vim";
    std::ofstream(quit_keys, std::ios::binary) << ":qa!\r";
    auto vim_run = [&](const std::filesystem::path& keys) {
        return run_to_exit({vim, "-u", "NONE", "-N", "-i", "NONE", "-n", "-s", keys.string()}, vim_dir.path());
    };

    for (const int width : {bench::kTypingWidth, bench::kWideTypingWidth}) {
        const std::string name = "BENCH" + std::to_string(width);
        const std::string demac = bench::typing_demac(width) + exit_keys;
        std::ofstream(sys.dir() / (name + ".TUT"), std::ios::binary) << demac;
        const auto keys = vim_dir.path() / ("keys" + std::to_string(width) + ".vim");
        std::ofstream(keys, std::ios::binary) << bench::typing_vim_keys(width);
        const std::string last = bench::typing_line(bench::kTypingPasses - 1, width);

        Figures dm, vi;
        for (int i = 0; i < rounds; ++i) {
            dm.work.push_back(dm_round(sys, name, last));
            dm.fixed.push_back(dm_round(sys, "BENCHX", ""));
            if (vim.empty()) continue;
            vi.work.push_back(vim_run(keys));
            vi.fixed.push_back(vim_run(quit_keys));
        }
        const Summary d = summarise(dm), v = summarise(vi);
        const std::string what = "demac typing 1,000 lines of " + std::to_string(width) + " columns (" +
                                 std::to_string(demac.size()) + " keys, pty 80x25)";
        auto row = [&](const std::string& figure, const std::string& unit, const std::string& a, const std::string& b) {
            bench::print_row(what + ", " + figure, unit, {{"DM", a}, {vim_name, vim.empty() ? "missing" : b}});
        };
        row("start to exit, median of " + std::to_string(rounds), "ms", d.median, v.median);
        row("start to exit, minimum", "ms", d.minimum, v.minimum);
        row("start-up and exit alone, median", "ms", d.fixed_median, v.fixed_median);
        row("net of start-up and exit, median", "ms", d.net_median, v.net_median);
        row("net of start-up and exit, minimum", "ms", d.net_minimum, v.net_minimum);
        row("bytes to the terminal, median", "bytes", d.bytes, v.bytes);
        std::string ratio = "n/a";
        if (d.ok && v.ok && d.median_ms > 0) ratio = bench::fixed(v.median_ms / d.median_ms, 2);
        bench::print_row(what + ", vim's time over DM's, start to exit", "x", {{"DM", ratio}});
    }
    return 0;
}
