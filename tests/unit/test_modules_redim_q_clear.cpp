// The module programs REDIM, CLEAR (its command words) and Q (help), run as
// real child processes on the headless editor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"
#include "editor/activate/program_starts.h"
#include "editor/base/edit_field.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/commands.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/slot_lock.h"
#include "support/headless_editor.h"
#include "support/screen_cells.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;
using dmtest::field_bytes;

namespace {

// Common base of the groups below. Each test writes a command on an edit line, runs the linked
// module as a child process and then reads what it left in the shared state: the field, the shadow
// index, the dimensions and the screen rows. Because dm::shm and the other dm:: globals are
// shared, helpers read sizes such as ed2 and er3 when called, so they stay right after a module
// has changed them.
class Modules : public testing::Test {
protected:
    // Here ed1 is 41, so a line is one control character plus 40 text columns; ed2 gives 30 lines,
    // ed3 gives 6 shadow lines and er3 a window of 10 lines. Many expected numbers below follow
    // from these.
    dmtest::HeadlessEditor ed{{41, 30, 6, 10, 72}};

    // A module is linked under its prefix and name together, so the prefix handed to activate()
    // must match: "!" for REDIM and CLEAR, "C" for Q.
    void SetUp() override {
        for (const char* p : {"!REDIM", "!CLEAR", "CQ"})
            dmtest::link_module(ed, p);
    }
    // Writes the command on edit line n, makes it the current line and
    // starts the module with the module info string.
    int activate(std::uint16_t n, const std::string& command, const char* module, const char* prefix = "!",
                 const std::string& info = "", int input = -1) {
        // The line is written here, so a test that compares the whole field must put the same
        // command there before it takes its copy, or the command itself shows up as a change.
        ed.set_line(n, command);
        dm::shm->first_line = 1;
        dm::shm->cur_row = n;
        dm::copy_text(dm::shm->module_info, info.c_str());
        dm::set_module_name(module);
        // Must live until start_module() returns, as it holds the input and output of the child.
        // An input of -1 means the test sends no keys; the paging tests pass the slave side of a
        // pseudo-terminal.
        dmtest::ModuleIo io(input);
        return dm::start_module(prefix);
    }
    // The message row follows the window: with er3=10 it is screen row 12. Row 2 is the first row
    // below the top one, where help puts its title.
    std::string message_row() const { return ed.row(dm::shm->er3 + 2); }
    // The control character stays as the first character, so an emptied line reads "*" and not "".
    std::string text_of(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    // Gives line j a shadow line whose column k holds c.
    void colour(std::uint16_t j, int k, char c) {
        // An ASSERT in a helper leaves only the helper, not the test that called it; the checks of
        // the test then run on.
        ASSERT_EQ(dm::attach_shadow_line(j), 1);
        // Shadow lines lie in the same storage as the edit lines, so the index is a line number
        // that line_ptr() takes directly. Byte 0 is the control column, hence k counts text
        // columns from 1.
        dm::line_ptr(dm::shadow_index[j])[k] = static_cast<std::uint8_t>(c);
    }
    char shadow_at(std::uint16_t j, int k) const {
        const std::uint16_t s = dm::shadow_index[j];
        // Index 0 means that the line has no shadow line, and the result 0 tells this apart from a
        // colour character such as '4'.
        return s ? static_cast<char>(dm::line_ptr(s)[k]) : 0;
    }
    int free_slots() const {
        int n = 0;
        for (int s = 1; s <= dm::shm->shadow_max; ++s) n += dm::line_ptr(dm::shm->ed2 + s)[0] == 0;
        return n;
    }
    // Each line gets its own number as text, so a line that was moved, lost or copied to the wrong
    // place can be told from its neighbours.
    void fill_lines() {
        for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j) ed.set_line(j, "*line " + std::to_string(j));
    }
};

// --- REDIM -------------------------------------------------------------

class Redim : public Modules {
protected:
    // The parameter text of a DM started with er3=10, as the fixture's
    // window is.
    void SetUp() override {
        // The base must run first, since it links the modules.
        Modules::SetUp();
        // Sets the fewest lines REDIM accepts to 10. Without an er3 entry the limit would be 23,
        // and the change to 20 lines tested below would be refused.
        dm::copy_text(dm::shm->apu_text, "er3=10\n");
    }
    std::string edt() const { return ed.sysdir() + "/DALMO.EDT"; }
    // REDIM leaves its result in a file, and the new dimensions reach dm::shm only through this
    // load. Started directly by activate(), the module has no editor around it to do that, so the
    // test loads the file itself.
    bool load_result() {
        return dm::load_edit_file((std::string(dm::shm->tempdisk) + "DALMO.EDT").c_str()) == 1;
    }
};

TEST_F(Redim, GrowsKeepingTextControlCharactersAndShadows) {
    fill_lines();
    ed.set_line(7, "Aseventh line with a label");
    ed.set_line(30, "*last line, column 40 ends here       X");
    colour(7, 3, '4');
    colour(30, 39, '1');
    // The numbers are lines, then columns. 60 columns give ed1=61, as the control character takes
    // one more byte.
    ASSERT_EQ(activate(2, "*REDIM 50 60", "REDIM"), 1);
    ASSERT_TRUE(fs::exists(edt()));
    ASSERT_TRUE(load_result());
    EXPECT_EQ(dm::shm->ed1, 61);
    EXPECT_EQ(dm::shm->ed2, 50);
    EXPECT_EQ(dm::shm->ed3, 6);  // kept when not given
    // The old text is 26 characters with its control character, so 35 blanks fill it up to the new
    // length of 61.
    EXPECT_EQ(ed.line(7), "Aseventh line with a label" + std::string(61 - 26, ' '));
    EXPECT_EQ(text_of(30), "*last line, column 40 ends here       X");
    EXPECT_EQ(text_of(2), "*REDIM 50 60");
    // The first and the last of the added lines: each is a '*' and 60 blanks, not leftover bytes.
    for (std::uint16_t j : {31, 50}) EXPECT_EQ(ed.line(j), "*" + std::string(60, ' '));
    EXPECT_EQ(shadow_at(7, 3), '4');
    EXPECT_EQ(shadow_at(30, 39), '1');
    // A line without a shadow line must not gain one from the move.
    EXPECT_EQ(shadow_at(8, 3), 0);
}

TEST_F(Redim, ShrinksWhenEverythingFits) {
    // The command may stand after a mark and be followed by a remark.
    ed.set_line(3, "*short text");
    colour(3, 1, '2');
    colour(4, 5, '3');
    ASSERT_EQ(activate(2, "*n\xFEREDIM 20,23 2 / s", "REDIM"), 1);
    ASSERT_TRUE(load_result());
    EXPECT_EQ(dm::shm->ed1, 24);
    EXPECT_EQ(dm::shm->ed2, 20);
    EXPECT_EQ(dm::shm->ed3, 2);
    // 11 characters of text and 13 blanks make the new length of 24: the line is cut on the right,
    // and only blanks are lost.
    EXPECT_EQ(ed.line(3), "*short text" + std::string(13, ' '));
    EXPECT_EQ(shadow_at(3, 1), '2');
    EXPECT_EQ(shadow_at(4, 5), '3');
}

TEST_F(Redim, RefusesAndLeavesTheFieldAlone) {
    struct Case {
        const char* command;
        const char* message;
        std::uint16_t text_line = 0;  // a line given text for the case
        const char* text = "";
        int shadows = 0;              // lines 3.. given shadow lines
    };
    const Case cases[] = {
        {"*REDIM", "Use: REDIM lines columns"},
        {"*REDIM 40", "Use: REDIM lines columns"},
        {"*REDIM 40 x", "Use: REDIM lines columns"},
        {"*REDIM -40 60", "Use: REDIM lines columns"},
        {"*REDIM 40 60 +2", "Use: REDIM lines columns"},
        {"*REDIM 40 22", "Columns must be 23 to 252!"},
        {"*REDIM 40 253", "Columns must be 23 to 252!"},
        {"*REDIM 40 99999999999999999999", "Columns must be 23 to 252!"},
        {"*REDIM 9 60", "At least 10 lines (er3 of the parameter file)!"},
        {"*REDIM 1000 100", "Too large"},
        {"*REDIM 100 100 550", "Too large"},
        {"*REDIM 30 30", "Line 5 has text beyond column 30!", 5, "*                              x"},
        {"*REDIM 20 40", "Line 25 is not empty", 25, "A"},
        {"*REDIM 20 40", "Line 21 is not empty", 21, "*               text"},
        {"*REDIM 30 40 2", "3 lines have shadow lines, room for 2!", 0, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Gives each case an empty field, so text and shadow lines of the case before cannot cause
        // the refusal.
        ASSERT_EQ(dm::new_field(), 1);
        // The 'X' is byte 0 of the field, the byte a refusing REDIM sets to 0. A nonzero value
        // here makes that change visible.
        ed.set_line(1, "Xfirst line");
        if (c.text_line) ed.set_line(c.text_line, c.text);
        for (int i = 0; i < c.shadows; ++i) colour(static_cast<std::uint16_t>(3 + i), 2, '5');
        ed.set_line(2, c.command);
        const std::string before = field_bytes();
        // The start itself succeeded, so the result is 1 even for a refusal. The refusal is told
        // by byte 0 of the field, which is why the comparison below begins at byte 1.
        EXPECT_EQ(activate(2, c.command, "REDIM"), 1);
        EXPECT_EQ(dm::field[0], 0);  // DM's sign that nothing changed
        EXPECT_EQ(field_bytes().substr(1), before.substr(1));
        EXPECT_NE(message_row().find(c.message), std::string::npos) << message_row();
        EXPECT_NE(message_row().find("Press any key!"), std::string::npos);
        // A refusal must leave no result file, or a later load could take it for a new field.
        EXPECT_FALSE(fs::exists(edt()));
    }
}

TEST_F(Redim, ThroughTheCommandOfTheEditor) {
    ed.set_line(1, "Xfirst line");
    ed.set_line(2, "*REDIM 9 60");
    dm::shm->first_line = 1;
    dm::shm->cur_row = 2;
    {
        dmtest::ModuleIo io;
        // Where start_module() gave 1 for a refused REDIM, the editor's own activate() turns the
        // zeroed first byte into -1 and puts the byte back.
        EXPECT_EQ(dm::activate(), -1);
    }
    EXPECT_EQ(ed.line(1).substr(0, 11), "Xfirst line");  // its first byte is back
    EXPECT_EQ(dm::shm->ed1, 41);

    ed.set_line(2, "*REDIM 50 60 3");
    {
        dmtest::ModuleIo io;
        // On success the editor loads the result itself, so the new dimensions are there without a
        // call of load_result().
        EXPECT_EQ(dm::activate(), 1);
    }
    EXPECT_EQ(dm::shm->ed1, 61);
    EXPECT_EQ(dm::shm->ed2, 50);
    EXPECT_EQ(dm::shm->ed3, 3);
    EXPECT_EQ(text_of(1), "Xfirst line");
    EXPECT_EQ(text_of(2), "*REDIM 50 60 3");
}

// INIT and REDIM take the same fewest lines: er3 of the parameter file when
// it is set, whatever the terminal shows of it; one line with er3=0, where
// the window follows the field (it shrinks to a smaller one).
TEST_F(Redim, InitAndRedimAgreeOnTheFewestLines) {
    struct Case {
        const char* apu;
        // The er3 value and the terminal size decide the window. The message row is er3 + 2, so 24
        // rows have room for er3=22 at most, and 23 lines asked for show as 22. The limit for the
        // field stays 23, which is why 22 lines are refused.
        int er3, cols, rows;
        int lines;
        int window;  // the window's lines after the change; 0: refused
    } const cases[] = {
        {"er3=0\n", 0, 160, 50, 2, 2},
        {"er3=0\n", 0, 160, 50, 1, 1},
        {"er3=0\n", 0, 160, 50, 0, 0},
        {"ed1=41\ner3=10\n", 10, 80, 25, 9, 0},
        {"ed1=41\ner3=10\n", 10, 80, 25, 10, 10},
        // A terminal that shows 22 of the 23 lines asked for.
        {"er3=23\n", 23, 80, 24, 22, 0},
        {"er3=23\n", 23, 80, 24, 23, 22},
        {"ed2=30\n", 23, 80, 24, 22, 0},  // er3 absent: 23
        {"er3=\n", 0, 160, 50, 3, 3},      // an empty value is 0
    };
    for (const Case& c : cases) {
        for (const char* command : {"INIT", "REDIM"}) {
            const std::string line = "*" + std::string(command) + " " + std::to_string(c.lines) + " 60";
            SCOPED_TRACE(std::string(c.apu) + line);
            // An accepted case leaves a field of 61 by c.lines behind, so all dimensions go back
            // to the start values before new_field() builds the field from them.
            dm::shm->ed1 = 41;
            dm::shm->ed2 = dm::shm->last_line = 30;
            dm::shm->ed3 = 6;
            dm::shm->last_col = 40;
            ASSERT_EQ(dm::new_field(), 1);
            dm::copy_text(dm::shm->apu_text, c.apu);
            // The er3 value is held twice, as text in apu_text and as a number here, and both are
            // set to agree. Where the text has no er3, the number is the default 23.
            dm::window_size.er3_param = static_cast<std::uint16_t>(c.er3);
            platform::set_headless_size(*dm::console, c.cols, c.rows);
            // Works from er3_param and the terminal size, so it comes after both are set.
            dm::fit_window_size();
            ed.set_line(1, line);  // a field of one line keeps it
            dm::shm->first_line = 1;
            dm::shm->cur_row = 1;
            int r;
            {
                dmtest::ModuleIo io;
                r = dm::activate();
            }
            // A refusal must leave the old 30 lines and the command line as they were.
            if (c.window == 0) {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(dm::shm->ed2, 30);
                EXPECT_EQ(text_of(1), line);
            } else {
                EXPECT_EQ(r, 1);
                EXPECT_EQ(dm::shm->ed2, c.lines);
                EXPECT_EQ(dm::shm->ed1, 61);
                // With er3=0 the window has shrunk along with the field, for example to 2 lines
                // for a field of 2; otherwise it keeps the size the terminal allows.
                EXPECT_EQ(dm::shm->er3, c.window);
            }
        }
    }
}

// --- CLEAR and COPY -----------------------------------------------------

class ClearCommands : public Modules {
protected:
    void SetUp() override {
        Modules::SetUp();
        reset();
    }
    // Lines "line j", a label A on line 15, shadow lines on lines 10..12.
    void reset() {
        ASSERT_EQ(dm::new_field(), 1);
        fill_lines();
        ed.set_line(15, "Alabelled line");
        // The shadow of line j is marked in column j - 9 with its own digit, so a shadow line
        // found elsewhere shows which line it came from. The copy test relies on this rule.
        colour(10, 1, '1');
        colour(11, 2, '2');
        colour(12, 3, '3');
    }
};

TEST_F(ClearCommands, ClearsLineRanges) {
    struct Case {
        const char* command;
        std::uint16_t from, to;
    };
    const Case cases[] = {
        {"*CLEAR", 5, 5},
        {"*clear 10 12", 10, 12},
        {"*-CLEAR,8,11", 8, 11},
        {"*CLEAR CUR+1 CUR+2", 6, 7},
        {"*CLEAR A A+2", 15, 17},
        {"*CLEAR 28 END", 28, 30},
        {"*CLEAR END-1 END / the last two", 29, 30},
        {"*CLEAR 12 12", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        reset();
        const std::string before = field_bytes();
        const int slots_before = free_slots();
        ASSERT_EQ(activate(5, c.command, "CLEAR"), 1);
        int freed = 0;
        for (std::uint16_t j = 1; j <= 30; ++j) {
            if (j >= c.from && j <= c.to) {
                EXPECT_EQ(ed.line(j), "*" + std::string(40, ' ')) << j;
                EXPECT_EQ(dm::shadow_index[j], 0) << j;
                freed += j >= 10 && j <= 12;
            } else if (j != 5) {
                EXPECT_EQ(ed.line(j), before.substr((j - 1) * 41u, 41)) << j;
            }
        }
        EXPECT_EQ(free_slots(), slots_before + freed);
    }
}

TEST_F(ClearCommands, BadReferencesAreReportedAndChangeNothing) {
    const std::string long_word(200, '9');
    // Covers a range that runs backwards, numbers outside 1 to 30, a leading zero, a label that no
    // line has, malformed offsets and a number far too long for an integer. No reset is needed
    // between cases, since each one must leave the field as it found it.
    for (const std::string& command : std::vector<std::string>{"*CLEAR 12 10", "*CLEAR 31", "*CLEAR 0", "*CLEAR 07", "*CLEAR B",
                                "*CLEAR A+x", "*CLEAR END+1", "*CLEAR CUR5", "*COPY 40 1",
                                std::string("*CLEAR ") + long_word}) {
        SCOPED_TRACE(command);
        ed.set_line(5, command);
        const std::string before = field_bytes();
        // Unlike REDIM, this module reports a refusal directly as -1 and leaves the first byte of
        // the field alone.
        ASSERT_EQ(activate(5, command, "CLEAR"), -1);
        EXPECT_EQ(field_bytes(), before);
        EXPECT_NE(message_row().find("not found!"), std::string::npos) << message_row();
    }
}

TEST_F(ClearCommands, CopiesLinesWithTheirShadows) {
    struct Case {
        const char* command;
        std::uint16_t from, to, target;
    };
    // COPY is a command word of the CLEAR program. The numbers are from, to and target, and with
    // only two of them one line is copied. The first case takes all 6 slots: three old shadow
    // lines and three copies.
    const Case cases[] = {
        {"*COPY 10 12 20", 10, 12, 20},
        {"*COPY 10 14 12", 10, 14, 12},  // overlapping, downwards
        {"*COPY 11 14 9", 11, 14, 9},    // overlapping, upwards
        {"*COPY A 1", 15, 15, 1},
        {"*COPY 28 END 3", 28, 30, 3},
        {"*COPY 10 11 11", 10, 11, 11},  // onto its own shadowed lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        reset();
        ed.set_line(5, c.command);
        std::vector<std::string> text;
        std::vector<char> shade;
        for (std::uint16_t j = 1; j <= 30; ++j) {
            text.push_back(ed.line(j));
            // Looks in the column where reset() put the mark of that line. j - 9 is computed as
            // int, so it can be negative for the first lines; those have no shadow line and use
            // column 1.
            shade.push_back(shadow_at(j, (j - 9) > 0 ? j - 9 : 1));
        }
        ASSERT_EQ(activate(5, c.command, "CLEAR"), 1);
        for (std::uint16_t j = 1; j <= 30; ++j) {
            const bool target = j >= c.target && j < c.target + (c.to - c.from + 1);
            const std::uint16_t src = target ? static_cast<std::uint16_t>(c.from + (j - c.target)) : j;
            EXPECT_EQ(ed.line(j), text[src - 1]) << j;
            const int k = (src - 9) > 0 ? src - 9 : 1;
            EXPECT_EQ(shadow_at(j, k), shade[src - 1]) << j;
        }
        // Every taken slot belongs to exactly one line.
        std::set<std::uint16_t> owners;
        int taken = 0;
        for (std::uint16_t j = 1; j <= 30; ++j) {
            if (dm::shadow_index[j]) {
                EXPECT_TRUE(owners.insert(dm::shadow_index[j]).second);
            }
        }
        for (int s = 1; s <= dm::shm->shadow_max; ++s) taken += dm::line_ptr(30 + s)[0] != 0;
        EXPECT_EQ(taken, static_cast<int>(owners.size()));
    }
}

TEST_F(ClearCommands, RefusalsAndUnavailableWords) {
    struct Case {
        const char* command;
        const char* message;
    };
    colour(20, 1, '6');
    colour(21, 1, '6');
    colour(22, 1, '6');  // 6 of 6 slots taken
    // COPY 28 30 29 would put three lines on 29 to 31, one past the end. The last three are words
    // the program knows but does not carry out here.
    const Case cases[] = {
        {"*COPY", "Use: COPY from [to] target"},
        {"*COPY 10", "Use: COPY from [to] target"},
        {"*COPY 28 30 29", "past the last line 30!"},
        {"*COPY 10 11 1", "Not space for the shadow lines!"},
        {"*SET 1 2", "Operation not available!"},
        {"*output", "Operation not available!"},
        {"*CHECK", "Operation not available!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ed.set_line(5, c.command);
        const std::string before = field_bytes();
        ASSERT_EQ(activate(5, c.command, "CLEAR"), -1);
        EXPECT_EQ(field_bytes(), before);
        EXPECT_NE(message_row().find(c.message), std::string::npos) << message_row();
    }
}

// --- Q, the help module ---------------------------------------------------

const std::string kHelpFile = DALMO_SOURCE_DIR "/system/Q/EDQ.HLP";

// Takes only host paths that have a DOS form, since the result is used without a check.
std::string dos(const std::string& host) { return *platform::DosFs::instance().dos_path(host); }

class Help : public Modules {
protected:
    // Has no extension, so the module adds .HLP. Tests may change it before they call ask().
    std::string qpath = dos(DALMO_SOURCE_DIR "/system/Q/EDQ");

    // Shows help with the given module info topic; the activated line is
    // line 2.
    int ask(const std::string& topic, const std::string& line = "*", int input = -1) {
        // The module info is the topic, a '>' and the path of the help file. With an empty topic
        // the module looks for its word on the activated line.
        return activate(2, line, "Q", "C", topic + ">" + qpath, input);
    }
    std::string title() const { return ed.row(2); }
    std::string screen_text() const {
        std::string s;
        // Runs from the title through the message row, so a search in this text covers both.
        for (int r = 2; r <= dm::shm->er3 + 2; ++r) s += ed.row(r) + "\n";
        return s;
    }
};

TEST_F(Help, ShowsTheTopicInTheWindow) {
    ASSERT_EQ(ask("SAVE"), 1);
    EXPECT_EQ(title().substr(0, 12), " Help: SAVE ");
    EXPECT_NE(ed.row(3).find("SAVE - save the edit field"), std::string::npos) << ed.row(3);
    EXPECT_EQ(message_row().substr(0, 22), "PgUp PgDn  Esc: back  ");
    EXPECT_EQ(ed.attr(2, 1), dm::shm->attr_table['4']);
    EXPECT_EQ(ed.attr(3, 5), dm::shm->attr_table[' ']);
    EXPECT_EQ(ed.attr(12, 1), dm::shm->attr_table['1']);
    // A topic reference shows without its braces, in the colour of '2'.
    ASSERT_EQ(ask("CLEAR"), 1);
    const std::string text = screen_text();
    const std::size_t at = text.find("LINES:");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find('{'), std::string::npos);
    // The text starts at screen row 2 and each newline before the match adds one row. The distance
    // from the last newline gives the column counted from 1; in the first row rfind() gives npos,
    // and the unsigned subtraction still comes out as at + 1.
    const int row = 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    const int col = static_cast<int>(at - text.rfind('\n', at) );
    EXPECT_EQ(ed.attr(row, col), dm::shm->attr_table['2']);
    // LINES has five letters, so this is the colon after it, where the normal colour must be back.
    EXPECT_EQ(ed.attr(row, col + 5), dm::shm->attr_table[' ']);
}

// The topics that tell how to get the field back name the LOAD that does it
// in this DM, for the file DM saves the field to as it ends.
TEST_F(Help, TheWayBackIsTheCommandThatWorksHere) {
    // The whole topic, page by page (Space goes on, Esc back).
    const auto whole = [&](const char* topic) {
        std::string text;
        // Each round starts help afresh and goes one page further, since the screen can only be
        // read once the module has ended. Text that is read twice does no harm, as the callers
        // only search in it.
        for (int pages = 0; pages < 6; ++pages) {
            int master, slave;
            EXPECT_TRUE(dmtest::open_pty(master, slave, true));
            const std::string keys = std::string(static_cast<std::size_t>(pages), ' ') + "\x1b";
            // The keys are written before the module starts and wait in the terminal until it
            // reads them.
            EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
            EXPECT_EQ(ask(topic, "*", slave), 1);
            close(slave);
            close(master);
            text += screen_text();
        }
        return text;
    };
    for (const char* topic : {"F8", "INSTALLED", "REPLACE"}) {
        SCOPED_TRACE(topic);
        // With the save directory equal to the system directory, help must show the short form
        // .\DALMO; any other directory must appear in full. The blank after the name in the
        // searches keeps DALMO1 from matching.
        dm::copy_text(dm::shm->tempdisk, dm::shm->esysd);
        std::string text = whole(topic);
        EXPECT_NE(text.find("  LOAD .\\DALMO "), std::string::npos) << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
        dm::copy_text(dm::shm->tempdisk, "C:\\HOME\\ANN\\.LOCAL\\STATE\\DALMO\\");
        text = whole(topic);
        EXPECT_NE(text.find("  LOAD C:\\HOME\\ANN\\.LOCAL\\STATE\\DALMO\\DALMO "), std::string::npos) << text;
    }
    // The file is the one DM saves to as it ends: its own name while
    // another DM holds DALMO.EDT.
    dm::copy_text(dm::shm->tempdisk, dm::shm->esysd);
    // Drops a name chosen earlier, so that recovery_name() chooses again once the other lock is
    // held.
    dm::recovery = dm::RecoveryState{};
    const auto lock = platform::DosFs::instance().host_path(std::string(dm::shm->esysd) + "DALMO.LCK");
    ASSERT_TRUE(lock);
    platform::SlotLock other;
    // Takes the first name, slot 0, and keeps it while other lives. That pushes this DM on to
    // DALMO1.EDT.
    ASSERT_EQ(other.claim(*lock, dm::kRecoveryNames), 0);
    ASSERT_EQ(dm::recovery_name(), "DALMO1.EDT");
    const std::string f8 = whole("F8");
    EXPECT_NE(f8.find("  LOAD .\\DALMO1 "), std::string::npos) << f8;
    EXPECT_NE(f8.find("  LOAD .\\DALMO1.BAK "), std::string::npos) << "its backup: " << f8;
    // The state is global, so the choice of DALMO1 must not reach the tests that follow.
    dm::recovery = dm::RecoveryState{};
}

TEST_F(Help, TopicRequests) {
    struct Case {
        const char* topic;  // the module info topic
        const char* line;   // the activated line
        const char* title;
    };
    const Case cases[] = {
        {"goto", "*", " Help: GOTO "},
        {"alt-f3", "*", " Help: ALT-F3 "},
        {"BackSp", "*", " Help: BACKSPACE "},  // a key label as DALMO.LAB has it
        {"DISK", "*", " Help: PATH "},
        {"DOS", "*", " Help: DOS "},
        {"", "*SAVE? the rest", " Help: SAVE "},  // a word with '?'
        {"", "*?F6", " Help: F6 "},
        {"", "*? ctrl-end", " Help: CTRL-END "},
        {"", "*text \xFE LO?AD x", " Help: LOAD "},
        {"", "*?", " Help: index of topics"},
        {"???", "*SAVE", " Help: index of topics"},
        {"XYZZY", "*", " Help: index of topics"},
        {"INDEX", "*", " Help: INDEX "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + " / " + c.line);
        ASSERT_EQ(ask(c.topic, c.line), 1);
        EXPECT_EQ(title().substr(0, std::strlen(c.title)), c.title) << title();
    }
    ask("XYZZY");
    // An unknown topic is not an error: help still returns 1, and the index opens with a note
    // naming the word.
    const std::string text = screen_text();
    EXPECT_NE(text.find("There is no help on XYZZY."), std::string::npos) << text;
    EXPECT_NE(text.find("ALT-F10"), std::string::npos) << text;
}

TEST_F(Help, HelpPathAndFile) {
    fs::create_directory(ed.sysdir() + "/Q");
    // The default file EDQ.HLP is copied only after the first request, so that request can succeed
    // only through the given path.
    fs::copy_file(kHelpFile, ed.sysdir() + "/Q/OTHER.TXT");
    qpath = std::string(dm::shm->esysd) + "q\\other.txt   ";  // an extension of its own, trailing blanks
    ASSERT_EQ(ask("SAVE"), 1);
    EXPECT_EQ(title().substr(0, 12), " Help: SAVE ");

    // No '>' at all: the default place in the system directory.
    fs::copy_file(kHelpFile, ed.sysdir() + "/Q/EDQ.HLP");
    ASSERT_EQ(activate(2, "*", "Q", "C", "LOAD"), 1);
    EXPECT_EQ(title().substr(0, 12), " Help: LOAD ");

    qpath = std::string(dm::shm->esysd) + "Q\\MISSING";
    // A help file that cannot be found ends the module with -1, and the message shows the name
    // with the added extension.
    EXPECT_EQ(ask("SAVE"), -1);
    EXPECT_NE(message_row().find("MISSING.HLP not found!"), std::string::npos) << message_row();
}

TEST_F(Help, NarrowWindowStaysInsideItsArea) {
    dm::window_size.ec3_param = 30;  // ec3=30: the module owns columns 1 .. 38
    dm::fit_window_size();
    // Fills the top row, the window and the message row with a letter to show where the module has
    // drawn. This comes after the window is fitted and before help is started.
    for (int r = 1; r <= 12; ++r) dm::write_screen(std::string(80, 'Z').c_str(), 80, ' ', r, 1);
    ASSERT_EQ(ask("REDIM"), 1);
    for (int r = 2; r <= 12; ++r) {
        // The string counts from 0, so position 38 is column 39, and the 42 characters up to
        // column 80 must be untouched.
        EXPECT_EQ(ed.row(r).substr(38), std::string(42, 'Z')) << r;
        EXPECT_EQ(ed.row(r).substr(0, 38).find('Z'), std::string::npos) << r;
    }
    EXPECT_EQ(ed.row(1), std::string(80, 'Z'));
    // Broken lines keep their words whole.
    EXPECT_NE(screen_text().find("Gives the field a new number of"), std::string::npos) << screen_text();
}

// On a wide screen the help takes the whole width: its title bar (with the
// page count at its end) and its message row run to the right edge.
TEST_F(Help, AWideWindowTakesTheWholeWidth) {
    dm::shm->ed1 = 201;  // lines of 200 columns
    dm::shm->last_col = 200;
    // The lines must be made wider before the window is fitted; 12 rows are just enough for er3=10
    // with its message row.
    ASSERT_EQ(dm::new_field(), 1);
    dm::window_size.ec3_param = 0;
    platform::set_headless_size(*dm::console, 132, 12);
    dm::fit_window_size();
    ASSERT_EQ(dmtest::screen_cols(), 132);
    ASSERT_EQ(ask("REDIM"), 1);
    EXPECT_EQ(ed.row(2).size(), 132u);
    EXPECT_EQ(ed.attr(2, 132), dm::shm->attr_table['4']) << ed.row(2);
    EXPECT_EQ(ed.attr(dm::shm->er3 + 2, 132), dm::shm->attr_table['1']);
    // Of the 132 characters only one may go when blanks are trimmed, so the page count does end at
    // the edge.
    EXPECT_EQ(dmtest::trimmed(ed.row(2)).size(), 131u) << "the title's page count at the right edge: " << ed.row(2);
}

TEST_F(Help, KeysPageThroughTheText) {
    // Keys come from a pseudo-terminal in raw mode, as DM leaves it.
    struct Case {
        const char* keys;
        int first;  // first line shown afterwards (0: the last page)
    };
    // A page is 9 lines, the window of 10 less the title, so PgDn goes from 1 to 10 and then 19,
    // and PgUp back to 10. Enter and Esc both end help with the result 1.
    const Case cases[] = {
        {"\x1b[6~\x1b[6~\x1b[5~\r", 10},   // PgDn PgDn PgUp Enter
        {"\x1b[6~\x1b[B\x1b[B\r", 12},     // PgDn Down Down
        {"\x1b[5~\x1b[A\r", 1},            // nothing above the top
        {"\x1b[F\r", 0},                   // End
        {"\x1b[F\x1b[H\r", 1},             // End Home
        {"  \x1b", 19},                    // Space Space Esc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        int master, slave;
        ASSERT_TRUE(dmtest::open_pty(master, slave, true));
        ASSERT_EQ(write(master, c.keys, std::strlen(c.keys)), static_cast<ssize_t>(std::strlen(c.keys)));
        ASSERT_EQ(ask("F2", "*", slave), 1);
        // Both ends stay open until the module has ended, as closing the master would hang up the
        // terminal it reads from.
        close(slave);
        close(master);
        const std::string t2 = title();
        const std::size_t at = t2.find("lines ");
        ASSERT_NE(at, std::string::npos) << t2;
        int first = 0, last = 0, total = 0;
        ASSERT_EQ(std::sscanf(t2.c_str() + at, "lines %d-%d of %d", &first, &last, &total), 3) << t2;
        EXPECT_EQ(last - first + 1, 9);
        EXPECT_GT(total, 27);
        // The last page is a full one: its 9 lines start 8 before the last line.
        EXPECT_EQ(first, c.first ? c.first : total - 8);
    }
}

TEST_F(Help, ThroughActivationAndTheHelpKey) {
    // The shipped copy of the help file, at its place in the system directory.
    fs::create_directory_symlink(DALMO_SYSTEM_DIR "/Q", ed.sysdir() + "/Q");
    ed.set_line(2, "*copy? / how does it work");
    dm::shm->first_line = 1;
    dm::shm->cur_row = 2;
    {
        dmtest::ModuleIo io;
        // The '?' in the line makes the editor start help in place of the copy, and the remark
        // after the slash plays no part.
        EXPECT_EQ(dm::activate(), 1);
    }
    EXPECT_EQ(title().substr(0, 12), " Help: COPY ");

    ed.set_line(2, "*CLEAR 4 6");
    ed.set_line(5, "*text");
    {
        dmtest::ModuleIo io;
        EXPECT_EQ(dm::activate(), 1);
    }
    // Shows that CLEAR really ran before help on it is asked for.
    EXPECT_EQ(text_of(5), "*");
    {
        dmtest::ModuleIo io;
        EXPECT_EQ(dm::help_module_start("HELP"), 1);  // F1: help on the command just activated
    }
    EXPECT_EQ(title().substr(0, 13), " Help: CLEAR ");
}

// --- the help file --------------------------------------------------------

std::map<std::string, std::string> topic_names_and_refs(std::vector<std::string>& refs,
                                                         std::vector<std::string>& duplicates) {
    // If the file cannot be opened, the loop does not run and both lists stay empty. The test on
    // the number of references catches this.
    std::ifstream in(kHelpFile);
    std::map<std::string, std::string> names;  // name -> topic
    std::string line, topic;
    while (std::getline(in, line)) {
        if (line.rfind("@TOPIC ", 0) == 0) {
            std::istringstream words(line.substr(7));
            std::string w;
            bool first = true;
            while (words >> w) {
                for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                // The first word of a @TOPIC line is the name of the topic and the others are
                // further names for it; every word, the first included, maps to the first.
                if (first) topic = w;
                first = false;
                // emplace() keeps the entry that is there, so a repeated word stays with its first
                // topic and is only recorded as a duplicate.
                if (!names.emplace(w, topic).second) duplicates.push_back(w);
            }
            continue;
        }
        // Braces before the first topic belong to no topic and are not collected.
        if (topic.empty()) continue;
        for (std::size_t i = line.find('{'); i != std::string::npos; i = line.find('{', i + 1)) {
            const std::size_t close = line.find('}', i);
            // Takes the text between the braces as it stands. Topic names are put in capitals but
            // references are not, so a reference in small letters fails. A brace that is not
            // closed on its line is left out.
            if (close != std::string::npos) refs.push_back(line.substr(i + 1, close - i - 1));
        }
    }
    return names;
}

TEST(HelpFile, EveryReferenceAndEveryWordHasItsTopic) {
    std::vector<std::string> refs, duplicates;
    const auto names = topic_names_and_refs(refs, duplicates);
    // The message is built only when the check fails, and then the list has a first element.
    EXPECT_TRUE(duplicates.empty()) << duplicates.front();
    // Without this, a file with no references would pass the loop below without a single check.
    EXPECT_GT(refs.size(), 100u);
    for (const std::string& r : refs) EXPECT_TRUE(names.count(r)) << "reference {" << r << "}";
    // Every entry of the command table has its topic.
    for (const dalmo_sdk::Command& c : dalmo_sdk::kCommands) EXPECT_TRUE(names.count(c.topic)) << c.word << ": " << c.topic;
    const char* words[] = {
        // the special keys
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "ALT-F2", "ALT-F3", "ALT-F4",
        "ALT-F5", "ALT-F6", "ALT-F7", "ALT-F9", "ALT-F10", "CTRL-END", "ESC", "ENTER", "TAB",
        "SHIFT-TAB", "BACKSPACE", "HOME", "END", "PGUP", "PGDN", "INS", "DEL", "UP", "DOWN", "LEFT",
        "RIGHT",
        // the F2 commands, the field and its parts
        "F2-TUTSTACK", "F2-DEMAC", "F2-L", "CONTROL", "LINES", "HEADER", "INDEX", "TUTSTACK",
    };
    for (const char* w : words) EXPECT_TRUE(names.count(w)) << w;
}

// The help module finds the topic of every entry of the command table, and
// the words of the built-in commands name topics of their own.
TEST_F(Help, EveryCommandShowsItsTopic) {
    std::vector<std::string> refs, duplicates;
    const auto names = topic_names_and_refs(refs, duplicates);
    for (const dalmo_sdk::Command& c : dalmo_sdk::kCommands) {
        SCOPED_TRACE(c.word);
        // Has to stop the test here, since at() throws for a name that is missing.
        ASSERT_TRUE(names.count(c.topic)) << c.topic;
        const std::string topic = names.at(c.topic);
        if (dalmo_sdk::is_builtin(c.runs) && c.match == dalmo_sdk::Match::word) {
            // A built-in command word must be the name of its topic, not a further name of
            // another. The path command is exempt, as its words share one topic: DISK shows PATH.
            EXPECT_TRUE(topic == c.word || c.runs == dalmo_sdk::Runs::path) << topic;
        }
        ASSERT_EQ(ask(c.topic), 1);
        // " Help: " is 7 characters and the closing blank one more, 12 in all for SAVE. The blank
        // keeps a longer name from passing for a shorter one, such as F10 for F1.
        EXPECT_EQ(title().substr(0, 7 + topic.size() + 1), " Help: " + topic + " ") << title();
    }
}

}  // namespace
