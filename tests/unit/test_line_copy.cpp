// Line references, the two prompts, line copy (Alt-F3) and the key-code
// entry (Alt-F7).
#include <gtest/gtest.h>

// GCC 12 at -O2 warns about "literal" + std::string(...) inside libstdc++
// (a false -Wrestrict); the tests build their lines that way.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <cstring>
#include <string>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/edit/line_refs.h"
#include "editor/edit/prompts.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"

namespace {

using dmtest::pad;

namespace sc = platform::scan;


struct RefCase {
    const char* text;
    int lower_bound;
    bool report;
    std::uint16_t expect;
    bool message;  // "Line '...' not found!" shown
};

// A field with labels: 'A' on lines 5 and 12, '0' on line 7, 'a' on line 9,
// text on lines 3 and 40; the cursor on line 20.
void labelled_field(dmtest::HeadlessEditor& ed) {
    ed.set_line(3, "*text");
    ed.set_line(5, "A");
    ed.set_line(7, "0");
    ed.set_line(9, "a");
    ed.set_line(12, "A");
    ed.set_line(40, "*more text");
    ed.place(1, 20, 1, 1);
}

TEST(LineRefs, Table) {
    const RefCase cases[] = {
        {"25", 1, true, 25, false},
        {"100", 1, true, 100, false},
        {"150", 1, false, 0, true},  // out of range: reported even without the flag
        {"", 1, false, 0, true},     // an empty text is the number 0
        {"24", 30, false, 0, true},
        {"0", 1, true, 7, false},    // not a number: the label '0'
        {"07", 1, true, 7, false},   // the label '0': an offset needs two characters after it
        {"END", 1, true, 40, false},
        {"end-1", 1, true, 39, false},
        {"End+2", 1, true, 42, false},
        {"END+", 1, true, 40, false},  // too short for an offset
        {"CUR", 50, true, 0, true},    // never a line below the bound
        {"CUR", 20, true, 20, false},
        {"END", 41, true, 0, true},
        {"cur+1", 1, true, 21, false},
        {"CUR12", 1, true, 32, false},
        {"CUR-30", 1, false, 0, false},
        {"CUR-30", 1, true, 0, true},
        {"A", 1, true, 5, false},
        {"A+3", 1, true, 8, false},
        {"A+", 1, true, 5, false},
        {"A-2", 10, true, 10, false},  // the search starts at line 12
        {"A-2", 4, true, 10, false},   // ... and from bound 4 at line 6
        {"A+3", 7, true, 8, false},    // the search starts at line 4
        {"A5", 10, true, 12, false},   // too short for an offset: the search starts at the bound
        {"A5", 13, false, 0, false},
        {"A-99999999999999999999", 1, false, 0, false},
        {"A", 6, true, 12, false},
        {"A", 13, false, 0, false},
        {"a", 1, true, 9, false},      // labels keep their case
        {"Q", 1, true, 0, true},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' from " + std::to_string(c.lower_bound));
        dmtest::HeadlessEditor ed;
        labelled_field(ed);
        ed.key('x');  // the answer to "Press any key!"
        EXPECT_EQ(dm::line_ref(c.text, c.lower_bound, c.report), c.expect);
        EXPECT_EQ(ed.screen_shows("Line '" + std::string(c.text) + "' not found!"), c.message);
        EXPECT_EQ(platform::Keyboard::instance().key_waiting(), !c.message) << "one key read per message";
    }
}

TEST(LineRefs, EndOnABlankField) {
    dmtest::HeadlessEditor ed;
    EXPECT_EQ(dm::last_text_line(), 0);
    EXPECT_EQ(dm::line_ref("END", 1, true), 0);
    EXPECT_FALSE(ed.screen_shows("not found"));
    EXPECT_EQ(dm::line_ref("END+1", 1, true), 1);
    ed.set_line(100, "*" + std::string(99, ' ') + "z");
    EXPECT_EQ(dm::last_text_line(), 100);
    ed.set_line(100, "X");  // control characters do not count as text
    EXPECT_EQ(dm::last_text_line(), 0);
}

TEST(LineRefs, IsLineNumber) {
    EXPECT_TRUE(dm::is_line_number(""));
    EXPECT_TRUE(dm::is_line_number("123"));
    EXPECT_FALSE(dm::is_line_number("0"));
    EXPECT_FALSE(dm::is_line_number("012"));
    EXPECT_FALSE(dm::is_line_number("12a"));
    EXPECT_FALSE(dm::is_line_number("+1"));
}

TEST(Prompts, PromptFieldEditsAFixedField) {
    struct Case { const char* name; std::vector<platform::PcKey> keys; const char* initial; std::string answer; } cases[] = {
        {"typing", {{'a', 0}, {'b', 0}, {13, 0}}, "", "ab"},
        {"typing past the end overwrites the last position", {{'a', 0}, {'b', 0}, {'c', 0}, {'d', 0}, {13, 0}}, "", "abd"},
        {"left at position 1 does nothing", {{0, sc::Left}, {'x', 0}, {13, 0}}, "", "x"},
        {"backspace blanks the position before", {{'a', 0}, {'b', 0}, {8, 0}, {'c', 0}, {13, 0}}, "", "ac"},
        {"esc and other keys are characters", {{27, 0}, {0, sc::F1}, {13, 0}}, "", "\x80\x90"},
        // Undo and redo are the main loop's: a prompt gets the system's keys.
        {"ctrl-z, alt-backspace and ctrl-y", {{26, 0}, {0, 14}, {25, 0}, {13, 0}}, "", "\x1a \x19"},
        {"the answer is the initial contents", {{'z', 0}, {13, 0}}, "abc", "zbc"},
        {"trailing blanks are removed", {{'a', 0}, {' ', 0}, {13, 0}}, "", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dmtest::HeadlessEditor ed;
        for (auto k : c.keys) k.ch ? ed.key(k.ch) : ed.ext(k.scan);
        dm::place_cursor(dm::shm->er3 + 1, 1);
        char answer[8];
        std::strcpy(answer, c.initial);
        dm::prompt_field("Q? ", answer, 3);
        EXPECT_EQ(std::string(answer), c.answer);
        EXPECT_EQ(dm::shm->msg_shadow, '5');
    }
}

TEST(Prompts, PromptLineReadsTheKeyboard) {
    struct Case { const char* name; std::string typed; int n; std::string answer; int bells; } cases[] = {
        {"a line", "hi there\r", 20, "hi there", 0},
        {"the length limit", "hello\r", 4, "hel", 2},
        {"backspace", "ab\bc\r", 10, "ac", 0},
        {"esc empties the line", "ab\x1b" "cd\r", 10, "cd", 0},
        {"control characters are refused", "a\x01" "b\r", 10, "ab", 1},
        {"national characters", "\x84\r", 10, "\x84", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dmtest::HeadlessEditor ed;
        ed.text(c.typed);
        dm::place_cursor(dm::shm->er3 + 1, 1);
        char answer[32] = "junk";
        dm::prompt_line("Name: ", answer, c.n);
        EXPECT_EQ(std::string(answer), c.answer);
        EXPECT_EQ(ed.bells(), c.bells);
        EXPECT_TRUE(ed.screen_shows("Name: " + c.answer));
    }
}

class LineCopy : public ::testing::Test {
protected:
    LineCopy() : ed_(dmtest::Shape{41, 50, 10, 23, 72}) {}
    // Alt-F3 with the answer typed and RETURN, then any extra keys.
    void copy(const std::string& answer, const std::string& extra = "") {
        ed_.ext(sc::AltF3);
        ed_.text(answer);
        ed_.key(13);
        ed_.text(extra);
        ed_.run_keys();
        EXPECT_EQ(ed_.diff_with_redraw(), "");
        EXPECT_FALSE(ed_.screen_shows("Line to be copied")) << "the prompt is wiped";
    }
    std::string shadow(std::uint16_t n) {
        if (!dm::shadow_index[n]) return "";
        return std::string(reinterpret_cast<const char*>(dm::shadow_of(n)), dm::shm->ed1);
    }
    dmtest::HeadlessEditor ed_;
};

TEST_F(LineCopy, CopiesAtTheCursorKeepingTheRest) {
    ed_.set_line(2, "*abc  ");
    ed_.set_line(10, "*0123456789");
    ed_.place(1, 10, 1, 4);
    copy("2");
    EXPECT_EQ(ed_.line(10), pad("*012abc6789"));
    EXPECT_EQ(dm::shm->cur_col, 4) << "the cursor stays";
}

TEST_F(LineCopy, LongTextIsShortenedToTheRoom) {
    ed_.set_line(2, "*" + std::string(40, 'L'));
    ed_.set_line(5, "*" + std::string(40, 's'));
    ed_.place(1, 5, 1, 36);
    copy("2");
    EXPECT_EQ(ed_.line(5), "*" + std::string(35, 's') + std::string(5, 'L'));
}

TEST_F(LineCopy, EmptyAnswerRepeatsTheLine) {
    ed_.set_line(3, "* ab");
    ed_.place(1, 3, 1, 20);
    copy("");
    std::string want = "*";
    while (want.size() < 41) want += " ab";
    EXPECT_EQ(ed_.line(3), want.substr(0, 41));
    ed_.place(1, 4, 1, 1);
    copy("");
    EXPECT_EQ(ed_.line(4), pad("*")) << "a blank line stays blank";
}

TEST_F(LineCopy, ByLabelAndRelativeReferences) {
    ed_.set_line(7, "Kkey line");
    ed_.set_line(8, "*next");
    ed_.place(1, 1, 1, 1);
    copy("K");
    EXPECT_EQ(ed_.line(1), pad("*key line"));
    ed_.place(1, 2, 1, 1);
    copy("K+1");
    EXPECT_EQ(ed_.line(2), pad("*next"));
    ed_.place(1, 3, 1, 1);
    copy("cur-2");
    EXPECT_EQ(ed_.line(3), pad("*key line"));
    ed_.place(1, 20, 1, 1);
    copy("END");
    EXPECT_EQ(ed_.line(20), pad("*next"));
}

TEST_F(LineCopy, IntoTheControlColumn) {
    ed_.set_line(2, "*Xrest");
    ed_.place(1, 4, 1, 0);
    copy("2");
    EXPECT_EQ(ed_.line(4), pad("Xrest"));
}

TEST_F(LineCopy, UnknownReferenceChangesNothing) {
    ed_.set_line(3, "*keep");
    ed_.place(1, 3, 1, 2);
    const std::string before(reinterpret_cast<char*>(dm::field), 60 * 41);
    copy("99", "k");  // "k" answers "Press any key!"
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::field), 60 * 41), before);
    EXPECT_FALSE(platform::Keyboard::instance().key_waiting());
}

