// Character entry and line editing: overwrite and insert mode, number entry,
// the control column, word wrap, and the operations on characters and lines
// with their shadow lines. The screen must always be what a redraw shows.
#include <gtest/gtest.h>

// GCC 12 at -O2 warns about "literal" + std::string(...) inside libstdc++
// (a false -Wrestrict); the tests build their lines that way.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <cstring>
#include <string>

#include "editor/base/edit_field.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/line_editing.h"
#include "support/headless_editor.h"
#include "support/screen_cells.h"

namespace {

using dmtest::pad;
using dmtest::shadow;

namespace sc = platform::scan;

// A line is 101 bytes here, the control character in column 0 plus text columns 1 to 100. The
// field has 100 lines and 20 shadow slots, seen through a window of 23 rows by 72 columns, so the
// highest first_line that still fills the window is 78 (78 + 22 = 100).
const dmtest::Shape kWide{101, 100, 20, 23, 72};
// With 40 text columns the field is narrower than the 72-column window, so typing meets the edge
// of the field before the edge of the window.
const dmtest::Shape kNarrow{41, 50, 10, 23, 72};



// Gives line n a shadow line by hand, without going through the editor's own keys. The line must
// not have one yet, otherwise its old slot would stay taken with nothing pointing to it. The
// ASSERT and FAIL macros return from the function, which is why it is void and why a caller
// carries on after a failure here.
void set_shadow(std::uint16_t n, const std::string& text) {
    ASSERT_EQ(dm::shadow_index[n], 0);
    for (std::uint16_t s = 1; s <= dm::shm->shadow_max; ++s) {
        std::uint8_t* slot = dm::line_ptr(dm::shm->ed2 + s);
        // A slot whose first byte is 0 is free. A stored shadow starts with a blank or a shadow
        // character, so filling the slot also marks it as taken.
        if (slot[0] != 0) continue;
        // The index holds the slot's line number counted from the start of the field, ed2 + s, and
        // not the slot number s, so line_ptr can be used on it directly.
        dm::shadow_index[n] = dm::shm->ed2 + s;
        std::string t = pad(text);
        // Copies a whole line of ed1 bytes, so the text has to be padded first; a bare " 1" would
        // be read past its end.
        std::memcpy(slot, t.data(), dm::shm->ed1);
        return;
    }
    FAIL() << "no free slot";
}

// Counts the slots themselves and not the entries in shadow_index, so a slot that was dropped from
// the index but never released still shows up in the count.
int taken_slots() {
    int n = 0;
    for (std::uint16_t s = 1; s <= dm::shm->shadow_max; ++s) n += dm::line_ptr(dm::shm->ed2 + s)[0] != 0;
    return n;
}

class LineEditing : public ::testing::Test {
protected:
    // Feeds the text to the keyboard, lets the editor work through the waiting keys, then compares
    // the incrementally updated screen with a full redraw. Tests that go through run or press
    // therefore check the display as well, even where they only state what the field should hold.
    void run(const std::string& keys_text = "") {
        ed_->text(keys_text);
        ed_->run_keys();
        EXPECT_EQ(ed_->diff_with_redraw(), "");
    }
    void press(std::uint8_t scan) {
        ed_->ext(scan);
        run();
    }
    void start(dmtest::Shape shape = kWide) {
        // The old editor has to be destroyed before the new one is built. Assigning the result of
        // make_unique alone would construct the second editor while the first still exists.
        ed_.reset();  // one editor at a time: the region is global
        ed_ = std::make_unique<dmtest::HeadlessEditor>(shape);
    }
    std::unique_ptr<dmtest::HeadlessEditor> ed_;
};

// Column 0 is the control character, so cursor column 2 is the 'e' of "*hello"; "ip" replaces
// columns 2 and 3 and leaves the cursor on 4.
TEST_F(LineEditing, OverwriteTypingEchoesOnly) {
    start();
    ed_->set_line(1, "*hello");
    ed_->place(1, 1, 1, 2);
    const std::string before = dmtest::screen_bytes(25);
    run("ip");
    EXPECT_EQ(ed_->line(1), pad("*hiplo"));
    EXPECT_EQ(dm::shm->cur_col, 4);
    // The echo and the header's column field: a handful of cells, no redraw.
    const std::string after = dmtest::screen_bytes(25);
    int changed = 0;
    // A screen cell takes two bytes, so the snapshots are compared in pairs and a cell counts once
    // even if both of its bytes differ. Two of the four allowed cells are the typed letters.
    for (std::size_t i = 0; i < before.size(); i += 2) changed += before.compare(i, 2, after, i, 2) != 0;
    EXPECT_LE(changed, 4);
}

TEST_F(LineEditing, TypingTheLastColumnsLeavesTheCursorOneBeyond) {
    start(kNarrow);
    ed_->place(1, 1, 1, 39);
    run("ab");
    EXPECT_EQ(ed_->line(1).substr(39), "ab");
    EXPECT_EQ(dm::shm->cur_col, 41);
    EXPECT_EQ(ed_->line(2), pad("*"));
}

// On a field wider than the window, the last window column takes the
// character like any other: same line, that column, the cursor one beyond.
TEST_F(LineEditing, TypingTheLastWindowColumnOfAWideField) {
    struct Case {
        dmtest::Shape shape;
        std::uint16_t first_col;
    } cases[] = {
        {kWide, 1}, {kWide, 10}, {kWide, 29}, {{101, 100, 20, 23, 40}, 1}, {{101, 100, 20, 23, 40}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ec3 " << c.shape.ec3 << ", first_col " << c.first_col);
        start(c.shape);
        const std::uint16_t ec3 = c.shape.ec3;
        ed_->place(1, 5, c.first_col, ec3);
        run("Q");
        // cur_col counts within the window and first_col shifts it into the field: 29 + 72 - 1 =
        // 100 is the last field column, while 50 + 40 - 1 = 89 lies inside the field.
        const std::size_t col = c.first_col + ec3 - 1u;
        EXPECT_EQ(ed_->line(5), pad("*" + std::string(col - 1, ' ') + "Q"));
        EXPECT_EQ(ed_->line(6), pad("*"));
        EXPECT_EQ(dm::shm->cur_row, 5);
        EXPECT_EQ(dm::shm->first_col, c.first_col);
        EXPECT_EQ(dm::shm->cur_col, ec3 + 1);
        EXPECT_EQ(ed_->row(6)[8 + ec3 - 1], 'Q');
    }
}

TEST_F(LineEditing, WordWrapCarriesTheLastWord) {
    start();
    ed_->set_line(1, "*" + std::string(60, 'x') + " hello ");
    ed_->place(1, 1, 1, 68);
    run("worldS");
    EXPECT_EQ(ed_->line(1), pad("*" + std::string(60, 'x') + " hello"));
    EXPECT_EQ(ed_->line(2), pad("*worldS"));
    EXPECT_EQ(dm::shm->cur_row, 2);
    EXPECT_EQ(dm::shm->cur_col, 7);
}

TEST_F(LineEditing, WordWrapAtTheBottomRowScrolls) {
    start();
    ed_->set_line(23, "*" + std::string(60, 'x') + " hello world");
    ed_->place(1, 23, 1, 73);
    run("!");
    EXPECT_EQ(ed_->line(24), pad("*world!"));
    EXPECT_EQ(dm::shm->first_line, 2);
    EXPECT_EQ(dm::shm->cur_row, 23);
}

// Window column 73 with first_col 29 is field column 101. The carried word goes to field column
// 29, the leftmost visible one, and not to column 1; after five letters the cursor is on window
// column 6, field column 34.
TEST_F(LineEditing, WordWrapOnAShiftedWindowStartsAtFirstCol) {
    start();
    ed_->set_line(1, "*" + std::string(95, 'x') + " abcd");
    ed_->place(1, 1, 29, 73);  // one beyond column 100
    run("e");
    EXPECT_EQ(ed_->line(2).substr(29, 5), "abcde");
    EXPECT_EQ(dm::shm->cur_col, 6);
}

// When the word cannot be carried over, the typed character is dropped with one bell and both
// lines keep their text. The cursor stays at 73 except when the next line is in the way, where it
// steps back to 72.
TEST_F(LineEditing, WordWrapRefusals) {
    struct Case {
        const char* name;
        // Nine blanks put the start of the 63 w's on column 10, and they end on column 72, so this
        // is the latest starting column at which a word is still refused.
        std::string line1, line2;
        std::uint16_t first_line, cur_row;
        std::string expect_line2;
        std::uint16_t expect_col;
    } cases[] = {
        {"a word from column 10 or earlier", "*" + std::string(9, ' ') + std::string(63, 'w'), "*", 1, 1, "*", 73},
        {"the next line is not empty", "*" + std::string(60, 'x') + " hello world", "*busy", 1, 1, "*busy", 72},
        {"the last edit line", "*" + std::string(60, 'x') + " hello world", "*", 78, 23, "*", 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const std::uint16_t l = c.first_line + c.cur_row - 1;
        ed_->set_line(l, c.line1);
        if (l < 100) ed_->set_line(l + 1, c.line2);
        ed_->place(c.first_line, c.cur_row, 1, 73);
        run("Q");
        EXPECT_EQ(ed_->bells(), 1);
        EXPECT_EQ(ed_->line(l), pad(c.line1));
        if (l < 100) {
            EXPECT_EQ(ed_->line(l + 1), pad(c.expect_line2));
        }
        EXPECT_EQ(dm::shm->cur_col, c.expect_col);
    }
}

TEST_F(LineEditing, WordWrapInInsertModeOpensALine) {
    start();
    dm::settings.insert_type = 1;
    dm::settings.insert_lines = 1;
    dm::screen.insert_mode = 1;
    ed_->set_line(1, "*" + std::string(60, 'x') + " hello");
    ed_->set_line(2, "*below");
    ed_->place(1, 1, 1, 67);
    run(" world!");
    EXPECT_EQ(ed_->line(1), pad("*" + std::string(60, 'x') + " hello"));
    EXPECT_EQ(ed_->line(2), pad("*world!"));
    EXPECT_EQ(ed_->line(3), pad("*below"));
    EXPECT_EQ(dm::shm->cur_row, 2);
}

// Tab from column 15 goes to the stop at column 21. Digits then pile up to its left while the
// cursor stays: "123" ends in columns 18 to 20, and the '-' pushes it to 17 to 19 and takes column
// 20 itself. The letter ends number entry and lands on the stop.
TEST_F(LineEditing, NumberEntryAfterTab) {
    start();
    ed_->place(1, 1, 1, 15);
    ed_->key(9);
    run("123");
    EXPECT_EQ(ed_->line(1).substr(18, 3), "123");
    EXPECT_EQ(dm::shm->cur_col, 21);
    run("-a");
    EXPECT_EQ(ed_->line(1).substr(17, 5), "123-a") << "'-' piles up too, a letter overwrites the stop";
    EXPECT_EQ(dm::shm->cur_col, 22);
}

// From column 1 the stop is column 11. One blank in column 10 is not enough for the first digit,
// which is refused with a bell; that also ends number entry, so the 6 is typed as an ordinary
// character on column 11.
TEST_F(LineEditing, NumberEntryWithoutRoomIsRefused) {
    start();
    ed_->set_line(1, "*        z");  // column 9 holds a character, column 10 is blank
    ed_->place(1, 1, 1, 1);
    ed_->key(9);
    run("56");
    EXPECT_EQ(ed_->bells(), 1);
    EXPECT_EQ(ed_->line(1), pad("*        z 6")) << "the 5 is dropped, the 6 is typed";
}

// Digits after a tab get through on these lines, landing in columns 9 and 10 before the stop at
// 11, whereas the x is ordinary typing and is ignored.
TEST_F(LineEditing, NumberEntryWorksOnProtectedAndIgnoredLines) {
    for (const char* control : {"_", "!"}) {
        SCOPED_TRACE(control);
        start();
        ed_->set_line(1, control);
        ed_->place(1, 1, 1, 1);
        ed_->key(9);
        run("42x");
        EXPECT_EQ(ed_->line(1), pad(std::string(control) + std::string(8, ' ') + "42"));
    }
}

// Typing in the control column moves down a line each time; on the bottom
// row the window scrolls until the last line is shown, which then takes
// every further character.
TEST_F(LineEditing, ControlColumnFillsDownwards) {
    struct Case {
        std::uint16_t first_line, cur_row;
        const char* keys;
        std::uint16_t line;      // the line that takes the first key
        const char* controls;    // from that line on, after the keys
        std::uint16_t first_after, row_after;
    } cases[] = {
        {1, 22, "ab?", 22, "ab?", 3, 23},
        {76, 23, "abcd", 98, "abd", 78, 23},   // the last line takes c, then d
        {78, 22, "xyz", 99, "xz", 78, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start();
        ed_->place(c.first_line, c.cur_row, 1, 0);
        run(c.keys);
        for (std::size_t i = 0; c.controls[i]; ++i)
            EXPECT_EQ(ed_->line(static_cast<std::uint16_t>(c.line + i))[0], c.controls[i]) << "line " << c.line + i;
        EXPECT_EQ(dm::shm->first_line, c.first_after);
        EXPECT_EQ(dm::shm->cur_row, c.row_after);
        EXPECT_EQ(dm::shm->cur_col, 0);
    }
}

TEST_F(LineEditing, TypingIsIgnoredOnProtectedAndBangLines) {
    for (const char* control : {"_", "!"}) {
        SCOPED_TRACE(control);
        start();
        ed_->set_line(1, std::string(control) + "text");
        ed_->place(1, 1, 1, 2);
        run("XY");
        EXPECT_EQ(ed_->line(1), pad(std::string(control) + "text"));
        EXPECT_EQ(dm::shm->cur_col, 2);
    }
}

TEST_F(LineEditing, InsertKeyInsertsABlankWhenInsertTypeIsZero) {
    start();
    ed_->set_line(1, "*abc");
    ed_->place(1, 1, 1, 2);
    press(sc::Ins);
    EXPECT_EQ(ed_->line(1), pad("*a bc"));
    ed_->set_line(2, "*" + std::string(99, ' ') + "z");
    ed_->place(1, 2, 1, 2);
    press(sc::Ins);
    EXPECT_EQ(ed_->bells(), 1);
    EXPECT_EQ(ed_->line(2), pad("*" + std::string(99, ' ') + "z"));
}

TEST_F(LineEditing, InsertModeTypesBeforeTheCursor) {
    start();
    dm::settings.insert_type = 1;
    ed_->set_line(1, "*abc");
    ed_->place(1, 1, 1, 2);
    press(sc::Ins);
    EXPECT_EQ(dm::screen.insert_mode, 1);
    run("XY");
    EXPECT_EQ(ed_->line(1), pad("*aXYbc"));
    press(sc::Ins);
    run("Z");
    // The second press of Ins switched the mode off again, so Z overwrites the b on column 4
    // instead of pushing it right.
    EXPECT_EQ(ed_->line(1), pad("*aXYZc"));
}

// The line is full up to column 100, so one more character would push a q out of the field.
// Without insert_lines there is nowhere to put it, and the key is refused with the cursor unmoved.
TEST_F(LineEditing, InsertModeRefusesAFullLineWithoutInsertLines) {
    start();
    dm::settings.insert_type = 1;
    dm::screen.insert_mode = 1;
    ed_->set_line(1, "*" + std::string(100, 'q'));
    ed_->place(1, 1, 1, 5);
    run("X");
    EXPECT_EQ(ed_->line(1), pad("*" + std::string(100, 'q')));
    EXPECT_EQ(ed_->bells(), 1);
    EXPECT_EQ(dm::shm->cur_col, 5);
}

// The 75 characters still leave room in the field but reach past the 72-column window, and that is
// enough to split. Nine a's stay before the cursor, the other 66 go to a newly opened line, and X
// and Y follow on columns 10 and 11.
TEST_F(LineEditing, InsertModeWithInsertLinesSplitsAtTheCursor) {
    start();
    dm::settings.insert_type = 1;
    dm::settings.insert_lines = 1;
    dm::screen.insert_mode = 1;
    ed_->set_line(1, "*" + std::string(75, 'a'));
    ed_->set_line(2, "*next");
    ed_->place(1, 1, 1, 10);
    run("XY");
    EXPECT_EQ(ed_->line(1), pad("*" + std::string(9, 'a') + "XY"));
    EXPECT_EQ(ed_->line(2), pad("*" + std::string(66, 'a')));
    EXPECT_EQ(ed_->line(3), pad("*next"));
    EXPECT_EQ(dm::shm->cur_row, 1);
    EXPECT_EQ(dm::shm->cur_col, 12);
}

TEST_F(LineEditing, InsertModeOnTheLastLineLosesNothing) {
    start();
    dm::settings.insert_type = 1;
    dm::settings.insert_lines = 1;
    dm::screen.insert_mode = 1;
    const std::string full = "*" + std::string(100, 'e');
    ed_->set_line(100, full);
    ed_->place(78, 23, 1, 5);
    run("X");
    EXPECT_EQ(ed_->line(100), full);
    EXPECT_EQ(ed_->bells(), 1);
}

// At column 0 the control character takes part in the shift: Del makes the a the control
// character, and Ins puts a blank there, not a '*'.
TEST_F(LineEditing, ControlColumnDeleteAndInsertShiftTheWholeLine) {
    start();
    ed_->set_line(1, "*abc");
    ed_->place(1, 1, 1, 0);
    press(sc::Del);
    EXPECT_EQ(ed_->line(1), pad("abc"));
    press(sc::Ins);
    EXPECT_EQ(ed_->line(1), pad(" abc"));
}

// Each press removes the same column from the text and from the shadow: " 1234" loses its 2 first,
// then the 1 and the 3. The last press takes the 4, and with nothing coloured any more the slot
// must be released.
TEST_F(LineEditing, DeleteShiftsTextAndShadow) {
    start();
    ed_->set_line(1, "*abcd");
    set_shadow(1, " 1234");
    ed_->place(1, 1, 1, 2);
    press(sc::Del);
    EXPECT_EQ(ed_->line(1), pad("*acd"));
    EXPECT_EQ(shadow(1), pad(" 134"));
    ed_->place(1, 1, 1, 1);
    press(sc::Del);
    press(sc::Del);
    EXPECT_EQ(shadow(1), pad(" 4"));
    press(sc::Del);
    EXPECT_EQ(shadow(1), "") << "a blank shadow line is given back";
    EXPECT_EQ(taken_slots(), 0);
}

TEST_F(LineEditing, InsertBlankShiftsTheShadowToo) {
    start();
    ed_->set_line(1, "*ab");
    set_shadow(1, " 12");
    ed_->place(1, 1, 1, 2);
    press(sc::Ins);
    EXPECT_EQ(ed_->line(1), pad("*a b"));
    EXPECT_EQ(shadow(1), pad(" 1 2"));
}

// While a block is being marked, Del only ends the marking; the text is untouched and a second
// press would be needed to delete.
TEST_F(LineEditing, DeleteWhileMarkingCancelsTheMarking) {
    start();
    ed_->set_line(1, "*abc");
    ed_->place(1, 1, 1, 1);
    dm::edit.block_state = 1;
    press(sc::Del);
    EXPECT_EQ(dm::edit.block_state, 0);
    EXPECT_EQ(ed_->line(1), pad("*abc"));
}

// Ctrl-End works from the cursor to the end of the line. From column 4 the first press clears the
// 2s on columns 5 and 6 but keeps the 1s before the cursor; only when no attribute is left there
// does a press erase "def".
TEST_F(LineEditing, EraseTakesAttributesFirstThenText) {
    start();
    ed_->set_line(1, "*abcdef");
    set_shadow(1, " 11  22");
    ed_->place(1, 1, 1, 4);
    press(sc::CtrlEnd);
    EXPECT_EQ(ed_->line(1), pad("*abcdef"));
    EXPECT_EQ(shadow(1), pad(" 11"));
    press(sc::CtrlEnd);
    EXPECT_EQ(ed_->line(1), pad("*abc"));
    ed_->place(1, 1, 1, 1);
    press(sc::CtrlEnd);
    EXPECT_EQ(shadow(1), "");
    EXPECT_EQ(ed_->line(1), pad("*abc")) << "the first press only took the attributes";
}

TEST_F(LineEditing, InsertLine) {
    start();
    ed_->set_line(3, "Athree");
    ed_->set_line(4, "*four");
    set_shadow(4, " 7777");
    ed_->place(1, 3, 1, 5);
    press(sc::AltF9);
    EXPECT_EQ(ed_->line(3), pad("Athree"));
    EXPECT_EQ(ed_->line(4), pad("*"));
    EXPECT_EQ(ed_->line(5), pad("*four"));
    EXPECT_EQ(shadow(4), "");
    EXPECT_EQ(shadow(5), pad(" 7777"));
    EXPECT_EQ(dm::shm->cur_row, 4) << "the cursor goes onto the new line";
    EXPECT_EQ(dm::shm->cur_col, 5);
}

TEST_F(LineEditing, InsertLineAtTheEdges) {
    start();
    ed_->set_line(100, "*" + std::string(99, ' ') + "z");
    ed_->place(1, 1, 1, 1);
    press(sc::AltF9);
    EXPECT_EQ(ed_->bells(), 1) << "the last line holds text";
    EXPECT_EQ(ed_->line(2), pad("*"));
    EXPECT_EQ(ed_->line(100), pad("*" + std::string(99, ' ') + "z"));
    ed_->place(78, 23, 1, 1);
    press(sc::AltF9);
    EXPECT_EQ(ed_->bells(), 1) << "on the last line itself nothing happens";
    // The last line's shadow leaves the field with it.
    ed_->set_line(100, "*");
    set_shadow(100, " 5");
    ed_->place(1, 23, 1, 1);
    press(sc::AltF9);
    EXPECT_EQ(taken_slots(), 0);
    EXPECT_EQ(dm::shm->cur_row, 23) << "a new line below the window: the cursor stays";
}

// The protected line itself is not changed, since the new line opens below it, so its control
// character does not block the key.
TEST_F(LineEditing, InsertLineWorksOnAProtectedLine) {
    start();
    ed_->set_line(1, "_keep");
    ed_->set_line(2, "*two");
    ed_->place(1, 1, 1, 1);
    press(sc::AltF9);
    EXPECT_EQ(ed_->line(3), pad("*two"));
    EXPECT_EQ(ed_->line(2), pad("*"));
}

TEST_F(LineEditing, DeleteLine) {
    start();
    ed_->set_line(5, "Lfive");
    set_shadow(5, " 1");
    ed_->set_line(6, "*six");
    set_shadow(6, " 22");
    ed_->set_line(100, "*last");
    ed_->place(1, 5, 1, 3);
    press(sc::AltF10);
    EXPECT_EQ(ed_->line(5), pad("*six"));
    EXPECT_EQ(shadow(5), pad(" 22"));
    EXPECT_EQ(ed_->line(99), pad("*last"));
    EXPECT_EQ(ed_->line(100), pad("*"));
    EXPECT_EQ(std::string(dm::edit.deleted_line), pad("Lfive"));
    EXPECT_EQ(taken_slots(), 1);
    EXPECT_EQ(dm::shm->cur_row, 5);
}

TEST_F(LineEditing, DeleteLineAtTheBottomRow) {
    start();
    ed_->set_line(23, "*gone");
    ed_->set_line(24, "*next");
    ed_->place(1, 23, 1, 1);
    press(sc::AltF10);
    EXPECT_EQ(ed_->line(23), pad("*next"));
}

// A line inserted after line L moves the marks when L <= block_line1; a
// line deleted at L when L < block_line1; neither moves a mark past the
// field's edge.
TEST_F(LineEditing, BlockMarksFollowInsertedAndDeletedLines) {
    struct Case {
        std::uint8_t key;
        std::uint16_t line, l1, l2, want1, want2;
    } cases[] = {
        {sc::AltF9, 5, 10, 12, 11, 13},  {sc::AltF9, 10, 10, 12, 11, 13},
        {sc::AltF9, 11, 10, 12, 10, 12}, {sc::AltF9, 50, 99, 100, 100, 100},
        {sc::AltF10, 3, 10, 12, 9, 11},  {sc::AltF10, 9, 10, 12, 9, 11},
        {sc::AltF10, 10, 10, 12, 10, 12},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key) << " on line " << c.line);
        dm::edit.block_state = 1;
        dm::shm->block_line1 = c.l1;
        dm::shm->block_line2 = c.l2;
        ed_->place(c.line > 20 ? c.line - 10 : 1, c.line > 20 ? 11 : c.line, 1, 1);
        press(c.key);
        EXPECT_EQ(dm::shm->block_line1, c.want1);
        EXPECT_EQ(dm::shm->block_line2, c.want2);
    }
}

// Three b's after column 36 fill 37 to 39 and leave column 40 blank. Four would still fit exactly,
// but the join is refused because it would use up the last column.
TEST_F(LineEditing, JoinNeedsAColumnToSpare) {
    struct Case { int next_len; bool joined; } cases[] = {{3, true}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_len);
        start(kNarrow);
        ed_->set_line(1, "*" + std::string(36, 'a'));
        ed_->set_line(2, "B" + std::string(c.next_len, 'b'));
        ed_->place(1, 1, 1, 37);
        press(sc::F6);
        if (c.joined) {
            EXPECT_EQ(ed_->line(1), pad("*" + std::string(36, 'a') + std::string(c.next_len, 'b')));
            EXPECT_EQ(ed_->line(2), pad("B")) << "the control character stays";
        } else {
            EXPECT_EQ(ed_->line(1), pad("*" + std::string(36, 'a')));
            EXPECT_EQ(ed_->line(2), pad("B" + std::string(c.next_len, 'b')));
        }
    }
}

// F6 splits when there is text from the cursor on and joins when there is none. A split needs a
// next line that is blank apart from its control character, which that line keeps, as the Q shows.
TEST_F(LineEditing, SplitMovesTheRestDown) {
    start();
    ed_->set_line(1, "*hello world");
    ed_->set_line(2, "Q");
    ed_->place(1, 1, 1, 7);
    press(sc::F6);
    EXPECT_EQ(ed_->line(1), pad("*hello"));
    EXPECT_EQ(ed_->line(2), pad("Qworld"));
    ed_->place(1, 1, 1, 1);
    press(sc::F6);
    EXPECT_EQ(ed_->line(1), pad("*hello")) << "the next line is not blank: nothing";
    ed_->place(1, 2, 1, 1);
    ed_->set_line(3, "*");
    press(sc::F6);
    EXPECT_EQ(ed_->line(2), pad("Q"));
    EXPECT_EQ(ed_->line(3), pad("*world"));
}

TEST_F(LineEditing, SplitAndJoinCarryTheShadows) {
    start();
    ed_->set_line(1, "*abcd");
    set_shadow(1, " 1234");
    ed_->place(1, 1, 1, 3);
    press(sc::F6);
    EXPECT_EQ(shadow(1), pad(" 12"));
    EXPECT_EQ(shadow(2), pad(" 34"));
    press(sc::F6);
    EXPECT_EQ(ed_->line(1), pad("*abcd"));
    EXPECT_EQ(shadow(1), pad(" 1234"));
    EXPECT_EQ(shadow(2), "") << "the emptied shadow line is given back";
    EXPECT_EQ(taken_slots(), 1);
}

// At column 0 the control character moves down as text, so the line arrives one column further
// right, with the X on column 1. A line of 40 f's plus its Y would need 41 text columns where the
// narrow field has 40.
TEST_F(LineEditing, SplitInTheControlColumn) {
    start(kNarrow);
    ed_->set_line(1, "Xtext");
    ed_->place(1, 1, 1, 0);
    press(sc::F6);
    EXPECT_EQ(ed_->line(1), pad(" "));
    EXPECT_EQ(ed_->line(2), pad("*Xtext"));
    // A character in the last column would have no place: refused.
    const std::string full = "Y" + std::string(40, 'f');
    ed_->set_line(1, full);
    ed_->set_line(2, "*");
    ed_->place(1, 1, 1, 0);
    press(sc::F6);
    EXPECT_EQ(ed_->bells(), 1);
    EXPECT_EQ(ed_->line(1), full);
    EXPECT_EQ(ed_->line(2), pad("*"));
}

TEST_F(LineEditing, JoinInTheControlColumn) {
    start();
    ed_->set_line(1, " ");
    ed_->set_line(2, "*Tjoined");
    ed_->place(1, 1, 1, 0);
    press(sc::F6);
    EXPECT_EQ(ed_->line(1), pad("Tjoined"));
    EXPECT_EQ(ed_->line(2), pad("*"));
}

TEST_F(LineEditing, EditingKeysLeaveAProtectedLineAlone) {
    start();
    // With insert_type 1 the Ins key would otherwise switch insert mode on, so the check for 0
    // further down shows that the key was refused on this line.
    dm::settings.insert_type = 1;
    const std::string text = "_protected text";
    ed_->set_line(1, text);
    ed_->place(1, 1, 1, 3);
    for (std::uint8_t scan : {sc::Del, sc::CtrlEnd, sc::F6, sc::AltF10, sc::Ins}) press(scan);
    ed_->key(8);
    run();
    EXPECT_EQ(ed_->line(1), pad(text));
    EXPECT_EQ(dm::screen.insert_mode, 0);
    EXPECT_EQ(dm::shm->cur_col, 3);
}

// Three presses of F5 select shadow '3'. While it is active, x replaces the a and is coloured, but
// the blank only colours column 2 and leaves the b in place. Once RETURN has ended it, blanks
// overwrite text and shadow alike, and the emptied slot is released.
TEST_F(LineEditing, TypingShadowColoursAndABlankRecolours) {
    start();
    ed_->set_line(1, "*abc");
    ed_->place(1, 1, 1, 1);
    ed_->ext(sc::F5);
    ed_->ext(sc::F5);
    ed_->ext(sc::F5);
    run("x ");
    EXPECT_EQ(ed_->line(1), pad("*xbc"));
    EXPECT_EQ(shadow(1), pad(" 33"));
    EXPECT_EQ(ed_->attr(2, 9), dm::shm->attr_table['3']);
    ed_->key(13);  // RETURN ends the typing shadow
    run();
    ed_->place(1, 1, 1, 1);
    run("  ");
    EXPECT_EQ(shadow(1), "");
    EXPECT_EQ(ed_->line(1), pad("*  c"));
}

// There is no check in the loop because run already compares the screen with a redraw. One typed
// character may change how the whole line is shown here: replacing the x with a dot, for instance,
// makes 100 dots in a row, so echoing a single cell might not be enough.
TEST_F(LineEditing, EchoOnSpecialLinesMatchesTheRedraw) {
    struct Case { const char* name; std::string line; std::string shadow; std::string typed; } cases[] = {
        {"hidden line", "?secret", "", "x"},
        {"dotted line becomes text", "*" + std::string(100, '.'), "", "x"},
        {"text becomes a dotted line", "*x" + std::string(99, '.'), "", "."},
        {"whole-line shadow", "*abc", "4", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ed_->set_line(1, c.line);
        if (!c.shadow.empty()) set_shadow(1, c.shadow);
        ed_->place(1, 1, 1, 1);
        run(c.typed);
    }
}

}  // namespace
