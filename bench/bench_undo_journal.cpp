// The undo journal: its memory after 10,000 random steps (typing runs,
// editing keys, coloured typing, SCRATCH and INIT through the main loop),
// and after 10,000 steps that each change a field of 64 KB whole; and what
// one step boundary costs on a field of 64 KB: nothing changed (the case
// of a typed command around which a module changed nothing), one line
// changed, the whole field changed.
#include <chrono>
#include <random>
#include <vector>
#include <string>

#include "bench/bench_util.h"
#include "bench/headless_region.h"
#include "editor/app/dispatcher.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/undo_journal.h"

namespace {

namespace sc = platform::scan;

// The keys through the main loop, and spare keys after them that answer a
// message (a full pool of shadow lines) should one come.
void run(const std::vector<platform::PcKey>& keys) {
    auto& kb = platform::Keyboard::instance();
    for (const platform::PcKey& k : keys) kb.inject(k);
    for (int i = 0; i < 4; ++i) kb.inject({0, sc::ShiftTab});
    while (kb.key_waiting()) dm::keys.prev_key = static_cast<std::int16_t>(dm::main_loop_step(dm::keys.prev_key));
}
void press(platform::PcKey k) { run({k}); }
void type(const std::string& s) {
    std::vector<platform::PcKey> keys;
    for (unsigned char c : s) keys.push_back({c, 0});
    run(keys);
}

std::string mb(std::size_t bytes) { return bench::fixed(static_cast<double>(bytes) / (1024.0 * 1024.0), 2); }

// Random steps through the main loop until the journal has recorded 10,000.
void random_steps() {
    bench::HeadlessRegion region({101, 100, 20, 23, 72});
    if (!region.ok()) return;
    dm::settings.disp_wait = 30000;
    std::mt19937 rng(7);
    const platform::PcKey keys[] = {{0, sc::Down}, {0, sc::Up}, {0, sc::AltF9}, {0, sc::AltF10},
                                    {0, sc::F6},   {0, sc::CtrlEnd}, {0, sc::F5}, {13, 0}, {0, sc::PgDn}, {0, sc::PgUp}};
    long recorded = 0;
    std::size_t most = 0;
    for (int i = 0; recorded < 10000 && i < 200000; ++i) {
        const std::size_t before = dm::journal_figures().undo_steps;
        const bool dropped = dm::journal_figures().dropped;
        const unsigned pick = rng() % 100;
        if (pick < 55) {
            std::string w;
            for (unsigned k = 0, n = 1 + rng() % 12; k < n; ++k) w += static_cast<char>('a' + rng() % 26);
            type(w + " ");
        } else if (pick < 97) {
            press(keys[rng() % (sizeof keys / sizeof keys[0])]);
        } else {
            const char* commands[] = {"SCRATCH", "INIT 100 100 20", "INIT 300 200 20", "TIME"};
            dm::edit.typing_shadow = 0;
            press({0, sc::CtrlEnd});
            type(commands[rng() % 4]);
            press({27, 0});
        }
        const dm::JournalFigures f = dm::journal_figures();
        // Steps recorded: what the count grew by, or one a step when full.
        if (f.undo_steps > before) recorded += static_cast<long>(f.undo_steps - before);
        else if (dropped && f.undo_steps == before) ++recorded;
        most = std::max(most, f.bytes);
    }
    const dm::JournalFigures f = dm::journal_figures();
    bench::print_row("undo journal after 10,000 random steps", "MB",
                     {{"now", mb(f.bytes)}, {"most", mb(most)}, {"limit", mb(dm::kUndoBytes)},
                      {"steps kept", std::to_string(f.undo_steps)}});
}

// Every step changes all 64 KB: the limit holds the journal.
void whole_field_steps() {
    bench::HeadlessRegion region({201, 300, 20, 23, 72});
    if (!region.ok()) return;
    std::size_t most = 0;
    for (int i = 0; i < 10000; ++i) {
        for (std::uint16_t n = 1; n <= dm::shm->ed2; ++n)
            std::memset(dm::line_ptr(n) + 1, 'a' + i % 26, dm::shm->ed1 - 1u);
        dm::journal_boundary();
        most = std::max(most, dm::journal_figures().bytes);
    }
    const dm::JournalFigures f = dm::journal_figures();
    bench::print_row("undo journal after 10,000 steps of a whole 64 KB field", "MB",
                     {{"now", mb(f.bytes)}, {"most", mb(most)}, {"steps kept", std::to_string(f.undo_steps)}});
}

// One boundary on a field of 300 lines of 200 columns with shadow lines.
void boundary_cost() {
    bench::HeadlessRegion region({201, 300, 20, 23, 72});
    if (!region.ok()) return;
    dm::journal_boundary();
    using Clock = std::chrono::steady_clock;
    auto time_us = [](int rounds, auto&& change) {
        std::vector<double> us;
        for (int r = 0; r < 5; ++r) {
            const auto t0 = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                change(i);
                dm::journal_boundary();
            }
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds);
        }
        return bench::fixed(bench::median(us), 2);
    };
    const std::string same = time_us(20000, [](int) {});
    const std::string one = time_us(20000, [](int i) { dm::line_ptr(150)[5] = static_cast<std::uint8_t>('a' + i % 26); });
    const std::string all = time_us(200, [](int i) {
        for (std::uint16_t n = 1; n <= dm::shm->ed2; ++n) dm::line_ptr(n)[1] = static_cast<std::uint8_t>('a' + i % 26);
    });
    bench::print_row("undo step boundary on a 64 KB field", "us",
                     {{"unchanged", same}, {"one line", one}, {"every line", all}});
}

}  // namespace

int main() {
    random_steps();
    whole_field_steps();
    boundary_cost();
    return 0;
}