TEST_F(LineCopy, ShadowsTravelWithTheText) {
    ed_.set_line(2, "*ab");
    ed_.set_line(4, "*xyz");
    ed_.place(1, 2, 1, 1);
    ed_.ext(sc::F5);
    ed_.ext(sc::F5);
    ed_.text("ab");  // line 2 gets shadow '2' on columns 1 and 2
    ed_.key(13);
    ed_.run_keys();
    ed_.place(1, 4, 1, 2);
    copy("2");
    EXPECT_EQ(ed_.line(4), pad("*xab"));
    EXPECT_EQ(shadow(4), pad("  22"));
    ed_.place(1, 6, 1, 1);
    copy("4");  // the source's blank shadow columns go along; the line gets one
    EXPECT_EQ(shadow(6), pad("  22"));
    ed_.place(1, 8, 1, 1);
    copy("1");  // neither has a shadow line: none is taken
    EXPECT_EQ(shadow(8), "");
}

// A source without a shadow line over a target that has one: the source's
// borrowed shadow line goes back, the target keeps its own only while some
// of it is coloured, and no blank shadow line stays taken.
TEST_F(LineCopy, APlainLineOverAColouredOne) {
    struct Case {
        std::uint16_t from, to;  // the target's coloured columns
        const char* target_shadow;
        int slots_after;         // slots taken, one before the copy
    } cases[] = {
        {8, 9, "        33", 1},  // outside the copied columns: kept
        {1, 3, "", 0},            // all under the copied text: given back
        {5, 6, "      3", 1},     // one column past the copied text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        for (std::uint16_t n = 1; n <= 50; ++n) {
            if (dm::shadow_index[n]) dm::line_ptr(dm::shadow_index[n])[0] = 0;
            dm::shadow_index[n] = 0;
        }
        ed_.set_line(2, "*plain");
        ed_.set_line(5, "*coloured");
        ASSERT_EQ(dm::attach_shadow_line(5), 1);
        for (std::uint16_t k = c.from; k <= c.to; ++k) dm::shadow_of(5)[k] = '3';
        ed_.place(1, 5, 1, 1);
        copy("2");
        EXPECT_EQ(ed_.line(5), pad("*plainred"));
        EXPECT_EQ(dm::shadow_index[2], 0) << "the source has no shadow line again";
        std::string sh = shadow(5);
        sh = sh.substr(0, sh.find_last_not_of(' ') + 1);
        EXPECT_EQ(sh, c.target_shadow);
        EXPECT_EQ(dm::shadow_index[5] != 0, c.slots_after == 1);
        int taken = 0;
        for (std::uint16_t k = 1; k <= dm::shm->shadow_max; ++k) {
            const std::uint8_t* slot = dm::line_ptr(dm::shm->ed2 + k);
            if (slot[0] == 0) continue;
            ++taken;
            EXPECT_NE(std::string(reinterpret_cast<const char*>(slot), dm::shm->ed1), std::string(dm::shm->ed1, ' '))
                << "slot " << k << " is blank";
        }
        EXPECT_EQ(taken, c.slots_after);
        EXPECT_EQ(dm::count_shadow_lines(), c.slots_after);
    }
}

