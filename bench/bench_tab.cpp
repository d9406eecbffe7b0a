// TAB over the largest field: the edit field at 65,514 of its 65,535 bytes
// (60 columns, 1,070 lines, 4 shadow lines), 1,049 lines of the shipped
// data set D/MEASURE.TXT (repeated) counted by TAB, started by DM as after
// Esc, against `cut -c | sort | uniq -c` of the same lines as a text file
// (and with the `sort -rn` that orders by count as TAB does). Two columns:
// the station (6 values) and the line number (1,049 values, 100 listed and
// one "other" row). The null module's round trip shows what a start costs.
// Then TAB as the number of distinct values grows: 8,000 lines of numbers
// with one decimal, 1,000 to 8,000 distinct values (each the same number of
// times, so their order is decided by the values alone), beside
// `sort | uniq -c | sort -rn` of the same values as a text file.
#include <cstring>
#include <fstream>

#include "bench/headless_region.h"
#include "editor/activate/module_start.h"

namespace {

constexpr int kRuns = 50;
constexpr std::uint16_t kEd1 = 61, kEd2 = 1070, kEd3 = 4, kData = 1049;
// The widest field that holds 8,000 lines and the table: 8 columns.
constexpr std::uint16_t kWideEd1 = 8, kWideLines = 8000, kWideEd2 = 8120, kWideEd3 = 4;
constexpr int kWideRuns = 21;

void put_line(std::uint16_t n, const std::string& text) {
    std::uint8_t* p = dm::field + static_cast<std::size_t>(n - 1) * dm::shm->ed1;
    std::memset(p, ' ', dm::shm->ed1);
    p[0] = '*';
    std::memcpy(p + 1, text.data(), std::min<std::size_t>(text.size(), dm::shm->ed1 - 1u));
}

// Runs of TAB as after Esc on line 1, each beside the shell pipelines of
// its peers (none when they are missing): the medians in ms, TAB's first.
// A run that fails (no table whose title line begins "*TAB " at
// `table_at`, a byte offset in the field) ends them. The field is put back
// from `saved` after each run.
struct Medians {
    bool failed = false;
    double tab = 0;
    std::vector<double> peers;
};
Medians time_tab(const std::vector<std::uint8_t>& saved, std::size_t table_at, int runs,
                 const std::vector<std::string>& peers) {
    std::vector<double> tab_ms;
    std::vector<std::vector<double>> peer_ms(peers.size());
    Medians m;
    for (int i = 0; i < runs && !m.failed; ++i) {
        dm::shm->first_line = 1;
        dm::shm->cur_row = 1;
        dm::shm->module_info[0] = 0;
        dm::set_module_name("TAB");
        const auto t0 = bench::Clock::now();
        const int result = dm::start_module(".\\TAB\\");
        const auto t1 = bench::Clock::now();
        m.failed = result != 1 || std::memcmp(dm::field + table_at, "*TAB ", 5) != 0;
        std::memcpy(dm::field, saved.data(), saved.size());
        tab_ms.push_back(bench::ms_between(t0, t1));
        for (std::size_t k = 0; k < peers.size(); ++k) {
            const auto t2 = bench::Clock::now();
            bench::spawn_and_wait("/bin/sh", {"sh", "-c", peers[k]});
            peer_ms[k].push_back(bench::ms_between(t2, bench::Clock::now()));
        }
    }
    m.tab = bench::median(tab_ms);
    for (const std::vector<double>& v : peer_ms) m.peers.push_back(bench::median(v));
    return m;
}

std::string tab_cell(const Medians& m) { return m.failed ? "failed" : bench::fixed(m.tab, 3); }
std::string peer_cell(const Medians& m, std::size_t k) {
    return k < m.peers.size() ? bench::fixed(m.peers[k], 3) : std::string("missing");
}

// TAB of the station and the line number over the largest field.
bool largest_field(const std::filesystem::path& system) {
    bench::HeadlessRegion ed({kEd1, kEd2, kEd3, 23, 60});
    std::error_code ec;
    std::filesystem::create_directory(ed.dir() / "TAB", ec);
    std::ifstream in(system / "D" / "MEASURE.TXT");
    std::vector<std::string> data;
    for (std::string l; std::getline(in, l);) data.push_back(l);
    if (!ed.ok() || data.empty() || !ed.link_program(system / "TAB" / "TAB", "TAB/TAB")) {
        bench::note("bench_tab: no headless editor, no D/MEASURE.TXT or no TAB/TAB in " + system.string());
        return false;
    }
    // The lines, numbered on, as the field and as a text file.
    const auto text_file = ed.dir() / "lines.txt";
    std::ofstream out(text_file);
    for (std::uint16_t j = 0; j < kData; ++j) {
        std::string l = data[j % data.size()];
        const std::string number = std::to_string(j + 1);
        l.replace(0, 4, std::string(4 - number.size(), ' ') + number);
        put_line(static_cast<std::uint16_t>(j + 2), l);
        out << l << "\n";
    }
    out.close();
    const std::size_t bytes = static_cast<std::size_t>(kEd1) * (kEd2 + kEd3);
    bench::note("bench_tab: a field of " + std::to_string(bytes) + " bytes, " + std::to_string(kData) +
                " lines counted");

    const bool have_peers = !bench::find_program("cut").empty() && !bench::find_program("sort").empty() &&
                            !bench::find_program("uniq").empty();
    struct Column {
        const char* words;  // after TAB
        const char* cut;    // cut -c
        const char* what;
    };
    const Column columns[] = {{"23-30", "23-30", "station column (6 values)"},
                              {"1-4", "1-4", "number column (1,049 values)"}};
    for (const Column& c : columns) {
        put_line(1, std::string("TAB ") + c.words + " 2 " + std::to_string(kData + 1));
        const std::vector<std::uint8_t> saved(dm::field, dm::field + bytes);
        const std::string pipe = std::string("cut -c") + c.cut + " '" + text_file.string() + "' | sort | uniq -c";
        std::vector<std::string> peers;
        if (have_peers) peers = {pipe + " >/dev/null", pipe + " | sort -rn >/dev/null"};
        const Medians m = time_tab(saved, kEd1, kRuns, peers);
        bench::print_row(std::string("TAB of the ") + c.what + " over the largest field (median of 50)", "ms",
                         {{"DM start_module TAB", tab_cell(m)},
                          {"cut|sort|uniq -c", peer_cell(m, 0)},
                          {"cut|sort|uniq -c|sort -rn", peer_cell(m, 1)}});
    }

    // The null module's round trip in the same run: the start's own share.
    const auto null_module = bench::bench_binary("null_module");
    std::vector<double> null_ms;
    if (std::filesystem::exists(null_module) && ed.link_program(null_module, "!NULLMOD")) {
        for (int i = 0; i < kRuns; ++i) {
            dm::set_module_name("NULLMOD");
            auto t0 = bench::Clock::now();
            if (dm::start_module("!") != 1) break;
            null_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
        }
    }
    bench::print_row("null module round trip beside TAB (median of 50)", "ms",
                     {{"DM start_module", null_ms.size() == kRuns ? bench::fixed(bench::median(null_ms), 3)
                                                                   : std::string("missing")}});
    return true;
}

// Value k of `all` distinct ones: (k - all / 2) / 10 with one decimal, half
// of them below zero ("-400.0" .. "399.9" for 8,000).
std::string distinct_value(unsigned k, unsigned all) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", (static_cast<double>(k) - all / 2.0) / 10.0);
    return buf;
}

