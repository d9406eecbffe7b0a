// LOAD of edit files with many shadow lines: the field with the most lines
// that can each have one (1,170 lines of 28 bytes and 1,170 slots, 2,340 x
// 28 = 65,520 bytes), its edit file holding no shadow lines and 146 to
// 1,170, spread evenly over the lines. Every line is full of text and every
// shadow line colours every column. LOAD is DM's own reader; the figures
// are side by side so that their growth with the shadow lines shows.
#include <fstream>

#include "bench/headless_region.h"
#include "editor/activate/edit_file.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/edit_file_writer.h"

namespace {

constexpr int kRuns = 200;
constexpr std::uint16_t kEd1 = 28, kLines = 1170;
constexpr int kCounts[] = {0, 146, 292, 585, 1170};

// The file's bytes: lines of text, `count` of them with a shadow line.
std::string file_with_shadows(int count) {
    std::vector<std::uint8_t> field(static_cast<std::size_t>(kLines + kLines) * kEd1, 0);
    std::vector<std::uint16_t> index(kLines + 1u, 0);
    for (std::uint16_t n = 1; n <= kLines; ++n) {
        std::uint8_t* line = &field[(n - 1u) * kEd1];
        line[0] = '*';
        for (std::uint16_t k = 1; k < kEd1; ++k) line[k] = static_cast<std::uint8_t>('a' + (n * 7 + k) % 26);
    }
    for (int i = 0; i < count; ++i) {
        const auto owner = static_cast<std::uint16_t>(1 + static_cast<long>(i) * kLines / count);
        const auto slot = static_cast<std::uint16_t>(kLines + 1 + i);
        std::uint8_t* s = &field[(slot - 1u) * kEd1];
        s[0] = ' ';
        for (std::uint16_t k = 1; k < kEd1; ++k) s[k] = static_cast<std::uint8_t>('1' + (k % 7));
        index[owner] = slot;
    }
    std::string error;
    return dalmo_sdk::edit_file_bytes({field.data(), index.data(), kEd1, kLines, kLines}, error);
}

}  // namespace

int main() {
    bench::HeadlessRegion ed({kEd1, kLines, kLines, 23, 72});
    if (!ed.ok()) {
        bench::note("bench_shadow_load: no headless editor");
        return 1;
    }
    bench::Cells cells;
    bool failed = false;
    for (int count : kCounts) {
        char name[16];
        std::snprintf(name, sizeof name, "S%d", count);
        const std::string bytes = file_with_shadows(count);
        std::ofstream((ed.dir() / (std::string(name) + ".EDT")).string(), std::ios::binary) << bytes;
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            auto t0 = bench::Clock::now();
            const int loaded = dm::load_edit_file(name);
            auto t1 = bench::Clock::now();
            if (loaded != 1 || dm::count_shadow_lines() != count) {
                failed = true;
                break;
            }
            ms.push_back(bench::ms_between(t0, t1));
        }
        const std::string who = count ? std::to_string(count) + " shadow lines" : "no shadows";
        cells.push_back({who, failed ? std::string("failed") : bench::fixed(bench::median(ms), 3)});
        if (failed) break;
    }
    if (failed) bench::note("bench_shadow_load: a load failed or lost shadow lines");
    bench::print_row("LOAD of 1,170 lines of 28 bytes (median of 200)", "ms", cells);
    return 0;
}