TEST_F(LineCopy, RefusedOnAProtectedLine) {
    ed_.set_line(2, "*abc");
    ed_.set_line(3, "_");
    ed_.place(1, 3, 1, 1);
    ed_.ext(sc::AltF3);
    ed_.run_keys();
    EXPECT_FALSE(ed_.screen_shows("Line to be copied"));
    EXPECT_EQ(ed_.line(3), pad("_"));
}

TEST(EnterKeyCode, AsksOnceThenRepeats) {
    dmtest::HeadlessEditor ed;
    ed.place(1, 1, 1, 1);
    ed.ext(sc::AltF7);
    ed.text("65");
    ed.key(13);
    ed.ext(sc::AltF7);
    ed.run_keys();
    EXPECT_EQ(ed.line(1).substr(0, 3), "*AA");
    EXPECT_EQ(ed.diff_with_redraw(), "");
    // An empty answer takes the character under the cursor.
    dm::keys.entered_code = 0;
    ed.set_line(2, "*q");
    ed.place(1, 2, 1, 1);
    ed.ext(sc::AltF7);
    ed.key(13);
    ed.run_keys();
    EXPECT_EQ(ed.line(2).substr(0, 3), "*q ") << "q typed over itself";
    EXPECT_EQ(dm::shm->cur_col, 2);
}

}  // namespace
