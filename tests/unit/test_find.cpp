// The search module CFIND, started for real from the headless editor: Alt-F5
// and its question, the window it moves, FIND and REPLACE on a line, the
// autosave that REPLACE writes first and the LOAD that brings it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

#include "editor/activate/edit_file.h"
#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/app/startup.h"
#include "editor/base/params.h"
#include "editor/demac/levels.h"
#include "editor/edit/shadow_pool.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kAltF5 = 108;

struct Window {
    std::uint16_t first_line, cur_row, first_col, cur_col;
    bool operator==(const Window&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Window& w) {
    return os << "{" << w.first_line << "," << w.cur_row << "," << w.first_col << "," << w.cur_col << "}";
}

Window window() {
    const auto& r = *dm::shm;
    return {r.first_line, r.cur_row, r.first_col, r.cur_col};
}

class Find : public testing::Test {
protected:
    // 120 text columns, 100 lines, a window of 10 lines and 40 columns.
    dmtest::HeadlessEditor ed{{121, 100, 6, 10, 40}};

    void SetUp() override {
        dmtest::link_module(ed, "CFIND");
    }
    // The cursor on a field line and column, the window as given.
    void cursor(std::uint16_t first_line, std::uint16_t line, std::uint16_t first_col, std::uint16_t col) {
        ed.place(first_line, static_cast<std::uint16_t>(line - first_line + 1), first_col,
                 static_cast<std::uint16_t>(col - first_col + 1));
    }
    std::uint16_t cursor_line() const { return dm::shm->first_line + dm::shm->cur_row - 1; }
    std::uint16_t cursor_col() const { return dm::shm->first_col + dm::shm->cur_col - 1; }
    // Alt-F5 with the keys the question gets.
    void alt_f5(const std::string& typed) {
        ed.ext(kAltF5);
        dmtest::ModuleIo io(typed);
        ed.run_keys();
    }
    // Esc on edit line n holding the command; the window stays on line 1.
    void activate(std::uint16_t n, const std::string& command) {
        ed.set_line(n, "*" + command);
        ed.place(1, n, 1, 1);
        ed.key(27);
        dmtest::ModuleIo io("");
        ed.run_keys();
    }
    // The same with the editor drawing nothing afterwards, so the module's
    // own message stays on the message line.
    std::string complaint(std::uint16_t n, const std::string& command) {
        ed.place(1, n, 1, 1);  // the screen as the editor leaves it, not an earlier message
        dm::shm->screen_off = 1;
        activate(n, command);
        dm::shm->screen_off = 0;
        return message();
    }
    std::string message() const { return dmtest::message(ed); }
    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    std::string shadow(std::uint16_t n) const { return dmtest::trimmed(dmtest::shadow(n)); }
    std::string autosave_file() const { return ed.sysdir() + "/DALMO.EDT"; }
    std::string last_search() const { return std::string(dm::shm->area360); }
};

TEST_F(Find, AltF5MovesTheCursorAndTheWindowOnlyAsFarAsItMust) {
    struct Case {
        const char* name;
        std::uint16_t line, col;  // where the word stands
        Window before, after;
    };
    const Case cases[] = {
        {"in the window", 7, 12, {1, 2, 1, 1}, {1, 7, 1, 12}},
        {"three screens down", 35, 5, {1, 2, 1, 1}, {35, 1, 1, 5}},
        {"near the end: the window stops at the last line", 98, 5, {1, 2, 1, 1}, {91, 8, 1, 5}},
        {"right of the window: the next page of columns", 4, 50, {1, 2, 1, 1}, {1, 4, 41, 10}},
        {"across a page's edge: the window starts at the word", 38, 78, {1, 2, 1, 1}, {38, 1, 78, 1}},
        {"at the last column: the last page", 4, 115, {1, 2, 1, 1}, {1, 4, 81, 35}},
        {"left of the window", 4, 3, {1, 2, 41, 5}, {1, 4, 1, 3}},
        {"above the window", 3, 9, {40, 5, 1, 1}, {3, 1, 1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint16_t j = 1; j <= 100; ++j) ed.set_line(j, "*");
        std::string l = "*" + std::string(120, ' ');
        l.replace(c.col, 6, "needle");
        ed.set_line(c.line, l);
        ed.place(c.before.first_line, c.before.cur_row, c.before.first_col, c.before.cur_col);
        alt_f5("needle\r");
        EXPECT_EQ(window(), c.after);
        EXPECT_EQ(cursor_line(), c.line);
        EXPECT_EQ(cursor_col(), c.col);
        EXPECT_EQ(ed.diff_with_redraw(), "");
        const bool wrapped = c.line < c.before.first_line + c.before.cur_row - 1;
        EXPECT_EQ(message(), wrapped ? "Search wrapped to the top of the field" : "");
    }
}

TEST_F(Find, AltF5GoesFromOneOccurrenceToTheNextAndWrapsToTheTop) {
    ed.set_line(5, "*a needle and a NEEDLE");
    ed.set_line(60, "*the last Needle");
    cursor(1, 3, 1, 1);
    alt_f5("needle\r");
    EXPECT_EQ(cursor_line(), 5);
    EXPECT_EQ(cursor_col(), 3);
    EXPECT_EQ(last_search(), "needle");
    // Enter takes the search offered again; the case of letters does not count.
    alt_f5("\r");
    EXPECT_EQ(cursor_col(), 16);
    EXPECT_EQ(message(), "");
    alt_f5("\r");
    EXPECT_EQ(window(), (Window{60, 1, 1, 10}));
    // Past the last one: from the top again, with a notice.
    alt_f5("\r");
    EXPECT_EQ(window(), (Window{5, 1, 1, 3}));
    EXPECT_EQ(message(), "Search wrapped to the top of the field");
    // The notice lasts until the next key.
    ed.ext(80);  // Down
    ed.run_keys();
    EXPECT_EQ(message(), "");
    // The only occurrence, the cursor on it: found again after a round.
    ed.set_line(5, "*");
    ed.set_line(60, "*");
    ed.set_line(30, "*just one needle");
    cursor(25, 30, 1, 10);
    alt_f5("\r");
    EXPECT_EQ(window(), (Window{25, 6, 1, 10}));
    EXPECT_EQ(message(), "Search wrapped to the top of the field");
}

TEST_F(Find, TheQuestionOffersTheLastSearchForEditing) {
    ed.set_line(10, "*alpha beta alphabet \x84\x94 betamax");  // ä ö
    struct Step {
        const char* typed;
        std::uint16_t col;  // where the cursor ends, 0: where it was
        const char* kept;   // the last search afterwards
    };
    const Step steps[] = {
        {"beta\r", 7, "beta"},
        {"x\x7f" "alphab\r", 12, "alphab"},  // a character replaces the offer; Backspace edits
        {"\x7f\x7f\x7f\x7f" "pha\r", 1, "alpha"},  // Backspace edits the offer; round the field to col 1
        {"\x1b[CBET\r", 12, "alphaBET"},     // Right takes the offer for editing, as End would
        {"\x1b", 0, "alphaBET"},             // Esc: nothing moves
        {"\xc3\x84\xc3\x96\r", 21, "\x8e\x99"},  // Ä Ö typed find ä ö
        {"\x7f\x7f\r", 21, "\x8e\x99"},      // an emptied answer searches the last text again
        {"max\r", 28, "max"},
    };
    cursor(1, 10, 1, 1);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        const std::uint16_t col = cursor_col();
        alt_f5(s.typed);
        EXPECT_EQ(cursor_col(), s.col ? s.col : col);
        EXPECT_EQ(cursor_line(), 10);
        EXPECT_EQ(last_search(), s.kept);
    }
    alt_f5("nowhere\r");
    EXPECT_EQ(cursor_col(), 28);
    EXPECT_EQ(message(), "Not found: nowhere");
}

// Keys typed right after Alt-F5, before FIND ran, answer its question; what
// it leaves goes back to the editor in order and is typed where it found.
TEST_F(Find, KeysTypedAheadOfAltF5AnswerItsQuestion) {
    ed.set_line(5, "*a needle");
    cursor(1, 3, 1, 1);
    ed.ext(kAltF5);
    for (const char c : std::string("needle\rXY")) ed.key(static_cast<std::uint8_t>(c));
    dmtest::ModuleIo io("");  // nothing typed while it runs
    ed.run_keys();
    EXPECT_EQ(last_search(), "needle");
    EXPECT_EQ(cursor_line(), 5);
    EXPECT_EQ(text(5), "*a XYedle");
    EXPECT_EQ(cursor_col(), 5);
}

// A demac's keys are not typed ahead: while one plays, what the user typed
// stays for the player and the editor, and FIND asks the terminal.
TEST_F(Find, WhileADemacPlaysTheTypedKeysAreNotHandedToTheModule) {
    std::ofstream(ed.sysdir() + "/F.TUT", std::ios::binary) << "a\xb3";  // a, Alt-F5
    dm::settings.disp_wait = 30000;  // no version banner before the last key an hour on
    ed.set_line(5, "*a needle");
    cursor(1, 3, 1, 1);
    std::strcpy(dm::shm->area360, "needle");
    ASSERT_EQ(dm::start_demac_words({"TUTOR", "F"}), 1);
    dm::shm->demac_delay = 0;  // full speed: the player looks at the keyboard once a millisecond
    int prev = dm::main_loop_step(0);  // the a; the test clock stands still from here
    ed.key('Z');  // typed within that millisecond: still in the keyboard when FIND starts
    platform::Keyboard::instance().inject_after(3600 * 1000, {0, 104});
    {
        dmtest::ModuleIo io("");  // FIND's question gets Esc
        for (int i = 0; i < 10 && dm::shm->demac_mode != 0; ++i) prev = dm::main_loop_step(prev);
        ASSERT_EQ(dm::shm->demac_mode, 0);
        prev = dm::main_loop_step(prev);
    }
    EXPECT_EQ(cursor_line(), 3);
    EXPECT_EQ(text(3), "*aZ");
    EXPECT_EQ(last_search(), "needle");
}

TEST_F(Find, AnEmptyQuestionWithoutALastSearchIsRefused) {
    ed.set_line(3, "*text");
    cursor(1, 2, 1, 1);
    const std::string before = dmtest::field_and_index();
    dm::shm->screen_off = 1;
    alt_f5("\r");
    dm::shm->screen_off = 0;
    EXPECT_EQ(message().rfind("Nothing to find: the search text is empty!", 0), 0u) << message();
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(dmtest::field_and_index(), before);
}

TEST_F(Find, FindOnALineSearchesTheLinesBelowItOrTheRangeGiven) {
    ed.set_line(20, "*two words here, two  words not");
    ed.set_line(40, "*Two Words again");
    ed.set_line(70, "Xlabelled two words");
    ed.set_line(80, "*aaaaa");
    struct Case {
        const char* command;
        std::uint16_t line, col;  // 0: not found
        const char* notice;
    };
    const Case cases[] = {
        {"FIND \"two words\"", 20, 1, "3 found, the first on line 20"},
        {"find \"two words\" 21 END", 40, 1, "2 found, the first on line 40"},
        {"FIND \"two words\" X", 70, 10, "1 found, the first on line 70"},
        {"FIND \"two words\" 41 69", 0, 0, "Not found: two words"},
        {"FIND \"e, two\" / a remark", 20, 14, "1 found, the first on line 20"},
        {"FIND \"\"\"\"", 0, 0, "Not found: \""},
        {"\xfe" "FIND here", 20, 11, "1 found, the first on line 20"},
        // Occurrences do not overlap: the next is looked for after the end of one.
        {"FIND aa 80 80", 80, 1, "2 found, the first on line 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        activate(2, c.command);
        if (c.line) {
            EXPECT_EQ(cursor_line(), c.line);
            EXPECT_EQ(cursor_col(), c.col);
        } else {
            EXPECT_EQ(window(), (Window{1, 2, 1, 1}));
        }
        EXPECT_EQ(message(), c.notice);
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
    // The search of a line is the one Alt-F5 offers next.
    activate(2, "FIND words");
    EXPECT_EQ(last_search(), "words");
    alt_f5("\r");
    EXPECT_EQ(cursor_line(), 20);
    EXPECT_EQ(cursor_col(), 22);
}

TEST_F(Find, BadLinesAreReportedAndChangeNothing) {
    ed.set_line(30, "*aaa bbb" + std::string(112, ' ') + "z");  // z in the last column
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"FIND", "Incomplete FIND operation!"},
        {"FIND \"\"", "Nothing to find: the search text is empty!"},
        {"FIND \"aaa", "A text in double quotes has no closing '\"'!"},
        {"FIND aaa nowhere", "Line 'nowhere' not found!"},
        {"FIND aaa bbb 1 9", "Too many words: a text with blanks goes in double quotes!"},
        {"REPLACE aaa", "Incomplete REPLACE operation!"},
        {"REPLACE \"\" x", "Nothing to find: the search text is empty!"},
        {"REPLACE aaa b 5 zz", "Line 'zz' not found!"},
        {"REPLACE aaa aaaa", "Not done: no line can take the new text! (0 replaced, 1 refused)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ed.set_line(2, "*");
        const std::string before = dmtest::field_and_index();
        EXPECT_EQ(complaint(2, c.command).rfind(c.message, 0), 0u) << message();
        ed.set_line(2, "*");
        EXPECT_EQ(dmtest::field_and_index(), before);
        EXPECT_EQ(window(), (Window{1, 2, 1, 1}));
    }
    EXPECT_FALSE(fs::exists(autosave_file()));
}

TEST_F(Find, ReplaceShiftsTheRestOfTheLineWithItsShadows) {
    ed.set_line(5, "*one cat, two cats   end");
    dmtest::shade(5, 5, 7, '3');    // cat
    dmtest::shade(5, 21, 23, '4');  // end
    ed.set_line(6, "*Cat");
    dmtest::shade(6, 1, 3, '2');
    ed.set_line(7, "*concatenate" + std::string(107, ' ') + "ab");  // "ab" ends at the last column
    ed.set_line(8, "_cat on a protected line");
    ed.set_line(9, "*cat coloured whole");
    ASSERT_EQ(dm::attach_shadow_line(9), 1);
    dm::line_ptr(dm::shadow_index[9])[0] = '5';
    activate(2, "REPLACE cat tiger");
    EXPECT_EQ(text(5), "*one tiger, two tigers   end");
    // The new text takes the shadows of the text it replaces, the last one's
    // past its end; the rest moves with its characters.
    EXPECT_EQ(shadow(5), std::string(5, ' ') + "33333" + std::string(15, ' ') + "444");
    EXPECT_EQ(text(6), "*tiger");
    EXPECT_EQ(shadow(6), " 22222");
    // Pushing "ab" past the last column is refused for the whole line.
    EXPECT_EQ(text(7), "*concatenate" + std::string(107, ' ') + "ab");
    EXPECT_EQ(text(8), "_cat on a protected line");
    EXPECT_EQ(text(9), "*tiger coloured whole");
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[9])[0], '5');
    EXPECT_EQ(message().rfind("4 replaced, 2 refused", 0), 0u) << message();
    EXPECT_EQ(ed.diff_with_redraw(), "");

