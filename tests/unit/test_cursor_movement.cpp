// Cursor and window movement by the special keys, and the small keys of the
// dispatcher (reference point, typing shadow, data directories). After every
// case the screen must be what a full redraw shows.
#include <gtest/gtest.h>

// GCC 12 at -O2 warns about "literal" + std::string(...) inside libstdc++
// (a false -Wrestrict); the tests build their lines that way.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <string>
#include <utility>
#include <vector>

#include "editor/base/edit_field.h"
#include "editor/base/params.h"
#include "editor/app/startup.h"
#include "editor/edit/edit_state.h"
#include "support/headless_editor.h"

namespace {

using platform::PcKey;
namespace sc = platform::scan;

struct Pos {
    std::uint16_t first_line, cur_row, first_col, cur_col;
    bool operator==(const Pos&) const = default;
};

// EXPECT_EQ prints both sides through this operator; without it a failed row would show raw bytes
// instead of the four numbers.
std::ostream& operator<<(std::ostream& o, const Pos& p) {
    return o << "{" << p.first_line << "," << p.cur_row << "," << p.first_col << "," << p.cur_col << "}";
}

// Reads the shared state at the moment of the call, so the tests call it only after run_keys. The
// order of the braces must follow the fields of Pos.
Pos now() { return {dm::shm->first_line, dm::shm->cur_row, dm::shm->first_col, dm::shm->cur_col}; }

// Special keys have character 0 and a scan code. The table loop tells the two kinds of key apart
// by that zero.
PcKey X(std::uint8_t scan) { return {0, scan}; }
const PcKey kReturn{13, 0}, kTab{9, 0}, kBacksp{8, 0};
const PcKey kRight = X(sc::Right), kLeft = X(sc::Left), kUp = X(sc::Up), kDown = X(sc::Down),
            kHome = X(sc::Home), kEnd = X(sc::End), kPgUp = X(sc::PgUp), kPgDn = X(sc::PgDn),
            kF7 = X(sc::F7);

std::vector<PcKey> times(int n, PcKey k) { return std::vector<PcKey>(n, k); }

struct MoveCase {
    const char* name;
    dmtest::Shape shape;
    Pos start;
    std::vector<PcKey> keys;
    Pos end;
    // Index 0 is the control column, so an index equals its text column. In "T", 9 blanks, "T", 19
    // blanks, "T" the stops right of the cursor are 10 and 30. For End, an x after 79 blanks is in
    // column 80 and the cursor goes to 81, which is window column 29 with cursor column 53.
    std::vector<std::pair<std::uint16_t, std::string>> lines = {};  // control column first
    // Compared for equality, so a row that leaves it at 0 also fails when an unexpected bell
    // sounds.
    int bells = 0;
};

const dmtest::Shape kWide{101, 100, 20, 23, 72};    // lines longer than the window
// The text ends at column 40, inside the 72 columns of the window, so the line end stops the
// cursor here and not the window edge.
const dmtest::Shape kNarrow{41, 50, 10, 23, 72};    // window wider than the line
// All 10 lines fit into the 10 rows, so there is nothing to scroll to.
const dmtest::Shape kTiny{2, 10, 3, 10, 72};        // one text column, ed2 == er3

const MoveCase kMoves[] = {
    {"right in the window", kWide, {1, 1, 1, 5}, {kRight}, {1, 1, 1, 6}},
    {"right at the window end shifts it", kWide, {1, 1, 1, 72}, {kRight, kRight}, {1, 1, 3, 72}},
    {"right stops at the line end", kWide, {1, 1, 29, 72}, {kRight}, {1, 1, 29, 72}},
    {"right stops at last_col of a narrow line", kNarrow, {1, 1, 1, 40}, {kRight}, {1, 1, 1, 40}},
    {"right on a one-column line", kTiny, {1, 1, 1, 1}, {kRight}, {1, 1, 1, 1}},
    {"left shifts the window back", kWide, {1, 1, 5, 1}, {kLeft}, {1, 1, 4, 1}},
    {"three lefts at column 1 change nothing", kWide, {1, 1, 1, 1}, times(3, kLeft), {1, 1, 1, 1}},
    {"the fourth left enters the control column", kWide, {1, 1, 1, 1}, times(4, kLeft), {1, 1, 1, 0}},
    {"left from the control column stays there", kWide, {1, 1, 1, 0}, times(5, kLeft), {1, 1, 1, 0}},
    {"the counter keeps 2 for a later run", kWide, {1, 1, 1, 1},
     {kLeft, kLeft, kLeft, kLeft, kRight, kRight, kLeft, kLeft}, {1, 1, 1, 0}},
    {"another key between lefts restarts the count", kWide, {1, 1, 1, 1},
     {kLeft, kLeft, kDown, kLeft, kLeft, kLeft}, {1, 2, 1, 1}},
    {"up in the window", kWide, {1, 5, 1, 3}, {kUp}, {1, 4, 1, 3}},
    {"up at the top row scrolls", kWide, {7, 1, 1, 3}, {kUp}, {6, 1, 1, 3}},
    {"up on line 1 does nothing", kWide, {1, 1, 1, 3}, {kUp}, {1, 1, 1, 3}},
    {"down at the bottom row scrolls", kWide, {1, 23, 1, 3}, {kDown}, {2, 23, 1, 3}},
    {"down on the last line does nothing", kWide, {78, 23, 1, 3}, {kDown}, {78, 23, 1, 3}},
    {"down with ed2 == er3 does nothing at the bottom", kTiny, {1, 10, 1, 1}, {kDown}, {1, 10, 1, 1}},
    {"pgdn by a page", kWide, {1, 4, 1, 9}, {kPgDn}, {24, 4, 1, 9}},
    {"pgdn stops at the last page", kWide, {70, 4, 1, 9}, {kPgDn, kPgDn}, {78, 4, 1, 9}},
    {"pgup from er3 + 1 goes to line 1", kWide, {24, 2, 1, 1}, {kPgUp}, {1, 2, 1, 1}},
    {"pgup from er3 + 2", kWide, {25, 2, 1, 1}, {kPgUp}, {2, 2, 1, 1}},
    {"home, step by step", kWide, {10, 5, 3, 7}, {kHome}, {10, 5, 3, 1}},
    {"home, second step", kWide, {10, 5, 3, 7}, times(2, kHome), {10, 5, 1, 1}},
    {"home, third step", kWide, {10, 5, 3, 7}, times(3, kHome), {10, 1, 1, 1}},
    {"home, fourth step", kWide, {10, 5, 3, 7}, times(4, kHome), {1, 1, 1, 1}},
    {"home from the control column keeps it", kWide, {10, 5, 1, 0}, {kHome}, {10, 1, 1, 0}},
    {"return", kWide, {1, 3, 1, 30}, {kReturn}, {1, 4, 1, 1}},
    {"return at the bottom row scrolls", kWide, {5, 23, 1, 30}, {kReturn}, {6, 23, 1, 1}},
    {"return on the last line", kWide, {78, 23, 1, 30}, {kReturn}, {78, 23, 1, 1}},
    {"tab from column 15 to 21", kWide, {1, 1, 1, 15}, {kTab}, {1, 1, 1, 21}},
    {"tab from column 10 to 21", kWide, {1, 1, 1, 10}, {kTab}, {1, 1, 1, 21}},
    {"tab from the control column to 11", kWide, {1, 1, 1, 0}, {kTab}, {1, 1, 1, 11}},
    {"tab near the window end stops at ec3", kWide, {1, 1, 1, 70}, {kTab}, {1, 1, 1, 72}},
    {"tab stops at last_col", kNarrow, {1, 1, 1, 35}, {kTab}, {1, 1, 1, 40}},
    {"tab with a tab line", kWide, {1, 2, 1, 3}, {kTab, kTab}, {1, 2, 1, 30},
     {{1, "T" + std::string(9, ' ') + "T" + std::string(19, ' ') + "T"}}},
    {"tab to a stop right of the window", kWide, {1, 2, 1, 50}, {kTab}, {1, 2, 29, 62},
     {{1, "T" + std::string(89, ' ') + "T"}}},
    {"tab past the last stop goes to the next line", kWide, {1, 2, 1, 50}, {kTab}, {1, 3, 1, 1},
     {{1, "T  T"}}, 1},
    {"tab past the last stop on the last line", kWide, {78, 23, 5, 50}, {kTab}, {78, 23, 1, 1},
     {{1, "T  T"}}, 1},
    {"tab past the last stop at the bottom row scrolls", kWide, {3, 23, 1, 50}, {kTab}, {4, 23, 1, 1},
     {{1, "T  T"}}, 1},
    {"end of a blank line", kWide, {1, 1, 1, 50}, {kEnd}, {1, 1, 1, 1}},
    {"end after the text", kWide, {1, 1, 1, 3}, {kEnd}, {1, 1, 1, 41},
     {{1, "*" + std::string(39, ' ') + "x"}}},
    {"end on a full line ends the window at last_col", kWide, {1, 1, 1, 3}, {kEnd}, {1, 1, 29, 72},
     {{1, "*" + std::string(99, ' ') + "x"}}},
    {"end past one window", kWide, {1, 1, 1, 3}, {kEnd}, {1, 1, 29, 53},
     {{1, "*" + std::string(79, ' ') + "x"}}},
    {"end on a full narrow line", kNarrow, {1, 1, 1, 3}, {kEnd}, {1, 1, 1, 40},
     {{1, "*" + std::string(40, 'y')}}},
    {"backspace blanks the character before", kWide, {1, 1, 1, 4}, {kBacksp}, {1, 1, 1, 3},
     {{1, "*abcd"}}},
    {"backspace at column 1 acts as left", kWide, {1, 1, 3, 1}, {kBacksp}, {1, 1, 2, 1}},
    {"backspace on a protected line does not move", kWide, {1, 1, 1, 4}, {kBacksp}, {1, 1, 1, 4},
     {{1, "_abcd"}}},
    {"arrows work on a protected line", kWide, {1, 1, 1, 4}, {kRight, kDown}, {1, 2, 1, 5},
     {{1, "_abcd"}}},
    {"reference point: set, move, jump back", kWide, {3, 4, 1, 9}, {kF7, kPgDn, kDown, kEnd, kF7},
     {3, 4, 1, 9}},
    {"reference point twice in place clears it", kWide, {3, 4, 1, 9}, {kF7, kF7, kDown, kF7},
     {3, 5, 1, 9}},
};

TEST(CursorMovement, Table) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        // Built inside the loop because each row brings its own shape. Lines and cursor are set
        // before the keys are given, since the keys act on both.
        dmtest::HeadlessEditor ed(c.shape);
        for (const auto& [n, text] : c.lines) ed.set_line(n, text);
        ed.place(c.start.first_line, c.start.cur_row, c.start.first_col, c.start.cur_col);
        for (PcKey k : c.keys) k.ch ? ed.key(k.ch) : ed.ext(k.scan);
        ed.run_keys();
        EXPECT_EQ(now(), c.end);
        EXPECT_EQ(ed.bells(), c.bells);
        // Right coordinates over stale screen cells would pass the checks above; this one catches
        // them.
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

TEST(CursorMovement, BackspaceBlanksWithoutShifting) {
    dmtest::HeadlessEditor ed;
    ed.set_line(1, "*abcd");
    ed.place(1, 1, 1, 4);
    ed.key(8);
    ed.run_keys();
    // The cursor stood on the d in column 4, so the c in column 3 is blanked and the d keeps its
    // place. Closing the gap would give "*abd" instead. The table row for this key checks the
    // cursor but not the text.
    EXPECT_EQ(ed.line(1).substr(0, 6), "*ab d ");
}

TEST(CursorMovement, ReturnGoesToReturnColumnButNotOnTheLastLine) {
    dmtest::HeadlessEditor ed;
    // Any value other than 1 would do: it tells the return column apart from plain column 1.
    dm::edit.return_column = 5;
    ed.place(1, 1, 1, 30);
    ed.key(13);
    ed.run_keys();
    EXPECT_EQ(now(), (Pos{1, 2, 1, 5}));
    ed.place(78, 23, 1, 30);
    ed.key(13);
    ed.run_keys();
    EXPECT_EQ(now(), (Pos{78, 23, 1, 1}));
}

TEST(CursorMovement, ReturnEndsTheTypingShadow) {
    dmtest::HeadlessEditor ed;
    ed.ext(sc::F5);
    ed.ext(sc::F5);
    ed.run_keys();
    // Checked before Return is pressed, so that the zero further down proves a change and not a
    // start value.
    EXPECT_EQ(dm::edit.typing_shadow, 2);
    // The header shows the shadow as a digit at index 79; state and screen are checked separately.
    EXPECT_EQ(ed.row(1)[79], '2');
    ed.key(13);
    ed.run_keys();
    EXPECT_EQ(dm::edit.typing_shadow, 0);
    EXPECT_EQ(ed.row(1)[79], '0');
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST(CursorMovement, TypingShadowCyclesThroughEight) {
    dmtest::HeadlessEditor ed;
    // The ninth press must land on 1 again, which fits a cycle of eight. The values passed on the
    // way are not checked.
    for (int i = 0; i < 9; ++i) ed.ext(sc::F5);
    ed.run_keys();
    EXPECT_EQ(dm::edit.typing_shadow, 1);
}

TEST(CursorMovement, HeaderFollowsTheCursor) {
    dmtest::HeadlessEditor ed;
    ed.place(1, 1, 1, 70);
    ed.ext(sc::Right);
    ed.ext(sc::Right);
    ed.ext(sc::Right);
    ed.ext(sc::Right);
    ed.run_keys();
    // Two presses bring the cursor from 70 to the window end at 72, two more shift the window to
    // first column 3. The header then shows text column 74 (3 + 72 - 1) and first column 3, each
    // right-aligned in three places.
    EXPECT_EQ(ed.row(1).substr(3, 6), " 74  3");
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST(CursorMovement, NumberEntryIsClearedBySpecialKeys) {
    dmtest::HeadlessEditor ed;
    ed.key(9);
    ed.run_keys();
    // Character 9 is Tab, which leaves the entry at 1. Without this check the zero after Up would
    // prove nothing.
    EXPECT_EQ(dm::edit.number_entry, 1);
    ed.ext(sc::Up);
    ed.run_keys();
    EXPECT_EQ(dm::edit.number_entry, 0);
}

// The field seen lists the directory expected after each press of F4, in order, so a repeated
// entry shows where the cycle wraps.
struct DiskCase {
    const char* name;
    const char* last_disk;
    const char* edisk;
    const char* paths;  // nullptr: no such parameter
    std::vector<std::string> seen;
};

TEST(CursorMovement, DataDirectoryCycling) {
    // With last_disk D: the cycle runs A:, B:, then the saved directory in place of the bare
    // system drive C:, then D:. With last_disk B: it returns to A: before C: is reached. With Z:
    // the paths list is used; both a blank and a comma separate its entries.
    const DiskCase cases[] = {
        {"drive letters up to last_disk", "D:", "C:\\DATA\\", nullptr, {"D:", "A:", "B:", "C:\\DATA\\", "D:"}},
        {"from a drive past last_disk", "B:", "E:\\X\\", nullptr, {"A:", "B:", "A:"}},
        {"the paths list, second entry first", "Z:", "C:\\", "C:\\ONE\\ D:\\TWO\\,E:\\THREE\\",
         {"D:\\TWO\\", "E:\\THREE\\", "C:\\ONE\\", "D:\\TWO\\"}},
        {"without paths edisk stays", "Z:", "C:\\KEEP\\", nullptr, {"C:\\KEEP\\", "C:\\KEEP\\"}},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        dmtest::HeadlessEditor ed;
        dm::copy_text(dm::settings.last_disk, c.last_disk);
        dm::copy_text(dm::shm->edisk, c.edisk);
        dm::copy_text(dm::shm->sysdrive, "C:");
        dm::copy_text(dm::settings.saved_edisk, c.edisk);
        // A null paths must not reach the std::string constructor, so it becomes an empty
        // parameter text.
        std::string apu = c.paths ? std::string("paths=") + c.paths + "\n" : "";
        dm::copy_text(dm::shm->apu_text, apu.c_str());
        for (const std::string& want : c.seen) {
            ed.ext(sc::F4);
            ed.run_keys();
            EXPECT_EQ(std::string(dm::shm->edisk), want);
            EXPECT_NE(ed.row(1).find(want), std::string::npos) << "header shows edisk";
        }
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

}  // namespace

namespace {

TEST(CursorMovement, ExitKey) {
    dmtest::HeadlessEditor ed;
    dm::shm->screen_off = 1;
    ed.ext(sc::F8);  // with the screen off: the display comes back
    ed.run_keys();
    EXPECT_EQ(dm::shm->screen_off, 0);
    EXPECT_EQ(ed.diff_with_redraw(), "");
    // The first F8 was used up by switching the display on; with screen_off at 0 the same key now
    // leads to the exit question.
    ed.ext(sc::F8);
    ed.key('n');
    ed.run_keys();
    EXPECT_EQ(ed.diff_with_redraw(), "") << "declined: the screen is redrawn";
    ed.ext(sc::F8);
    ed.key('y');
    // The field is saved on the way out: without the module CLEAR the failed
    // save is reported (a key) and asks whether to leave all the same.
    ed.key(' ');
    ed.key('y');
    EXPECT_EQ(ed.leave(), 0) << "a confirmed exit ends the program";
}

}  // namespace
