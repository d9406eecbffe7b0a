// Editing speed: 100,000 keys of typing, RETURN, arrows, insertions and
// deletions through the key reader and the dispatcher on the headless
// backend, as the main loop runs them (median of a few rounds, each on a
// fresh field). Also how many screen cells a typed character changes: what
// the renderer has to send for it.
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "bench/headless_region.h"
#include "editor/app/startup.h"

namespace {

// Words and blanks, a RETURN after every few words, and now and then an
// arrow, Backspace, Ins, Del, Home, or a line inserted or deleted.
std::vector<platform::PcKey> key_mix(int n) {
    namespace sc = platform::scan;
    std::mt19937 rng(62);
    std::vector<platform::PcKey> keys;
    keys.reserve(n);
    const platform::PcKey moves[] = {{0, sc::Left}, {0, sc::Right}, {0, sc::Up},    {0, sc::Down},
                                     {8, 0},        {0, sc::Ins},   {0, sc::Del},   {0, sc::Home},
                                     {0, sc::AltF9}, {0, sc::AltF10}, {0, sc::End}, {0, sc::PgUp}};
    auto add = [&](platform::PcKey k) {
        if (static_cast<int>(keys.size()) < n) keys.push_back(k);
    };
    while (static_cast<int>(keys.size()) < n) {
        const unsigned pick = rng() % 100;
        if (pick < 70) {
            const unsigned len = 2 + rng() % 7;
            for (unsigned i = 0; i < len; ++i) add({static_cast<std::uint8_t>('a' + rng() % 26), 0});
            add({' ', 0});
        } else if (pick < 80) {
            add({13, 0});
        } else {
            add(moves[rng() % (sizeof moves / sizeof moves[0])]);
        }
    }
    return keys;
}

struct Round {
    double keys_per_second = 0;
    double cells_per_char = 0;
};

Round run_round(const std::vector<platform::PcKey>& keys) {
    bench::HeadlessRegion region(bench::Shape{});
    if (!region.ok()) return {};
    auto& kb = platform::Keyboard::instance();
    for (const platform::PcKey& k : keys) kb.inject(k);
    int typed = 0, sampled = 0;
    long changed_cells = 0;
    std::vector<std::uint8_t> before(sizeof dm::shm->screen.cells);
    const auto t0 = bench::Clock::now();
    int code = 0;
    while (kb.key_waiting()) {
        const dm::Key key = dm::read_command_key(code);
        code = key.code;
        if (key.special) {
            dm::carry_out(key);
            continue;
        }
        // Every 100th typed character: count the cells it changed.
        const bool sample = typed++ % 100 == 0;
        if (sample) std::memcpy(before.data(), dm::shm->screen.cells, before.size());
        dm::carry_out(key);
        if (!sample) continue;
        ++sampled;
        for (std::size_t i = 0; i < before.size(); i += 2)
            changed_cells += std::memcmp(&before[i], &dm::shm->screen.cells[i], 2) != 0;
    }
    const double ms = bench::ms_between(t0, bench::Clock::now());
    return {keys.size() / (ms / 1000), sampled ? changed_cells / static_cast<double>(sampled) : 0};
}

}  // namespace

int main() {
    constexpr int kKeys = 100000;
    constexpr int kRounds = 5;
    const std::vector<platform::PcKey> keys = key_mix(kKeys);
    std::vector<double> speed, cells;
    for (int i = 0; i < kRounds; ++i) {
        const Round r = run_round(keys);
        speed.push_back(r.keys_per_second);
        cells.push_back(r.cells_per_char);
    }
    bench::print_row("editing keys through the key reader (100,000 keys, headless)", "keys/s",
                     {{"DM", bench::fixed(bench::median(speed), 0)}});
    bench::print_row("screen cells changed per typed character", "cells",
                     {{"DM", bench::fixed(bench::median(cells), 2)}});
    return 0;
}
