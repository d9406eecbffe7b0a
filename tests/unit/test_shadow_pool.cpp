// The pool of special display lines and shadow-line editing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/base/edit_field.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/spy_console.h"
#include "support/screen_cells.h"

namespace {

using dmtest::pad;
using dmtest::shadow;

namespace sc = platform::scan;



// shadow_index holds a line number in the field, where the slots follow the ed2 text lines, so
// subtracting ed2 gives the slot: with ed2 at 100, an entry of 103 is slot 3. An entry of 0 means
// the line has no shadow and must not be subtracted from.
std::uint16_t slot_of(std::uint16_t n) { return dm::shadow_index[n] ? dm::shadow_index[n] - dm::shm->ed2 : 0; }

// Reads the slots themselves, not shadow_index: a nonzero control byte marks a slot as taken. So
// it also counts a slot that no line names.
int taken_slots() {
    int n = 0;
    for (std::uint16_t s = 1; s <= dm::shm->shadow_max; ++s) n += dm::line_ptr(dm::shm->ed2 + s)[0] != 0;
    return n;
}

// Text lines come first and the slots after them, ed1 bytes each. With 41, 40 and 6 that is 46 *
// 41 = 1886 bytes, of which the first 1640 are text.
std::string field_bytes() {
    return std::string(reinterpret_cast<const char*>(dm::field), (dm::shm->ed2 + dm::shm->ed3) * dm::shm->ed1);
}

// Types a character with typing shadow s on line n.
void type_shadowed(dmtest::HeadlessEditor& ed, std::uint16_t n, int s, char ch) {
    ed.place(1, n, 1, 1);
    dm::edit.typing_shadow = static_cast<std::int16_t>(s);
    ed.key(static_cast<std::uint8_t>(ch));
    ed.run_keys();
}

TEST(ShadowPool, SlotsAreTakenLowestFirstUntilThePoolIsEmpty) {
    dmtest::HeadlessEditor ed;  // 20 slots
    for (std::uint16_t n = 1; n <= 20; ++n) {
        type_shadowed(ed, n, 3, 'x');
        ASSERT_EQ(slot_of(n), n);
    }
    ed.place(1, 21, 1, 1);
    // The typing shadow is still 3 from the loop, so this character asks for a 21st slot.
    ed.key('y');
    // Must be queued before run_keys, because the pool's message waits for a key while 'y' is
    // being handled.
    ed.key('k');  // answers "Press any key!"
    ed.run_keys();
    EXPECT_FALSE(platform::Keyboard::instance().key_waiting()) << "the pool waited for a key";
    EXPECT_EQ(ed.line(21)[1], 'y') << "the character is typed all the same";
    EXPECT_EQ(dm::shadow_index[21], 0);
    EXPECT_EQ(ed.bells(), 1);
    EXPECT_EQ(dm::count_shadow_lines(), 20);
    EXPECT_EQ(ed.diff_with_redraw(), "") << "the pool redraws after its message";
}

// Catches the screen each time the editor shows it to wait for a key.
class ScreenSpy final : public dmtest::SpyConsole {
public:
    explicit ScreenSpy(dmtest::HeadlessEditor& ed) : ed_(ed) {}
    // Each flush replaces the text, so only the last screen shown is kept. The newline after each
    // row keeps a search from matching across two rows.
    void flush() override {
        shown_.clear();
        for (int r = 1; r <= dmtest::screen().rows; ++r) shown_ += ed_.row(r) + "\n";
    }
    const std::string& shown() const { return shown_; }

private:
    dmtest::HeadlessEditor& ed_;
    std::string shown_;
};

TEST(ShadowPool, TheMessageNamesTheUsableSlots) {
    struct Case { dmtest::Shape shape; const char* max; } cases[] = {
        {{101, 100, 20, 23, 72}, "Max=20 (Use REDIM, please!)"},
        {{41, 12, 3, 10, 72}, "Max=3 (Use REDIM, please!)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        dmtest::HeadlessEditor ed(c.shape);
        // Returns 1 when a slot was taken; -1, as below, means that none was left.
        for (std::uint16_t n = 1; n <= dm::shm->shadow_max; ++n) ASSERT_EQ(dm::attach_shadow_line(n), 1);
        ScreenSpy spy(ed);
        ed.key('k');
        // One line past the filled ones, 21 or 4 here, is still a text line, so only the lack of a
        // slot can refuse it.
        EXPECT_EQ(dm::attach_shadow_line(dm::shm->shadow_max + 1), -1);
        EXPECT_NE(spy.shown().find("Not space anymore for special display lines!"), std::string::npos);
        EXPECT_NE(spy.shown().find(c.max), std::string::npos);
        EXPECT_EQ(spy.bell_count(), 1);
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

// shadow_max is limited by the text lines: 50 slots for 30 lines give 30, since a line has one
// shadow at most.
TEST(ShadowPool, MoreSlotsThanLines) {
    dmtest::HeadlessEditor ed({101, 30, 50, 23, 72});
    EXPECT_EQ(dm::shm->shadow_max, 30);
    for (std::uint16_t n = 1; n <= 30; ++n) ASSERT_EQ(dm::attach_shadow_line(n), 1);
    EXPECT_EQ(dm::line_ptr(30 + 31)[0], 0) << "slots beyond shadow_max are never handed out";
    EXPECT_EQ(dm::count_shadow_lines(), 30);
}

TEST(ShadowPool, ABlankedShadowLineIsGivenBackAndReused) {
    dmtest::HeadlessEditor ed;
    type_shadowed(ed, 1, 2, 'a');
    type_shadowed(ed, 2, 5, 'b');
    EXPECT_EQ(slot_of(1), 1);
    EXPECT_EQ(slot_of(2), 2);
    type_shadowed(ed, 1, 0, ' ');  // a blank without typing shadow over the only attribute
    EXPECT_EQ(slot_of(1), 0);
    EXPECT_EQ(dm::line_ptr(100 + 1)[0], 0) << "slot 1 is free again";
    type_shadowed(ed, 3, 1, 'c');
    EXPECT_EQ(slot_of(3), 1) << "the lowest free slot is taken";
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST(ShadowPool, AWholeLineShadowStaysTaken) {
    dmtest::HeadlessEditor ed;
    ed.place(1, 4, 1, 0);
    dm::edit.typing_shadow = 4;
    ed.key('*');  // in the control column: the slot's control byte colours the line
    ed.run_keys();
    ASSERT_EQ(slot_of(4), 1);
    EXPECT_EQ(shadow(4), pad("4"));
    // The rest of the slot is blank, but its control byte '4' is a colour, so the slot does not
    // count as blank. A slot with only character colours has a space there, as in " 111".
    dm::release_blank_shadow_line(4);
    EXPECT_EQ(slot_of(4), 1);
    EXPECT_EQ(ed.attr(5, 9), dm::shm->attr_table['4']);
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

class ShadowEdit : public ::testing::Test {
protected:
    ShadowEdit() : ed_({41, 40, 6, 10, 72}) {}
    dmtest::HeadlessEditor ed_;
};

TEST_F(ShadowEdit, NotOnTheLastLineNorOnTheBottomRow) {
    ed_.place(31, 10, 1, 1);  // line 40, the last
    dm::shadow_edit();
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    ed_.place(1, 10, 1, 1);  // bottom row
    dm::shadow_edit();
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(taken_slots(), 0);
}

TEST_F(ShadowEdit, OnAndOffWithoutTypingLeavesTheField) {
    ed_.set_line(3, "*text");
    ed_.set_line(4, "*below");
    ed_.place(1, 3, 1, 1);
    const std::string before = field_bytes();
    dm::shadow_edit();
    EXPECT_EQ(dm::edit.shadow_edit_line, 4);
    EXPECT_EQ(ed_.line(4), pad(" ")) << "the empty shadow line shown as text";
    EXPECT_EQ(ed_.row(5).substr(0, 7), "Shadow:");
    EXPECT_EQ(ed_.diff_with_redraw(), "");
    dm::shadow_edit();
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(ed_.line(4), pad("*below"));
    EXPECT_EQ(taken_slots(), 0) << "the slot attached only for the editing is given back";
    EXPECT_EQ(std::string(dm::edit.deleted_line), pad("*below"));
    EXPECT_EQ(ed_.diff_with_redraw(), "");
    // Only the control bytes of the slots may differ (0 both times).
    EXPECT_EQ(field_bytes().substr(0, 40 * 41), before.substr(0, 40 * 41));
}

TEST_F(ShadowEdit, EditingTheShownLineSetsTheAttributes) {
    ed_.set_line(3, "*colour me");
    ed_.set_line(4, "*below");
    ed_.place(1, 3, 1, 1);
    // Set beforehand so that the mode has a value to clear; otherwise the digits typed below would
    // take colours of their own.
    dm::edit.typing_shadow = 6;
    dm::shadow_edit();
    EXPECT_EQ(dm::edit.typing_shadow, 0) << "no shadows while typing the shadow text";
    ed_.place(1, 4, 1, 1);
    ed_.text("111");
    ed_.run_keys();
    EXPECT_EQ(ed_.diff_with_redraw(), "");
    dm::shadow_edit();
    EXPECT_EQ(shadow(3), pad(" 111"));
    EXPECT_EQ(ed_.line(4), pad("*below"));
    EXPECT_EQ(ed_.attr(4, 9), dm::shm->attr_table['1']);
    EXPECT_EQ(ed_.diff_with_redraw(), "");
}

TEST_F(ShadowEdit, TheLineBelowKeepsItsOwnShadow) {
    ed_.set_line(3, "*up");
    ed_.set_line(4, "*down");
    type_shadowed(ed_, 4, 2, 'd');
    const std::uint16_t own = dm::shadow_index[4];
    ed_.place(1, 3, 1, 1);
    dm::shadow_edit();
    EXPECT_EQ(dm::shadow_index[4], 0);
    // Typing with a typing shadow on the shown line takes a slot for it; it
    // must not stay taken when the mode ends.
    ed_.place(1, 4, 1, 3);
    dm::edit.typing_shadow = 5;
    ed_.key('5');
    ed_.run_keys();
    dm::shadow_edit();
    EXPECT_EQ(dm::shadow_index[4], own);
    EXPECT_EQ(shadow(4), pad(" 2"));
    EXPECT_EQ(taken_slots(), 2) << "line 3's new shadow and line 4's own";
}

TEST_F(ShadowEdit, DeleteLineOnlyEndsTheMode) {
    ed_.set_line(3, "*keep");
    ed_.set_line(4, "*me too");
    ed_.place(1, 3, 1, 1);
    dm::shadow_edit();
    ed_.ext(sc::AltF10);
    ed_.run_keys();
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(ed_.line(3), pad("*keep"));
    EXPECT_EQ(ed_.line(4), pad("*me too"));
    EXPECT_EQ(ed_.diff_with_redraw(), "");
}

TEST_F(ShadowEdit, InsertLineEndsTheModeFirst) {
    ed_.set_line(3, "*keep");
    ed_.set_line(4, "*me too");
    ed_.place(1, 3, 1, 1);
    dm::shadow_edit();
    ed_.ext(sc::AltF9);
    ed_.run_keys();
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(ed_.line(4), pad("*"));
    EXPECT_EQ(ed_.line(5), pad("*me too"));
    EXPECT_EQ(taken_slots(), 0);
    EXPECT_EQ(ed_.diff_with_redraw(), "");
}

TEST_F(ShadowEdit, AFullPoolKeepsTheModeOff) {
    for (std::uint16_t n = 10; n < 16; ++n) ASSERT_EQ(dm::attach_shadow_line(n), 1);
    ed_.place(1, 3, 1, 1);
    ed_.key('k');
    dm::shadow_edit();
    EXPECT_EQ(dm::edit.shadow_edit_line, 0);
    EXPECT_EQ(dm::shadow_index[4], 0);
    EXPECT_EQ(ed_.line(4), pad("*"));
}

}  // namespace
