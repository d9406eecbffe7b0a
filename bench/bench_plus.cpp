// C+ down a column of 1,000 numbers: the whole activation (the mapping rule,
// CPLUS started on the shared region, the column found and read, the sum in
// decimal written under it, DM's variables re-read), against awk summing the
// same numbers from a file, and beside the null module's round trip.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench/headless_region.h"
#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"

namespace {

constexpr int kRuns = 50;
constexpr int kNumbers = 1000;

}  // namespace

int main() {
    const auto system = bench::system_dir();
    bench::HeadlessRegion ed({41, 1100, 10, 23, 72});
    if (!ed.ok() || !ed.link_program(system / "CPLUS", "CPLUS") ||
        !ed.link_program(bench::bench_binary("null_module"), "!NULLMOD")) {
        bench::note("bench_plus: no headless editor, or no CPLUS in " + system.string());
        return 1;
    }
    const std::string awk = bench::find_program("awk");
    // Sums of 1,000 numbers of six digits need more than the shipped 7.
    dm::shm->accuracy = 16;
    // Numbers of up to four digits and two decimals, right-aligned in
    // columns 3-9 of lines 2..1001; C+ on line 1.
    std::mt19937 rng(7);
    const auto data = ed.dir() / "column.txt";
    std::ofstream out(data);
    for (int j = 0; j < kNumbers; ++j) {
        char text[64];
        std::snprintf(text, sizeof text, "%9.2f", static_cast<double>(rng() % 1000000) / 100.0 - 5000.0);
        out << text << "\n";
        std::snprintf(reinterpret_cast<char*>(dm::line_ptr(static_cast<std::uint16_t>(j + 2))), 41, "*%s", text);
        dm::line_ptr(static_cast<std::uint16_t>(j + 2))[10] = ' ';
    }
    out.close();
    const std::uint16_t result_line = kNumbers + 2;
    const auto set_command = [&] {
        std::memcpy(dm::line_ptr(1), "*C+", 3);
        std::memset(dm::line_ptr(result_line), ' ', 41);
        dm::line_ptr(result_line)[0] = '*';
        dm::shm->first_line = 1;
        dm::shm->cur_row = 1;
        dm::shm->first_col = 1;
        dm::shm->cur_col = 9;
    };
    std::vector<double> plus_ms, awk_ms, null_ms;
    bool failed = false;
    for (int i = 0; i < kRuns && !failed; ++i) {
        set_command();
        auto t0 = bench::Clock::now();
        failed = dm::activate() != 1;
        auto t1 = bench::Clock::now();
        plus_ms.push_back(bench::ms_between(t0, t1));
        dm::set_module_name("NULLMOD");
        t0 = bench::Clock::now();
        dm::start_module("!");
        t1 = bench::Clock::now();
        null_ms.push_back(bench::ms_between(t0, t1));
        if (!awk.empty()) {
            t0 = bench::Clock::now();
            bench::spawn_and_wait(awk, {"awk", "{ s += $1 } END { printf \"%.2f\\n\", s > \"/dev/null\" }",
                                        data.string()});
            awk_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
        }
    }
    // The two sums agree.
    std::string sum(reinterpret_cast<const char*>(dm::line_ptr(result_line)) + 1, 40);
    const std::size_t at = sum.find_first_not_of(' ');
    sum = at == std::string::npos ? "nothing" : sum.substr(at, sum.find(' ', at) - at);
    std::string awk_sum = "missing";
    if (!awk.empty()) {
        const std::string cmd = "awk '{ s += $1 } END { printf \"%.2f\", s }' " + data.string();
        if (std::FILE* p = popen(cmd.c_str(), "r")) {
            char buf[64] = {};
            if (std::fgets(buf, sizeof buf, p)) awk_sum = buf;
            pclose(p);
        }
    }
    bench::note("bench_plus: C+ wrote " + sum + ", awk printed " + awk_sum +
                (failed || (awk_sum != "missing" && std::strtod(sum.c_str(), nullptr) !=
                                                         std::strtod(awk_sum.c_str(), nullptr))
                     ? "  (they differ!)"
                     : ""));
    bench::print_row("C+ of a column of 1,000 numbers, accuracy=16 (median of 50)", "ms",
                     {{"DM C+ activation", failed ? "failed" : bench::fixed(bench::median(plus_ms), 3)},
                      {"awk sum of the file", awk.empty() ? "missing" : bench::fixed(bench::median(awk_ms), 3)},
                      {"null module round trip", bench::fixed(bench::median(null_ms), 3)}});
    return 0;
}
