// The plotting modules on 5,000 numbers (14 a line, two blanks apart, on
// 358 lines): HISTO drawing its histogram into the field and GHISTO
// writing its SVG file (to a new file, synced and renamed), each a whole
// activation of its line, against the null module's round trip, which is
// what any module start costs. The field is put back after every run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/headless_region.h"
#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"

namespace {

constexpr int kRuns = 50;
constexpr int kNumbers = 5000, kPerLine = 14;

// Line 1 the command, lines 2.. the numbers, a blank line after them.
void fill(std::uint16_t ed1) {
    int written = 0;
    for (std::uint16_t j = 2; written < kNumbers; ++j) {
        std::string text = "*";
        for (int k = 0; k < kPerLine && written < kNumbers; ++k, ++written) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%5.1f  ", ((written * 7919) % 600) / 10.0 - 20);
            text += buf;
        }
        text.resize(ed1, ' ');
        std::memcpy(dm::line_ptr(j), text.data(), ed1);
    }
}

// Runs the command on line 1 and times it; the field must then hold
// `expect` somewhere (the module read what it should).
double time_command(const char* command, const char* expect, const std::string& field, bool& failed) {
    const std::uint16_t ed1 = dm::shm->ed1;
    std::string line = command;
    line.resize(ed1, ' ');
    std::memcpy(dm::line_ptr(1), line.data(), ed1);
    dm::shm->first_line = 1;
    dm::shm->cur_row = 1;
    dm::shm->cur_col = 1;
    dm::shm->first_col = 1;
    const auto t0 = bench::Clock::now();
    const int result = dm::activate();
    const double ms = bench::ms_between(t0, bench::Clock::now());
    const std::string after(reinterpret_cast<const char*>(dm::field), field.size());
    if (result != 1 || after.find(expect) == std::string::npos) failed = true;
    std::memcpy(dm::field, field.data(), field.size());
    return ms;
}

}  // namespace

int main() {
    bench::HeadlessRegion ed({101, 400, 20, 23, 72});
    const auto system = bench::system_dir();
    std::error_code ec;
    std::filesystem::create_directories(ed.dir() / "P", ec);
    std::filesystem::create_directories(ed.dir() / "G", ec);
    std::filesystem::create_directories(ed.dir() / "RESULTS", ec);
    const std::string null_module = bench::bench_binary("null_module").string();
    if (!ed.ok() || !ed.link_program(system / "P" / "P", "P/P") || !ed.link_program(system / "G" / "GP", "G/GP") ||
        !ed.link_program(null_module, "!NULLMOD")) {
        bench::note("bench_plot: no headless editor, or no P/P, G/GP or null_module in the build");
        return 1;
    }
    dm::copy_text(dm::shm->eout, (std::string(dm::shm->esysd) + "RESULTS").c_str());
    // A module that fails waits for a key: it gets none.
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);

    fill(dm::shm->ed1);
    const std::string field(reinterpret_cast<const char*>(dm::field),
                            static_cast<std::size_t>(dm::shm->ed1) * (dm::shm->ed2 + dm::shm->ed3));
    std::vector<double> histo, ghisto, round_trip;
    bool failed = false;
    for (int i = 0; i < kRuns && !failed; ++i) {
        histo.push_back(time_command("*HISTO 1-98", "5000 numbers", field, failed));
        ghisto.push_back(time_command("*GHISTO 1-98 TO BENCH", "BENCH.SVG", field, failed));
        const auto t0 = bench::Clock::now();
        dm::set_module_name("NULLMOD");
        if (dm::start_module("!") != 1) failed = true;
        round_trip.push_back(bench::ms_between(t0, bench::Clock::now()));
    }
    if (failed) bench::note("bench_plot: a module did not give its result");
    auto cell = [&](const std::vector<double>& v) { return failed ? std::string("failed") : bench::fixed(bench::median(v), 3); };
    bench::print_row("HISTO and GHISTO of 5,000 numbers (median of 50)", "ms",
                     {{"DM HISTO", cell(histo)}, {"DM GHISTO", cell(ghisto)}, {"null module round trip", cell(round_trip)}});
    return 0;
}
