// The editor's message output on the headless editor: a message longer than
// its row goes on at the start of the next one, every row it takes is blank
// but for the message, and "Press any key!" stands whole on a row of its own,
// whether the rows below the line are the window's or scroll in at the
// bottom.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/activate/block.h"
#include "editor/activate/module_start.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/field_display.h"
#include "support/headless_editor.h"
#include "support/screen_cells.h"
#include "support/spy_console.h"

namespace {

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST(MessageOutput, ALongMessageTakesRowsOfItsOwnAndKeepsItsPrompt) {
    struct Case {
        const char* what;
        std::uint16_t line;  // the LOAD line, on window row `line`
        int first_row;       // the screen row the message begins on
    };
    // A window of 10 lines: the message line is screen row 12.
    for (const Case c : {Case{"below the line, over the window's rows", 3, 5},
                         Case{"on the last window row: the rows scroll", 10, 10}}) {
        SCOPED_TRACE(c.what);
        dmtest::HeadlessEditor ed{{101, 30, 6, 10, 72}};
        for (std::uint16_t n = 1; n <= 10; ++n) ed.set_line(n, "*field text " + std::to_string(n));
        // A name that makes the path too long: the message is 81 characters.
        const std::string name(60, 'n');
        ed.set_line(c.line, "*LOAD " + name);
        dm::shm->first_line = 1;
        dm::shm->cur_row = c.line;
        dm::shm->first_col = dm::shm->cur_col = 1;
        dm::redraw();
        ed.key('k');  // the answer to "Press any key!"
        dm::activate();

        const std::string text = trimmed(ed.row(c.first_row)) + trimmed(ed.row(c.first_row + 1));
        EXPECT_EQ(text.substr(0, 5), "Path ");
        EXPECT_EQ(text.substr(text.size() - 16), "... is too long!");
        EXPECT_EQ(text.size(), 81u) << "the message runs on at the start of the next row";
        EXPECT_EQ(trimmed(ed.row(c.first_row + 2)), "Press any key!");
        const std::uint8_t error = dm::shm->attr_table['1'];
        for (int r = c.first_row + 1; r <= c.first_row + 2; ++r)
            EXPECT_EQ(ed.attr(r, 80), error) << "row " << r << " is blank in the message's colour";
    }
}


// Every failure is reported by value: its text and its kind, shown in the
// kind's shadow, and the message shadow is normal again afterwards.
TEST(MessageOutput, AFailureIsReportedWithItsKindAndTheShadowGoesBack) {
    struct Case {
        const char* line;
        const char* text;
        dm::Kind kind;
    };
    const std::string long_name(60, 'n');
    const std::string too_long = "*LOAD " + long_name;
    for (const Case c : {Case{"*LOAD NOSUCH", "not found!", dm::Kind::Info},
                         Case{"*PATH 1:", "\nIncorrect path!", dm::Kind::Error},
                         Case{too_long.c_str(), "is too long!", dm::Kind::Error}}) {
        SCOPED_TRACE(c.line);
        dmtest::HeadlessEditor ed;
        ed.set_line(1, c.line);
        dm::shm->first_line = 1;
        dm::shm->cur_row = 1;
        dm::shm->first_col = dm::shm->cur_col = 1;
        dm::redraw();
        dm::screen.last_report = {};
        ed.key('k');  // the answer to "Press any key!"
        dm::activate();
        EXPECT_NE(dm::screen.last_report.text.find(c.text), std::string::npos) << dm::screen.last_report.text;
        EXPECT_EQ(dm::screen.last_report.kind, c.kind);
        EXPECT_EQ(dm::shm->msg_shadow, dm::kShadowNormal);
        // The "Press any key!" row is in the kind's attribute.
        bool found = false;
        for (int row = 1; row <= dm::shm->er3 + 2 && !found; ++row) {
            const std::string text = ed.row(row);
            if (text.find("Press any key!") == std::string::npos) continue;
            found = true;
            EXPECT_EQ(dmtest::screen_attr(row, 1),
                      dm::shm->attr_table[static_cast<std::uint8_t>(c.kind)]);
        }
        EXPECT_TRUE(found);
    }
}

// A question is asked in the question shadow and the answer comes back;
// the shadow is normal again when it has.
TEST(MessageOutput, AQuestionGivesItsAnswerAndPutsTheShadowBack) {
    dmtest::HeadlessEditor ed;
    for (const char answer : {'n', 'y'}) {
        ed.key(static_cast<std::uint8_t>(answer));
        const dm::Key key = dm::ask("Go on (Y/N)?", dm::Answerer::Anyone);
        EXPECT_TRUE(key.is_char(answer));
        EXPECT_EQ(dm::screen.last_report.text, "Go on (Y/N)?");
        EXPECT_EQ(dm::screen.last_report.kind, dm::Kind::Question);
        EXPECT_EQ(dm::shm->msg_shadow, dm::kShadowNormal);
        EXPECT_TRUE(ed.screen_shows("Go on (Y/N)?"));
    }
}

// The question's row shows the question alone, whatever stood there: a
// notice from column 1, a prompt and its answer past the question's end.
// The row is blank in the question's colour but for the question, which
// starts at window column 1 as before.
TEST(MessageOutput, AQuestionClearsItsRowInTheQuestionColour) {
    const std::string question = "Exit from DALMO 62K (Y/N)?";
    for (const std::string& before : {std::string("Press y or n"), std::string(80, 'x'),
                                     std::string("Define a demac: Name of file ? REC")}) {
        SCOPED_TRACE(before);
        dmtest::HeadlessEditor ed;
        const int row = dm::shm->er3 + 2;
        dm::write_screen(before.c_str(), static_cast<int>(before.size()), dm::kShadowError, row, 1);
        ed.key('n');
        dm::ask(question, dm::Answerer::Anyone);
        std::string alone = std::string(8, ' ') + question;
        alone.resize(ed.row(row).size(), ' ');
        EXPECT_EQ(ed.row(row), alone);
        const std::uint8_t asked = dm::shm->attr_table[dm::kShadowQuestion];
        for (int c = 1; c <= dm::shm->ec3 + 8; ++c) ASSERT_EQ(ed.attr(row, c), asked) << "column " << c;
    }
}

// Every frame the terminal gets (each flush, as before a key wait), and
// whether one of them or the cells now show a text in an attribute.
struct Frames : dmtest::SpyConsole {
    std::vector<std::string> shown;
    void flush() override { shown.push_back(cells()); }
    static std::string cells() { return dmtest::screen_bytes(dmtest::screen().rows); }
    bool shows(const std::string& text, std::uint8_t shadow) const {
        const std::uint8_t attr = dm::shm->attr_table[shadow];
        std::vector<std::string> all = shown;
        all.push_back(cells());
        for (const std::string& f : all)
            for (std::size_t at = 0; at + text.size() * 2 <= f.size(); at += 2) {
                bool same = true;
                for (std::size_t i = 0; i < text.size() && same; ++i)
                    same = f[at + 2 * i] == text[i] && static_cast<std::uint8_t>(f[at + 2 * i + 1]) == attr;
                if (same) return true;
            }
        return false;
    }
};

// The messages, marks and prompts that have a shadow of their own: each
// is shown in it, and the message shadow is ' ' again when it is done.
TEST(MessageOutput, EachShownInItsShadowAndTheShadowPutBack) {
    namespace sc = platform::scan;
    struct Case {
        const char* what;
        std::function<void(dmtest::HeadlessEditor&)> run;
        std::string text;
        std::uint8_t shadow;
    } cases[] = {
        {"the alarm",
         [](dmtest::HeadlessEditor& ed) {
             dm::copy_text(dm::shm->apu_text, "alarm=00:00:00\n");
             ed.key_after(1, '#');
             ed.key('x');
             dm::read_key();
         },
         " ALARM!!!     Press # ", '5'},
        {"the activation's echo",
         [](dmtest::HeadlessEditor& ed) {
             ed.set_line(1, "*LOAD NOSUCH");
             ed.place(1, 1, 1, 5);
             ed.key(27);
             ed.key('k');  // "Press any key!"
             ed.run_keys();
         },
         "LOAD NOSUCH", '7'},
        {"the block's prompt",
         [](dmtest::HeadlessEditor&) { dm::mark_block(0); },
         "Mark corner 1 by ", '1'},
        {"the line copy's target mark",
         [](dmtest::HeadlessEditor& ed) {
             ed.set_line(3, "*to be repeated");
             ed.place(1, 3, 1, 17);
             ed.ext(sc::AltF3);
             ed.key(13);
             ed.run_keys();
         },
         "\xFE", '5'},
        {"the line copy's prompt",
         [](dmtest::HeadlessEditor& ed) {
             ed.ext(sc::AltF3);
             ed.key(13);
             ed.run_keys();
         },
         "Line to be copied ?", '1'},
        {"the demac menu",
         [](dmtest::HeadlessEditor& ed) {
             ed.ext(sc::F2);
             ed.key('T');
             ed.key('x');  // no choice: the menu ends
             ed.run_keys();
         },
         "Demac functions: S=Start definition, R=Run ? ", '1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dmtest::HeadlessEditor ed;
        Frames frames;
        c.run(ed);
        EXPECT_TRUE(frames.shows(c.text, c.shadow));
        EXPECT_EQ(dm::shm->msg_shadow, dm::kShadowNormal);
    }
}

// A notice longer than the notice line (ec3 + 8 columns) ends in the cut
// mark in its last column; one that fits shows as it is, without it.
TEST(Notice, ACutNoticeEndsInTheMarkAndOneThatFitsDoesNot) {
    struct Case {
        std::uint16_t ec3;
        std::size_t length;
    };
    for (const Case c : {Case{72, 79}, Case{72, 80}, Case{72, 81}, Case{72, 200}, Case{40, 48}, Case{40, 49}}) {
        const int width = c.ec3 + 8;
        SCOPED_TRACE(std::to_string(c.length) + " characters on " + std::to_string(width) + " columns");
        dmtest::HeadlessEditor ed{{101, 30, 6, 10, c.ec3}};
        ASSERT_EQ(dm::shm->ec3, c.ec3);
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        dm::copy_text(dm::screen.notice_buf, text.c_str());
        dm::screen.notice_text = dm::screen.notice_buf;
        dm::draw_notice(dm::kShadowError);
        const bool cut = c.length > static_cast<std::size_t>(width);
        EXPECT_EQ(dm::notice_is_cut(), cut);
        std::string shown = cut ? text.substr(0, width - 1) + dm::kNoticeCutMark : text;
        shown.resize(static_cast<std::size_t>(width), ' ');
        EXPECT_EQ(ed.row(dm::shm->er3 + 2).substr(0, shown.size()), shown);
        if (c.length >= static_cast<std::size_t>(width)) {
            EXPECT_EQ(ed.attr(dm::shm->er3 + 2, width), dm::shm->attr_table[dm::kShadowError]);
        }
    }
}

// A module's notice is kept whole, line feed and tab glyphs included; F1
// shows all of it over the rows above the notice line and waits for a key,
// and the notice goes as at any key. The screen is the field's again.
TEST(Notice, FOneShowsACutModuleNoticeWhole) {
    const std::string text =
        "3 records and a header read, 1 character as ?, 4 trailing blanks cut, 1 line break as \x0A, 1 tab as \x09";
    dmtest::HeadlessEditor ed;
    for (std::uint16_t n = 1; n <= 23; ++n) ed.set_line(n, "*line " + std::to_string(n));
    dm::copy_text(dm::shm->module_info, ("NOTICE:" + text).c_str());
    dm::take_module_notice();
    ASSERT_EQ(std::string(dm::screen.notice_text), text);
    dm::redraw();
    const int notice_row = dm::shm->er3 + 2;
    EXPECT_EQ(ed.row(notice_row).substr(0, 79), text.substr(0, 79));
    EXPECT_EQ(ed.row(notice_row)[79], dm::kNoticeCutMark);

    Frames frames;
    ed.ext(platform::scan::F1);
    ed.key('k');  // "Press any key!"
    ed.run_keys();
    EXPECT_TRUE(frames.shows(text.substr(0, 80), dm::kShadowError));
    EXPECT_TRUE(frames.shows(text.substr(80), dm::kShadowError));
    EXPECT_TRUE(frames.shows("Press any key!", dm::kShadowError));
    EXPECT_EQ(dm::screen.notice_text, nullptr);
    EXPECT_EQ(ed.diff_with_redraw(), "");
    EXPECT_EQ(dm::shm->msg_shadow, dm::kShadowNormal);
}

}  // namespace