// TAB of 8,000 lines with 1k, 2k, 4k and 8k distinct values, each against
// sort | uniq -c | sort -rn of the same values.
void distinct_values(const std::filesystem::path& system) {
    bench::HeadlessRegion ed({kWideEd1, kWideEd2, kWideEd3, 23, 8});
    std::error_code ec;
    std::filesystem::create_directory(ed.dir() / "TAB", ec);
    if (!ed.ok() || !ed.link_program(system / "TAB" / "TAB", "TAB/TAB")) {
        bench::note("bench_tab: no headless editor for the distinct values");
        return;
    }
    const bool have_peers = !bench::find_program("sort").empty() && !bench::find_program("uniq").empty();
    const std::size_t bytes = static_cast<std::size_t>(kWideEd1) * (kWideEd2 + kWideEd3);
    for (unsigned all : {1000u, 2000u, 4000u, 8000u}) {
        for (std::uint16_t j = 1; j <= kWideEd2; ++j) put_line(j, "");
        // The command holds no line numbers in 7 columns: TAB reads the
        // block below it and writes the table after the block and a blank
        // line.
        put_line(1, "TAB 1-7");
        // Line j holds value (j * 7919) mod all: every value 8000 / all
        // times, shuffled.
        const auto text_file = ed.dir() / ("values" + std::to_string(all) + ".txt");
        std::ofstream out(text_file);
        for (unsigned j = 0; j < kWideLines; ++j) {
            const std::string v = distinct_value(static_cast<unsigned>((j * 7919ULL) % all), all);
            put_line(static_cast<std::uint16_t>(j + 2), v);
            out << v << "\n";
        }
        out.close();
        const std::vector<std::uint8_t> saved(dm::field, dm::field + bytes);
        std::vector<std::string> peers;
        if (have_peers) peers = {"sort '" + text_file.string() + "' | uniq -c | sort -rn >/dev/null"};
        const Medians m = time_tab(saved, static_cast<std::size_t>(kWideLines + 2) * kWideEd1, kWideRuns, peers);
        bench::print_row("TAB of 8,000 lines with " + std::to_string(all / 1000) +
                             "k distinct values (median of " + std::to_string(kWideRuns) + ")",
                         "ms", {{"DM start_module TAB", tab_cell(m)}, {"sort|uniq -c|sort -rn", peer_cell(m, 0)}});
    }
}

}  // namespace

int main() {
    const auto system = bench::system_dir();
    if (!largest_field(system)) return 1;
    distinct_values(system);
    return 0;
}
