// Pasted text (the terminal's bracketed paste) on the headless editor: new
// lines below the cursor's line, nothing overwritten, nothing activated,
// and a paste that does not fit refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/paste.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/spy_console.h"
#include "support/screen_cells.h"

namespace {

using dmtest::trimmed;

// Every screen the editor shows when it waits for a key, one after the other.
class Screens final : public dmtest::SpyConsole {
public:
    explicit Screens(dmtest::HeadlessEditor& ed) : ed_(ed) {}
    void flush() override {
        for (int r = 1; r <= dmtest::screen().rows; ++r) shown_ += ed_.row(r) + "\n";
    }
    bool showed(const std::string& text) const { return shown_.find(text) != std::string::npos; }

private:
    dmtest::HeadlessEditor& ed_;
    std::string shown_;
};

class Paste : public testing::Test {
protected:
    // 40 text columns, 30 lines, a window of 10 lines.
    dmtest::HeadlessEditor ed{{41, 30, 6, 10, 72}};

    std::string text(std::uint16_t n) const { return trimmed(ed.line(n)); }
    void fill(std::uint16_t from, std::uint16_t to) {
        for (std::uint16_t j = from; j <= to; ++j) ed.set_line(j, "*old " + std::to_string(j));
    }
    static void paste(const std::string& t) {
        platform::Paste p;
        p.text = t;
        dm::paste_into_field(p);
    }
};

// The lines go in after the cursor's line and push the lines below down
// with their shadow lines; an Esc or a CR in the paste is text (the GOTO is
// not run), and the cursor ends on the last pasted line, in its column.
TEST_F(Paste, LinesGoInBelowTheCursorNothingOverwrittenNothingRun) {
    fill(1, 6);
    ASSERT_EQ(dm::attach_shadow_line(4), 1);
    dm::line_ptr(dm::shadow_index[4])[2] = '3';
    const std::string shadow4 = dmtest::shadow(4);
    ed.place(1, 2, 1, 5);
    Screens screens(ed);
    ed.paste("one\rtwo\x1b[A\r\nGOTO 20\x1b\r");
    ed.key('Z');
    ed.run_keys();
    EXPECT_EQ(text(1), "*old 1");
    EXPECT_EQ(text(2), "*old 2");
    EXPECT_EQ(text(3), "*one");
    EXPECT_EQ(text(4), "*two\x1b[A");
    EXPECT_EQ(text(5), "*GOTOZ20\x1b") << "the cursor stood on the last pasted line, its column kept";
    EXPECT_EQ(text(6), "*old 3");
    EXPECT_EQ(text(7), "*old 4");
    EXPECT_EQ(dmtest::shadow(7), shadow4) << "the shadow line moved with its line";
    EXPECT_EQ(text(9), "*old 6");
    EXPECT_EQ(dm::shm->first_line, 1) << "nothing was activated";
    EXPECT_EQ(dm::shm->cur_row, 5);
    EXPECT_TRUE(screens.showed("3 lines pasted, 2 control characters")) << "the notice";
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

// On the window's last row the window follows the cursor to the last
// pasted line, as the cursor keys move it.
TEST_F(Paste, TheWindowShowsTheLastPastedLine) {
    fill(1, 14);
    ed.place(3, 10, 1, 1);  // line 12
    paste("a\rb\rc");
    EXPECT_EQ(text(13), "*a");
    EXPECT_EQ(text(15), "*c");
    EXPECT_EQ(text(16), "*old 13");
    EXPECT_EQ(dm::shm->first_line, 6);
    EXPECT_EQ(dm::shm->cur_row, 10);
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST_F(Paste, TheNoticeSaysWhatCouldNotBeTakenAsItWas) {
    struct Case {
        std::string text;
        const char* lines[3];
        const char* notice;
    } cases[] = {
        {"plain", {"*plain"}, "1 line pasted"},
        {"x\r\r", {"*x", "*"}, "2 lines pasted"},
        {"a\xe2\x82\xac" "b\r\xf0\x9f\x98\x80", {"*a?b", "*?"},
         "2 lines pasted, 2 characters could not be stored"},
        {"0123456789012345678901234567890123456789ABC\r0123456789012345678901234567890123456789   ",
         {"*0123456789012345678901234567890123456789", "*0123456789012345678901234567890123456789"},
         "2 lines pasted, 1 cut at 40 columns"},
        {"x\xe2\x82\xac" + std::string(45, 'y'), {"*x?yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"},
         "1 line pasted, 1 cut at 40 columns, 1 character could not be stored"},
        {"\ta\tb", {"*        a       b"}, "1 line pasted, 2 tabs as blanks"},
        {"\xc3\xa4\xe2\x95\x90", {"*\x84\xcd"}, "1 line pasted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (std::uint16_t j = 1; j <= 30; ++j) ed.set_line(j, "*");
        ed.set_line(1, "*first");
        ed.place(1, 1, 1, 1);
        paste(c.text);
        EXPECT_EQ(text(1), "*first");
        int n = 0;
        for (; n < 3 && c.lines[n]; ++n) EXPECT_EQ(text(static_cast<std::uint16_t>(2 + n)), c.lines[n]);
        EXPECT_EQ(dmtest::notice(), c.notice);
    }
}

// A paste that does not fit goes in not at all: a line that holds text, a
// control character or a shadow line is never pushed off the end.
TEST(PasteRefused, APasteThatDoesNotFitIsRefusedWhole) {
    struct Case {
        const char* what;
        void (*mark_line_28)();
    } cases[] = {
        {"text", [] { dm::line_ptr(28)[1] = 'x'; }},
        {"a label", [] { dm::line_ptr(28)[0] = 'A'; }},
        {"a shadow line", [] { dm::attach_shadow_line(28); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dmtest::HeadlessEditor fresh{{41, 30, 6, 10, 72}};
        for (std::uint16_t j = 1; j <= 25; ++j) fresh.set_line(j, "*old " + std::to_string(j));
        c.mark_line_28();
        fresh.place(16, 10, 1, 1);  // line 25: lines 29 and 30 may go
        const std::string before = dmtest::field_bytes();
        Screens screens(fresh);
        fresh.key('k');  // answers "Press any key!"
        platform::Paste three;
        three.text = "1\r2\r3";
        dm::paste_into_field(three);
        EXPECT_EQ(dmtest::field_bytes(), before);
        EXPECT_TRUE(screens.showed("Not room for 3 lines! (Use REDIM, please!)"));
        EXPECT_FALSE(platform::Keyboard::instance().key_waiting()) << "the message waited for a key";
        EXPECT_EQ(fresh.bells(), 1);
        EXPECT_EQ(fresh.diff_with_redraw(), "");
        platform::Paste two;
        two.text = "1\r2";
        dm::paste_into_field(two);  // what fits goes in
        EXPECT_EQ(trimmed(fresh.line(27)), "*2");
        EXPECT_EQ(dmtest::notice(), "2 lines pasted");
    }
}

// A demac keeps keys; played back, a paste would be typed over the lines
// below. While one is recorded a paste is refused, and so is one that the
// keyboard could not keep whole.
TEST_F(Paste, NoPasteWhileADemacIsRecordedNorAPasteCutShort) {
    fill(1, 3);
    ed.place(1, 1, 1, 1);
    const std::string before = dmtest::field_bytes();
    Screens screens(ed);
    dm::shm->demac_mode = 1;
    ed.key('k');
    paste("a\rb");
    dm::shm->demac_mode = 0;
    EXPECT_EQ(dmtest::field_bytes(), before);
    EXPECT_TRUE(screens.showed("A paste cannot be recorded in a demac"));
    // So is a paste larger than the keyboard keeps (what it kept may fit).
    platform::Paste huge;
    huge.text = "a\rb";
    huge.lost = 1;
    ed.key('k');
    dm::paste_into_field(huge);
    EXPECT_EQ(dmtest::field_bytes(), before);
    EXPECT_TRUE(screens.showed("The paste is too large for any field"));
}

// Where the editor waits for anything but the main loop's key (here the
// question of Alt-F7), a paste types its first line: its CR does not
// answer, the rest is refused with the bell.
TEST_F(Paste, APromptGetsThePastesFirstLineTyped) {
    ed.set_line(1, "*");
    ed.place(1, 1, 1, 1);
    ed.ext(110);  // Alt-F7: "Enter key code: "
    ed.paste("6\x1b" "5\r66");
    ed.key(13);
    ed.run_keys();
    EXPECT_EQ(text(1), "*A");
    EXPECT_EQ(ed.bells(), 1);
}

}  // namespace