    // A shorter text pulls the rest to the left; blanks come in at the end.
    activate(2, "REPLACE tiger \"\" 5");
    EXPECT_EQ(text(5), "*one , two s   end");
    EXPECT_EQ(shadow(5), std::string(15, ' ') + "444");
    EXPECT_EQ(text(6), "*tiger");
    EXPECT_EQ(message().rfind("2 replaced, 0 refused", 0), 0u) << message();
    activate(2, "REPLACE \" s \" \"\"\"s\"\" \" 5 6");
    EXPECT_EQ(text(5), "*one , two\"s\"   end");
}

TEST_F(Find, ReplaceSavesTheFieldFirstAndLoadBringsItBack) {
    for (std::uint16_t j = 3; j <= 100; ++j) ed.set_line(j, "*line " + std::to_string(j) + " of old text");
    dmtest::shade(50, 6, 8, '2');
    ed.set_line(2, "*REPLACE old new");
    // The data directory of a build tree, below the system directory.
    dm::copy_text(dm::shm->edisk, (std::string(dm::shm->esysd) + "D\\").c_str());
    const std::string before = dmtest::field_and_index();
    activate(2, "REPLACE old new");
    EXPECT_EQ(text(3), "*line 3 of new text");
    EXPECT_EQ(text(100), "*line 100 of new text");
    // The notice names the LOAD that brings the field back; activated, it
    // does (tempdisk is the system directory).
    const std::string load = "LOAD .\\DALMO";
    EXPECT_EQ(message().rfind("98 replaced, 0 refused; " + load + " undoes it", 0), 0u) << message();
    ASSERT_TRUE(fs::exists(autosave_file()));
    activate(2, load);
    EXPECT_EQ(dmtest::field_and_index(), before);
    EXPECT_EQ(text(50), "*line 50 of old text");
}

TEST_F(Find, AReplaceThatCannotSaveFirstChangesNothing) {
    ed.set_line(3, "*old");
    // A tempdisk where the autosave file cannot be written.
    const std::string blocked = std::string(dm::shm->tempdisk) + "NOSUCH\\";
    dm::copy_text(dm::shm->tempdisk, blocked.c_str());
    ed.set_line(2, "*");
    const std::string before = dmtest::field_and_index();
    const std::string said = complaint(2, "REPLACE old new");
    EXPECT_EQ(said.rfind("Not saved first, nothing replaced: " + blocked + "DALMO.EDT (", 0), 0u) << said;
    const std::string end = ")  Press any key!";
    ASSERT_GT(said.size(), 80u) << "longer than the message line";
    EXPECT_EQ(said.substr(said.size() - end.size()), end) << "the whole reason and the prompt are shown";
    ed.set_line(2, "*");
    EXPECT_EQ(dmtest::field_and_index(), before);
}

}  // namespace
