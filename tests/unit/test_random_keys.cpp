// Long random key sequences on small and odd field shapes. After every step
// the window and cursor keep their invariants, the shadow index is sound
// (no slot owned twice, no entry naming a free slot, no taken slot lost), the
// screen is what a redraw shows, and nothing of the shared region outside
// the field, the shadow index, the cursor variables and the cells changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/shadow_pool_check.h"

namespace {

namespace sc = platform::scan;
using platform::PcKey;

struct Config {
    dmtest::Shape shape;
    std::int16_t insert_type, insert_lines;
};

const dmtest::Shape kShapes[] = {
    {2, 10, 3, 10, 72},    // one text column, ed2 == er3
    {2, 30, 5, 7, 1},      // one text column, one window column
    {41, 23, 6, 23, 72},   // window wider than the line, ed2 == er3
    {101, 40, 4, 9, 72},   // lines longer than the window, few slots
    {253, 30, 4, 5, 40},   // the longest lines, a narrow window
    {12, 8, 20, 1, 5},     // one window row, more slots than lines
    {15, 15, 2, 15, 14},   // window exactly as wide as the line
    {15, 50, 3, 12, 15},   // window one column wider than the line
    {81, 200, 20, 23, 72},
};

// What a step may change in the region: the field, the shadow index, the
// window and cursor variables, the message shadow, the cells.
struct Snapshot {
    std::vector<std::uint8_t> bytes;
};

Snapshot take_snapshot() {
    Snapshot s;
    const auto* base = reinterpret_cast<const std::uint8_t*>(dm::shm);
    s.bytes.assign(base, base + sizeof(dalmo::Region));
    return s;
}

std::string changed_outside(const Snapshot& before) {
    const dalmo::Region& r = *dm::shm;
    const auto* base = reinterpret_cast<const std::uint8_t*>(&r);
    auto off = [&](const void* p) { return static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - base); };
    struct Range { std::size_t from, to; };
    const std::size_t field_bytes = static_cast<std::size_t>(r.ed2 + r.ed3) * r.ed1;
    const std::size_t index_at = off(r.arena + dalmo::kFieldCapacity);
    const Range allowed[] = {
        {off(&r.first_line), off(&r.first_line) + 2}, {off(&r.cur_row), off(&r.cur_row) + 2},
        {off(&r.first_col), off(&r.first_col) + 2},   {off(&r.cur_col), off(&r.cur_col) + 2},
        {off(&r.msg_shadow), off(&r.msg_shadow) + 2}, {off(r.module_info), off(r.module_info) + 1},
        {off(&r.video), off(&r.video) + sizeof r.video},
        {off(&r.screen), off(&r.screen) + sizeof r.screen},
        {off(r.arena), off(r.arena) + field_bytes},
        {index_at, index_at + (r.ed2 + 1u) * 2},
    };
    for (std::size_t i = 0; i < before.bytes.size(); ++i) {
        if (before.bytes[i] == base[i]) continue;
        bool ok = false;
        for (const Range& a : allowed) ok = ok || (i >= a.from && i < a.to);
        if (!ok) return "region byte " + std::to_string(i) + " changed";
    }
    return {};
}

std::string check_window() {
    const dalmo::Region& r = *dm::shm;
    if (r.last_line != r.ed2 || r.last_col != r.ed1 - 1) return "last_line/last_col";
    if (r.first_line < 1 || r.first_line + r.er3 - 1 > r.ed2) return "first_line " + std::to_string(r.first_line);
    if (r.cur_row < 1 || r.cur_row > r.er3) return "cur_row " + std::to_string(r.cur_row);
    if (r.first_col < 1 || r.first_col > std::max(1, r.last_col - r.ec3 + 1))
        return "first_col " + std::to_string(r.first_col);
    if (r.cur_col == 0 && r.first_col != 1) return "control column with first_col > 1";
    // Typing the last column leaves the cursor one beyond it, and no further.
    if (r.cur_col > r.ec3 + 1) return "cur_col " + std::to_string(r.cur_col);
    if (dm::current_column() > r.last_col + 1) return "current column " + std::to_string(dm::current_column());
    return {};
}

// One random step: a few keys that belong together, and spare keys that
// answer a "Press any key!" should one come (else they do nothing).
class Player {
public:
    Player(dmtest::HeadlessEditor& ed, std::uint32_t seed) : ed_(ed), rng_(seed) {}

