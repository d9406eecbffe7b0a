// Editing speed: 100,000 keys of typing, RETURN, arrows, insertions and
// deletions through the key reader and the dispatcher on the headless
// backend, as the main loop runs them. Prints keys per second and how many
// screen cells changed per typed character.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "editor/core/edit_field.h"
#include "editor/core/key_input.h"
#include "editor/core/params.h"
#include "editor/core/screen.h"
#include "editor/core/startup.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/dispatcher.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/shared_region.h"

namespace {

void set_up(platform::SharedMemory& mem, std::unique_ptr<platform::Console>& console) {
    if (!platform::create_shared_memory(sizeof(dalmo::Region), mem)) {
        std::perror("shared memory");
        std::exit(1);
    }
    dm::shm = new (mem.base) dalmo::Region();
    dalmo::Region& r = *dm::shm;
    std::memcpy(r.magic, dalmo::kRegionMagic, sizeof dalmo::kRegionMagic);
    r.size = static_cast<std::uint32_t>(mem.size);
    dm::copy_text(r.header_title, "RUZIDI EDITOR   ");
    dm::copy_text(r.edisk, "C:\\");
    std::memset(r.blanks, ' ', 256);
    r.msg_top = 1;
    r.msg_shadow = ' ';
    dm::default_attributes();
    console = platform::make_headless_console(r.video);
    dm::console = console.get();
    platform::Keyboard::instance().open_headless();
    r.ed1 = 101; r.ed2 = 100; r.ed3 = 20; r.er3 = 23; r.ec3 = 72;
    r.last_line = r.ed2;
    r.last_col = r.ed1 - 1;
    r.video.rows = static_cast<std::uint16_t>(r.er3 + 2);
    if (dm::new_field() < 0) std::exit(1);
    dm::redraw();
}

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

}  // namespace

int main() {
    platform::SharedMemory mem;
    std::unique_ptr<platform::Console> console;
    set_up(mem, console);
    constexpr int kKeys = 100000;
    const std::vector<platform::PcKey> keys = key_mix(kKeys);
    auto& kb = platform::Keyboard::instance();
    for (const platform::PcKey& k : keys) kb.inject(k);

    int typed = 0;
    long changed_cells = 0;
    std::vector<std::uint8_t> before(sizeof dm::shm->video.cells);
    const auto t0 = std::chrono::steady_clock::now();
    int code = 0;
    while (kb.key_waiting()) {
        dm::place_cursor(dm::shm->cur_row, dm::shm->cur_col);
        dm::startup.prev_key = static_cast<std::int16_t>(code);
        code = dm::read_key();
        dm::shm->module_info[0] = 0;
        if (dm::keys.special_key) {
            dm::dispatch_special(code);
        } else {
            // Every 100th typed character: count the cells it changed.
            const bool sample = typed++ % 100 == 0;
            if (sample) std::memcpy(before.data(), dm::shm->video.cells, before.size());
            dm::enter_character(code);
            if (sample)
                for (std::size_t i = 0; i < before.size(); i += 2)
                    changed_cells += std::memcmp(&before[i], &dm::shm->video.cells[i], 2) != 0;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("bench_editing: %d keys (%d typed) in %.3f s: %.0f keys/second\n", kKeys, typed, seconds,
                kKeys / seconds);
    std::printf("bench_editing: %.2f screen cells changed per typed character (sampled)\n",
                changed_cells / static_cast<double>((typed + 99) / 100));
    dm::console = nullptr;
    console.reset();
    platform::release_shared_memory(mem);
    return 0;
}
