// A demac of about 100,000 keys typing 1,000 lines (bench/demac_typing.h)
// played by DM at full speed on a pseudo-terminal of 80x25, from the start
// of `DM BENCH` to its exit (the demac ends with F8 and 'y'; the confirmed
// exit saves the field to DALMO.EDT), side by side with vim -u NONE -s
// replaying the same work: wall time and the bytes each wrote to the
// terminal. Rounds alternate DM and vim; the figures are medians.
#include <fstream>
#include <iterator>

#include "bench/demac_typing.h"
#include "bench/pty_driver.h"

namespace {

constexpr int kRounds = 3;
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

// DM plays BENCH.TUT from the copy of the system directory it starts in;
// the round counts when DM ended with status 0 and DALMO.EDT holds the last
// pass on every line.
Run dm_round(const bench::SystemCopy& sys) {
    const auto saved = sys.dir() / "DALMO.EDT";
    std::error_code ec;
    std::filesystem::remove(saved, ec);
    Run r = run_to_exit({sys.dm(), "BENCH"}, sys.dir());
    const std::string field = file_text(saved);
    if (occurrences(field, bench::typing_line(bench::kTypingPasses - 1)) != bench::kTypingLines) r.ok = false;
    return r;
}

std::string cell(const std::vector<Run>& runs, bool bytes) {
    std::vector<double> v;
    for (const Run& r : runs) {
        if (!r.ok) return "failed";
        v.push_back(bytes ? static_cast<double>(r.bytes) : r.ms);
    }
    if (v.empty()) return "missing";
    return bench::fixed(bench::median(v), bytes ? 0 : 1);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    if (!sys.ok()) {
        bench::note("bench_demac_typing: no system directory at " + bench::system_dir().string());
        return 1;
    }
    const std::string demac = bench::typing_demac() + "\xb2y";  // F8, y
    std::ofstream(sys.dir() / "BENCH.TUT", std::ios::binary) << demac;

    std::string vim;
    for (const char* name : {"vim", "vim.tiny", "vi"}) {
        vim = bench::find_program(name);
        if (!vim.empty()) break;
    }
    bench::TempDir vim_dir;
    const auto keys = vim_dir.path() / "keys.vim";
    std::ofstream(keys, std::ios::binary) << bench::typing_vim_keys();

    std::vector<Run> dm, vi;
    for (int i = 0; i < kRounds; ++i) {
        dm.push_back(dm_round(sys));
        if (!vim.empty())
            vi.push_back(run_to_exit({vim, "-u", "NONE", "-N", "-i", "NONE", "-n", "-s", keys.string()}, vim_dir.path()));
    }

    const std::string what = "demac typing 1,000 lines (" + std::to_string(demac.size()) + " keys, pty 80x25)";
    const std::string vim_name = vim.empty() ? "vim" : std::filesystem::path(vim).filename().string() + " -s";
    bench::print_row(what + ", start to exit", "ms", {{"DM", cell(dm, false)}, {vim_name, vim.empty() ? "missing" : cell(vi, false)}});
    bench::print_row(what + ", bytes to the terminal", "bytes",
                     {{"DM", cell(dm, true)}, {vim_name, vim.empty() ? "missing" : cell(vi, true)}});
    const std::string d = cell(dm, false), v = vim.empty() ? "missing" : cell(vi, false);
    std::string ratio = "n/a";
    if (d != "failed" && v != "failed" && v != "missing") ratio = bench::fixed(std::stod(v) / std::stod(d), 2);
    bench::print_row(what + ", vim's time over DM's", "x", {{"DM", ratio}});
    return 0;
}
