// The window fits the terminal: er3 and ec3 of the parameter file are the
// most it shows (0: what the terminal holds), a smaller terminal or field
// shows less, and the header keeps the end of a long data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/activate/setup.h"
#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/app/startup.h"
#include "editor/base/state.h"
#include "editor/base/window_size.h"
#include "editor/edit/field_display.h"
#include "support/headless_editor.h"
#include "support/screen_cells.h"

namespace fs = std::filesystem;

namespace {

// A new terminal size, as SIGWINCH reports it at the main loop's key wait.
void resize(int cols, int rows) {
    platform::set_headless_size(*dm::console, cols, rows);
    dm::window_resized(true);
}

void params(int er3, int ec3) {
    dm::window_size.er3_param = static_cast<std::uint16_t>(er3);
    dm::window_size.ec3_param = static_cast<std::uint16_t>(ec3);
}

TEST(WindowSize, ParametersAreTheMostTheTerminalAndTheFieldDecide) {
    struct Case {
        const char* name;
        int er3, ec3, cols, rows, ed2;
        int want_er3, want_ec3;
    } cases[] = {
        {"the defaults on 80x25", 23, 72, 80, 25, 100, 23, 72},
        {"er3=23 on 80x24", 23, 72, 80, 24, 100, 22, 72},
        {"er3=0 on 80x24", 0, 0, 80, 24, 100, 22, 72},
        {"er3=0 on a tall terminal", 0, 0, 80, 60, 100, 58, 72},
        {"er3=0 stops at 98 lines, ec3=0 at the line length", 0, 0, 200, 150, 300, 98, 100},
        {"er3=0 stops at the last line of the field", 0, 0, 80, 60, 30, 30, 72},
        {"smaller parameters than the terminal", 10, 40, 80, 60, 100, 10, 40},
        {"a terminal smaller than the parameters", 10, 40, 40, 8, 100, 6, 32},
        {"a narrow terminal", 0, 0, 50, 25, 100, 23, 42},
        {"the smallest window", 0, 0, 40, 3, 100, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dmtest::HeadlessEditor ed({101, static_cast<std::uint16_t>(c.ed2), 20, 23, 72});
        params(c.er3, c.ec3);
        resize(c.cols, c.rows);
        EXPECT_EQ(dm::shm->er3, c.want_er3);
        EXPECT_EQ(dm::shm->ec3, c.want_ec3);
        EXPECT_EQ(dmtest::screen().rows, c.want_er3 + 2);
        EXPECT_FALSE(dm::console->too_small());
        // The screen is the editor's screen of that size.
        EXPECT_EQ(ed.diff_with_redraw(), "");
        EXPECT_NE(ed.row(c.want_er3 + 1).find(std::to_string(c.want_er3) + " *"), std::string::npos)
            << ed.row(c.want_er3 + 1);
    }
}

// The window's text columns: the parameter ec3 (0: as many as the terminal
// holds) up to the terminal's width - 8 and to the field's line length, but
// never held below the 72 of the PC's screen for short lines.
TEST(WindowSize, TheWidthRule) {
    struct Case { int cols, ed1, ec3_param, want; } cases[] = {
        {80, 101, 0, 72},    {80, 253, 0, 72},   {80, 41, 0, 72},    // the PC's screen
        {132, 253, 0, 124},  {132, 101, 0, 100}, {132, 41, 0, 72},   // as wide as the lines
        {300, 253, 0, 252},  {50, 253, 0, 42},                        // the longest line; a narrow terminal
        {132, 253, 100, 100}, {132, 253, 200, 124}, {132, 101, 120, 100},
        {80, 253, 100, 72},  {132, 41, 60, 60},  {132, 41, 100, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " columns, ed1=" + std::to_string(c.ed1) + ", ec3=" +
                     std::to_string(c.ec3_param));
        EXPECT_EQ(dm::fitted_columns(c.ec3_param, c.cols, c.ed1 - 1), c.want);
        dmtest::HeadlessEditor ed({static_cast<std::uint16_t>(c.ed1), 100, 20, 23, 72});
        params(23, c.ec3_param);
        resize(c.cols, 25);
        EXPECT_EQ(dm::shm->ec3, c.want);
        EXPECT_EQ(dmtest::screen_cols(), std::max(c.want + 8, 80));
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

// On a wide screen the header keeps its fields, its bar runs on to the
// right edge, and the typing shadow's digit stands in the last column; a
// line of 124 characters fits on one row, and messages take the width.
TEST(WindowSize, AWideScreenUsesItsWholeWidth) {
    dmtest::HeadlessEditor ed({253, 100, 20, 23, 72});
    params(0, 0);
    resize(132, 43);
    ASSERT_EQ(dm::shm->ec3, 124);
    ASSERT_EQ(dm::shm->er3, 41);
    const std::string header = ed.row(1);
    ASSERT_EQ(header.size(), 132u);
    EXPECT_EQ(header.substr(10, 16), "RUZIDI EDITOR   ");
    EXPECT_EQ(header.substr(70, 8), " 100 252");
    for (int col = 80; col <= 131; ++col) EXPECT_EQ(ed.attr(1, col), dm::shm->attr_table['4']) << col;
    EXPECT_EQ(header[131], '0');
    EXPECT_EQ(ed.attr(1, 132), dm::shm->attr_table[' ']);
    std::string long_line(124, 'x');
    long_line.back() = 'E';
    ed.set_line(1, "*" + long_line);
    dm::redraw();
    EXPECT_EQ(ed.row(2).substr(8), long_line);
    // A message wraps at the right edge, not at column 80.
    dm::place_cursor(dm::shm->er3 + 1, 1);
    dm::show_message(std::string(130, 'm').c_str());
    EXPECT_EQ(ed.row(42).substr(8), std::string(124, 'm')) << "from column 9 to the edge";
    EXPECT_EQ(ed.row(43), std::string(6, 'm') + std::string(126, ' '));
}

TEST(WindowSize, ResizeKeepsTheCursorOnItsLineAndColumn) {
    dmtest::HeadlessEditor ed({101, 100, 20, 23, 72});
    params(0, 0);
    resize(80, 50);
    ASSERT_EQ(dm::shm->er3, 48);
    ed.place(50, 40, 20, 60);  // line 89, column 79
    const int line = dm::current_line(), col = dm::current_column();
    struct Step { int cols, rows; } steps[] = {{80, 25}, {50, 12}, {80, 60}, {41, 3}, {80, 100}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
        resize(s.cols, s.rows);
        const dalmo::Region& r = *dm::shm;
        EXPECT_EQ(dm::current_line(), line);
        EXPECT_EQ(dm::current_column(), col);
        EXPECT_GE(r.first_line, 1);
        EXPECT_LE(r.first_line + r.er3 - 1, r.ed2);
        EXPECT_LE(r.cur_row, r.er3);
        EXPECT_GE(r.cur_col, 1);
        EXPECT_LE(r.cur_col, r.ec3);
        EXPECT_LE(r.first_col, r.last_col - r.ec3 + 1);
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

TEST(WindowSize, WhileTheTerminalIsTooSmallKeysAreRefusedWithTheBell) {
    dmtest::HeadlessEditor ed;
    params(0, 0);
    resize(80, 25);
    resize(39, 25);  // one column short of the narrowest window
    EXPECT_TRUE(dm::console->too_small());
    EXPECT_EQ(dm::shm->er3, 23) << "the window stays as it was";
    EXPECT_EQ(dm::shm->ec3, 72);
    ed.text("lost");
    const int bells = ed.bells();
    EXPECT_FALSE(dm::key_waiting());
    EXPECT_EQ(ed.bells(), bells + 1);
    resize(80, 2);
    EXPECT_TRUE(dm::console->too_small());
    resize(80, 24);
    EXPECT_FALSE(dm::console->too_small());
    EXPECT_FALSE(dm::key_waiting()) << "refused keys do not come back";
    EXPECT_EQ(ed.line(1), dmtest::pad("*"));
    EXPECT_EQ(dm::shm->er3, 22);
    // A window asked to be narrower than 32 columns needs only its width.
    params(0, 20);
    dm::fit_window_size();  // as SETUP does
    resize(28, 25);
    EXPECT_FALSE(dm::console->too_small());
    EXPECT_EQ(dm::shm->ec3, 20);
}

TEST(WindowSize, AResizeDuringAQuestionWaitsForTheMainLoop) {
    dmtest::HeadlessEditor ed;
    params(0, 0);
    resize(80, 40);
    platform::set_headless_size(*dm::console, 80, 25);
    dm::window_resized(false);  // e.g. while "Exit ... (Y/N)?" waits
    EXPECT_EQ(dm::shm->er3, 38);
    EXPECT_TRUE(dm::window_size.refit_pending);
    ed.key('x');
    EXPECT_EQ(dm::read_key(dm::Wait::BetweenCommands).code, 'x');
    EXPECT_EQ(dm::shm->er3, 23);
    EXPECT_FALSE(dm::window_size.refit_pending);
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

// With er3=0 a field needs only one line; with er3 set it needs er3 lines,
// whatever the terminal shows.
TEST(WindowSize, FieldsSmallerThanTheWindow) {
    dmtest::HeadlessEditor ed({101, 60, 8, 23, 72});
    auto init = [&](const std::string& words) {
        ed.set_line(5, "*" + words);
        dm::shm->first_line = 1;
        dm::shm->cur_row = 5;
        dm::shm->first_col = dm::shm->cur_col = 1;
        return dm::activate();
    };
    resize(80, 60);
    ASSERT_EQ(dm::shm->er3, 23);
    EXPECT_EQ(init("INIT 20 80"), -1);
    params(0, 0);
    resize(80, 60);
    ASSERT_EQ(dm::shm->er3, 58);
    EXPECT_EQ(init("INIT 20 80"), 1);
    EXPECT_EQ(dm::shm->ed2, 20);
    EXPECT_EQ(dm::shm->er3, 20);
    EXPECT_EQ(init("INIT 100 80"), 1);
    EXPECT_EQ(dm::shm->er3, 58) << "the window grows with the field again";
}

TEST(WindowSize, SetupTakesTheWindowParameters) {
    dmtest::HeadlessEditor ed;
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    platform::set_headless_size(*dm::console, 80, 50);
    struct Case { const char* file; int ok, er3, ec3, ed2; } cases[] = {
        {"", 1, 23, 72, 100},                 // absent: 23 lines, 72 columns
        {"ec3=252\n", 1, 23, 72, 100},       // taken; the terminal holds 72
        {"er3=0\nec3=0\n", 1, 48, 72, 100},
        {"er3=30\nec3=50\n", 1, 30, 50, 100},
        {"er3=99\n", -1, 30, 50, 100},        // refused: the window stays
        {"ec3=253\n", -1, 30, 50, 100},
        {"er3=-1\n", -1, 30, 50, 100},
        {"ed2=20\ner3=21\n", -1, 30, 50, 100},
        {"ed2=20\ner3=0\n", 1, 20, 72, 20},
        // Sizes past 16 bits are refused, not taken at the end of the range
        // (32,767 lines of 2 bytes would fit) nor wrapped (65,617 is 81).
        {"ed1=2\ned2=40000\ned3=0\ner3=0\n", -1, 20, 72, 20},
        {"ed1=65617\n", -1, 20, 72, 20},
        {"ed3=-3\ner3=0\n", -1, 20, 72, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(ed.sysdir() + "/W.APU") << c.file;
        if (c.ok < 0) ed.key(' ');  // for the message about the parameter
        EXPECT_EQ(dm::init_editor("W.APU", false), c.ok);
        EXPECT_EQ(dm::shm->er3, c.er3);
        EXPECT_EQ(dm::shm->ed2, c.ed2);
        EXPECT_EQ(dm::shm->ec3, c.ec3);
    }
}

TEST(WindowSize, HeaderShowsTheEndOfALongDataDirectory) {
    struct Case { const char* edisk; const char* shown; } cases[] = {
        {"C:\\D\\", "             C:\\D\\"},
        {"C:\\EXACTLY\\18CHRS\\", "C:\\EXACTLY\\18CHRS\\"},
        {"C:\\NINETEEN\\CHAR\\X\\", "...INETEEN\\CHAR\\X\\"},
        {"C:\\home\\ann\\dalmo\\build\\system\\D\\", "...build\\system\\D\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edisk);
        dmtest::HeadlessEditor ed;
        dm::copy_text(dm::shm->edisk, c.edisk);
        dm::draw_header();
        EXPECT_EQ(ed.row(1).substr(52, 18), c.shown);
        EXPECT_EQ(ed.row(1).substr(70, 9), " 100 100 ") << "the columns after it stay";
    }
}

}  // namespace
