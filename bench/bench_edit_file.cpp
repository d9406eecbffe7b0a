// SAVE and LOAD of the largest field the limits allow: 239 lines of 253
// bytes and 20 shadow slots (259 x 253 = 65,527 bytes), every line full of
// text and every shadow slot in use. SAVE goes through the module CLEAR as
// in DM; LOAD is DM's own reader. The peer is cp of the same file.
#include "bench/headless_region.h"
#include "editor/activate/edit_file.h"
#include "editor/edit/shadow_pool.h"

namespace {

constexpr int kRuns = 50;
constexpr bench::Shape kLargest{253, 239, 20, 23, 72};

void fill_field() {
    const std::uint16_t ed1 = dm::shm->ed1;
    for (std::uint16_t n = 1; n <= dm::shm->ed2; ++n) {
        std::uint8_t* line = dm::line_ptr(n);
        line[0] = '*';
        for (std::uint16_t k = 1; k < ed1; ++k) line[k] = static_cast<std::uint8_t>('a' + (n * 7 + k) % 26);
    }
    // One shadow slot each for lines 10, 20, ... 200: colours on every
    // column.
    for (std::uint16_t j = 1; j <= dm::shm->ed3; ++j) {
        const std::uint16_t owner = static_cast<std::uint16_t>(j * 10);
        if (dm::attach_shadow_line(owner) < 0) return;
        std::uint8_t* s = dm::shadow_of(owner);
        if (!s) return;
        s[0] = ' ';
        for (std::uint16_t k = 1; k < ed1; ++k) s[k] = static_cast<std::uint8_t>('1' + (k % 7));
    }
}

}  // namespace

int main() {
    bench::HeadlessRegion ed(kLargest);
    if (!ed.ok() || !ed.link_program(bench::system_dir() / "!CLEAR", "!CLEAR")) {
        bench::note("bench_edit_file: no headless editor or no " + (bench::system_dir() / "!CLEAR").string());
        return 1;
    }
    fill_field();
    const std::string file = (ed.dir() / "BIG.EDT").string();
    const std::string copy = (ed.dir() / "COPY.EDT").string();
    std::vector<double> save_ms, load_ms, cp_ms;
    bool failed = false;
    for (int i = 0; i < kRuns && !failed; ++i) {
        auto t0 = bench::Clock::now();
        dm::save_request("BIG", 1, 1);
        auto t1 = bench::Clock::now();
        const int loaded = dm::load_edit_file("BIG");
        auto t2 = bench::Clock::now();
        const bool copied = bench::spawn_and_wait("/bin/cp", {"cp", file, copy});
        auto t3 = bench::Clock::now();
        failed = dm::shm->result_word != 1 || loaded != 1 || !copied || dm::count_shadow_lines() != 20;
        save_ms.push_back(bench::ms_between(t0, t1));
        load_ms.push_back(bench::ms_between(t1, t2));
        cp_ms.push_back(bench::ms_between(t2, t3));
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    if (failed) bench::note("bench_edit_file: the save or the load of the field failed");
    bench::print_row("SAVE / LOAD of the largest field (median of 50)", "ms",
                     {{"DM SAVE", failed ? "failed" : bench::fixed(bench::median(save_ms), 3)},
                      {"DM LOAD", failed ? "failed" : bench::fixed(bench::median(load_ms), 3)},
                      {"cp of the file", bench::fixed(bench::median(cp_ms), 3)}});
    bench::print_row("  the field and its edit file", "bytes",
                     {{"field", std::to_string(dm::shm->ed1 * (dm::shm->ed2 + dm::shm->ed3))},
                      {"file", ec ? std::string("none") : std::to_string(bytes)}});
    return 0;
}