    std::string describe_and_queue() {
        std::string what;
        const int pick = below(100);
        auto ext = [&](std::uint8_t scan, const char* name) { ed_.ext(scan); what = name; };
        if (pick < 34) {
            static const char chars[] = "abcxyz ABC 0123456789 +-.._!?T* \x84";
            const char ch = chars[below(sizeof chars - 1)];
            ed_.key(static_cast<std::uint8_t>(ch));
            what = std::string("char ") + ch;
        } else if (pick < 40) {
            ed_.key(13);
            what = "RETURN";
        } else if (pick < 44) {
            ed_.key(9);
            const int digits = below(4);
            for (int i = 0; i < digits; ++i) ed_.key(static_cast<std::uint8_t>('0' + below(10)));
            what = "TAB and digits";
        } else if (pick < 47) {
            ed_.key(8);
            what = "BACKSPACE";
        } else if (pick < 53) {
            ext(sc::Left, "LEFT");
        } else if (pick < 58) {
            ext(sc::Right, "RIGHT");
        } else if (pick < 62) {
            ext(sc::Up, "UP");
        } else if (pick < 66) {
            ext(sc::Down, "DOWN");
        } else if (pick < 68) {
            ext(sc::Home, "HOME");
        } else if (pick < 70) {
            ext(sc::End, "END");
        } else if (pick < 71) {
            ext(sc::PgUp, "PGUP");
        } else if (pick < 72) {
            ext(sc::PgDn, "PGDN");
        } else if (pick < 75) {
            ext(sc::Ins, "INSERT");
        } else if (pick < 78) {
            ext(sc::Del, "DELETE");
        } else if (pick < 80) {
            ext(sc::F6, "F6");
        } else if (pick < 82) {
            ext(sc::AltF9, "INSLINE");
        } else if (pick < 84) {
            ext(sc::AltF10, "DELLINE");
        } else if (pick < 86) {
            ext(sc::CtrlEnd, "ERASE");
        } else if (pick < 89) {
            ext(sc::F5, "F5");
        } else if (pick < 91) {
            ext(sc::F7, "F7");
        } else if (pick < 94) {
            static const char* const answers[] = {"", "1", "END", "CUR-1", "cur+1", "A", "T+1", "999", "0"};
            const char* a = answers[below(9)];
            ed_.ext(sc::AltF3);
            ed_.text(a);
            ed_.key(13);
            what = std::string("COPYLINE ") + a;
        } else if (pick < 95) {
            ed_.ext(sc::AltF7);
            ed_.text("65");
            ed_.key(13);
            what = "KEYCODE";
        } else if (pick < 97) {
            what = "SHADOW EDIT";
            toggle_shadow_edit_ = true;
        } else {
            ext(sc::ShiftTab, "BACKTAB");
        }
        // Spare keys: one operation may report a full pool more than once.
        for (int i = 0; i < 3; ++i) ed_.ext(sc::ShiftTab);
        return what;
    }

    // Shadow-line editing is switched by a prefix command; here directly.
    bool take_shadow_edit() {
        const bool t = toggle_shadow_edit_;
        toggle_shadow_edit_ = false;
        return t;
    }

private:
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    dmtest::HeadlessEditor& ed_;
    std::mt19937 rng_;
    bool toggle_shadow_edit_ = false;
};

void play(const Config& c, std::uint32_t seed, int steps) {
    dmtest::HeadlessEditor ed(c.shape);
    dm::settings.insert_type = c.insert_type;
    dm::settings.insert_lines = c.insert_lines;
    Player player(ed, seed);
    Snapshot before = take_snapshot();
    std::vector<std::string> recent;
    for (int step = 0; step < steps; ++step) {
        const std::string what = player.describe_and_queue();
        recent.push_back(what);
        if (recent.size() > 12) recent.erase(recent.begin());
        auto trail = [&] {
            std::string t = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ", last steps:";
            for (const auto& w : recent) t += " [" + w + "]";
            return t;
        };
        if (ed.exit_status([&] {
                if (player.take_shadow_edit()) dm::shadow_edit();
                ed.run_keys();
            }) >= 0)
            FAIL() << "the editor waited for a key nobody queued; " << trail();
        std::string fault = check_window();
        if (fault.empty()) fault = dmtest::shadow_pool_fault();
        if (fault.empty()) fault = ed.diff_with_redraw();
        if (fault.empty() && (step % 16 == 0 || step == steps - 1)) {
            fault = changed_outside(before);
            before = take_snapshot();
        }
        if (!fault.empty()) FAIL() << fault << "; " << trail();
    }
}

TEST(RandomKeys, InvariantsHoldOnEveryShape) {
    const std::int16_t modes[][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    std::uint32_t seed = 1;
    for (const dmtest::Shape& shape : kShapes) {
        for (const auto& m : modes) {
            SCOPED_TRACE("shape ed1=" + std::to_string(shape.ed1) + " ed2=" + std::to_string(shape.ed2) +
                         " ed3=" + std::to_string(shape.ed3) + " er3=" + std::to_string(shape.er3) +
                         " ec3=" + std::to_string(shape.ec3) + " insert_type=" + std::to_string(m[0]) +
                         " insert_lines=" + std::to_string(m[1]));
            play({shape, m[0], m[1]}, seed++, 2500);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
