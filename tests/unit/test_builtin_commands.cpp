// The built-in commands, run through activation as a user runs them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "editor/activate/activation.h"
#include "editor/activate/builtin_commands.h"
#include "editor/base/edit_field.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/shadow_pool_check.h"

namespace fs = std::filesystem;

namespace {

class Builtins : public testing::Test {
protected:
    static constexpr int W = 101;  // line length
    dmtest::HeadlessEditor ed{{W, 60, 8, 23, 72}};
    int run(const std::string& text, std::uint16_t line = 5) {
        // Put line `line` on the cursor row of a window starting at 1.
        dm::shm->first_line = 1;
        dm::shm->cur_row = line;
        dm::shm->first_col = dm::shm->cur_col = 1;
        ed.set_line(line, "*" + text);
        return dm::activate();
    }
    bool screen_has(const std::string& s) {
        for (int r = 1; r <= 25; ++r)
            if (ed.row(r).find(s) != std::string::npos) return true;
        return false;
    }
    void shadow(std::uint16_t line) {
        dm::shadow_index[line] = static_cast<std::uint16_t>(60 + line % 8 + 1);
        std::memset(dm::line_ptr(dm::shadow_index[line]), ' ', W);
        dm::line_ptr(dm::shadow_index[line])[3] = '3';
    }
};

TEST_F(Builtins, ScratchClearsFromTheLineDown) {
    for (int n = 1; n <= 60; ++n) ed.set_line(n, "*text " + std::to_string(n));
    shadow(2);
    shadow(59);
    EXPECT_EQ(run("SCRATCH", 3), 1);
    EXPECT_EQ(ed.line(2).substr(0, 7), "*text 2");
    for (int n = 3; n <= 60; ++n) ASSERT_EQ(ed.line(n), "*" + std::string(W - 1, ' '));
    EXPECT_NE(dm::shadow_index[2], 0);
    EXPECT_EQ(dm::shadow_index[59], 0);
    EXPECT_EQ(dm::line_ptr(60 + 59 % 8 + 1)[0], 0);  // the slot is free again
}

TEST_F(Builtins, MissingWordsAreReportedWithTheWordAsTyped) {
    ed.key(' ');
    EXPECT_EQ(run("save"), 1);
    EXPECT_TRUE(screen_has("Incomplete save operation!"));
    for (const char* cmd : {"GOTO", "WAIT", "SHADOW 1", "INIT 30"}) {
        ed.key(' ');
        EXPECT_EQ(run(cmd), -1) << cmd;
    }
    EXPECT_EQ(run("PATH"), -1);  // silent
    EXPECT_EQ(run("QPATH"), -1);
    EXPECT_EQ(run("DOS"), -1);
}

TEST_F(Builtins, GotoPlacesTheWindow) {
    ed.set_line(50, "*last text");
    EXPECT_EQ(run("GOTO END"), 1);
    EXPECT_EQ(dm::shm->first_line, 60 - 23 + 1);  // line 50 lies in the last window
    EXPECT_EQ(dm::current_line(), 50);
    EXPECT_EQ(run("GOTO 1"), 2);  // already at the top: only the line is redrawn
    EXPECT_EQ(run("GOTO 10 30"), 1);
    EXPECT_EQ(dm::shm->first_line, 10);
    EXPECT_EQ(dm::current_line(), 30);
    ed.key(' ');
    EXPECT_EQ(run("GOTO 10 3"), -1);  // the cursor line lies above the first line
    EXPECT_EQ(run("GOTO 1 1 7"), 2);  // the window did not move
    EXPECT_EQ(dm::shm->cur_col, 7);
    EXPECT_EQ(run("GOTO 1 1 99"), 1);  // beyond ec3: the column stays
    EXPECT_EQ(dm::shm->cur_col, 1);
}

// The cursor line of GOTO is never above the first line, and it lands in
// the window even when it lies a whole window below the first line.
TEST_F(Builtins, GotoKeepsTheCursorInTheWindow) {
    ed.set_line(16, "z");
    struct Case { const char* line; int keys; int result; int first; int current; } cases[] = {
        {"GOTO 20 z5", 1, -1, 1, 5},     // "z5" has no offset: no 'z' from line 20 on
        {"GOTO 20 CUR", 1, -1, 1, 5},    // the cursor (line 5) lies above line 20
        {"GOTO 10 z+6", 0, 1, 10, 22},
        {"GOTO 10 32", 0, 1, 10, 32},    // er3 - 1 below: the last row
        {"GOTO 10 33", 0, 1, 11, 33},    // er3 below: the window follows
        {"GOTO 10 60", 0, 1, 38, 60},
        {"GOTO 50 60", 0, 1, 38, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (int k = 0; k < c.keys; ++k) ed.key(' ');
        EXPECT_EQ(run(c.line), c.result);
        EXPECT_EQ(dm::shm->first_line, c.first);
        EXPECT_EQ(dm::current_line(), c.current);
        EXPECT_GE(dm::shm->cur_row, 1);
        EXPECT_LE(dm::shm->cur_row, dm::shm->er3);
        EXPECT_FALSE(platform::Keyboard::instance().key_waiting()) << "one key per message";
    }
}

TEST_F(Builtins, TimeReplacesTheText) {
    ed.set_line(4, "_old text that is long enough to be replaced");
    dm::shm->cur_row = 4;
    const char* words[] = {"TIME"};
    EXPECT_EQ(dm::cmd_time(dm::Words(words, 1)), 2);
    std::string l = ed.line(4);
    EXPECT_EQ(l[0], '_');
    EXPECT_EQ(l.substr(1, 5), "TIME ");
    EXPECT_EQ(l.find("old"), std::string::npos);
    EXPECT_EQ(l.size(), std::size_t(W));
}

TEST_F(Builtins, PathChecksAndNormalises) {
    dm::copy_text(dm::settings.last_disk, "Y:");
    dm::copy_text(dm::shm->sysdrive, "C:");
    EXPECT_EQ(run("PATH c:\\data"), 2);
    EXPECT_STREQ(dm::shm->edisk, "C:\\DATA\\");
    EXPECT_EQ(run("DISK D:"), 2);
    EXPECT_STREQ(dm::shm->edisk, "D:");
    EXPECT_EQ(run("PATH \\work"), 2);
    EXPECT_STREQ(dm::shm->edisk, "C:\\WORK\\");
    ed.key(' ');
    EXPECT_EQ(run("PATH Z:\\X"), -1);
    EXPECT_TRUE(screen_has("Incorrect path!"));
    ed.key(' ');
    EXPECT_EQ(run("PATH C:\\" + std::string(70, 'A')), -1);
    EXPECT_STREQ(dm::shm->edisk, "C:\\WORK\\");
}

TEST_F(Builtins, QpathTakesTheRestOfTheLine) {
    EXPECT_EQ(run("QPATH C:\\HELP\\EDQ more"), 2);
    EXPECT_EQ(std::string(dm::settings.qpath).substr(0, 16), "C:\\HELP\\EDQ more");
}

TEST_F(Builtins, ShadowSetsOneAttribute) {
    EXPECT_EQ(run("SHADOW 65 30"), 1);
    EXPECT_EQ(dm::shm->attr_table['A'], 30);
    EXPECT_EQ(run("SHADOW 300 1"), 1);  // no such entry: nothing changes
    EXPECT_EQ(dm::shm->attr_table[300 & 0xFF], 0x07);
}

TEST_F(Builtins, InitMakesANewFieldOrNothing) {
    ed.set_line(1, "*keep");
    EXPECT_EQ(run("INIT 20 80"), -1);      // fewer lines than er3
    EXPECT_EQ(run("INIT 30 300"), -1);     // too long a line
    EXPECT_EQ(run("INIT 30 0"), -1);       // no text column
    EXPECT_EQ(run("INIT 30 -5"), -1);
    EXPECT_EQ(run("INIT 30 80 -1"), -1);
    EXPECT_EQ(run("INIT 700 100 0"), 1);   // 70,700 bytes: nothing changes
    EXPECT_EQ(run("INIT 40000 1 0"), 1);   // 80,000 bytes: a size is not cut to 16 bits
    EXPECT_EQ(dm::shm->ed1, W);
    EXPECT_EQ(ed.line(1).substr(0, 5), "*keep");
    dm::edit.typing_shadow = 3;
    EXPECT_EQ(run("INIT 200 80 10"), 1);
    EXPECT_EQ(dm::shm->ed1, 81);
    EXPECT_EQ(dm::shm->ed2, 200);
    EXPECT_EQ(dm::shm->ed3, 10);
    EXPECT_EQ(dm::shm->last_col, 80);
    EXPECT_EQ(dm::shm->shadow_max, 10);
    EXPECT_EQ(dm::edit.typing_shadow, 0);
    EXPECT_EQ(ed.line(1), "*" + std::string(80, ' '));
}

TEST_F(Builtins, SaveAndLoadThroughClear) {
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    for (int n = 1; n <= 60; ++n) ed.set_line(n, "*row " + std::to_string(n));
    shadow(7);
    EXPECT_EQ(run("SAVE MINE / the rest is comment"), 1);
    std::string before(reinterpret_cast<char*>(dm::field), 60 * W);
    ASSERT_TRUE(fs::exists(ed.sysdir() + "/MINE.EDT"));
    EXPECT_EQ(run("SCRATCH", 1), 1);
    EXPECT_EQ(run("LOAD MINE 50 55 4", 1), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::field), 60 * W), before);
    EXPECT_NE(dm::shadow_index[7], 0);
    EXPECT_EQ(dm::shm->first_line, 60 - 23 + 1);
    EXPECT_EQ(dm::current_line(), 55);
    EXPECT_EQ(dm::shm->cur_col, 4);
    EXPECT_EQ(dm::activation.line_jump, 1);
}

// A data directory with a dot in its path (~/.local, /tmp/x.y): SAVE and
// LOAD still add ".EDT" to a plain name.
TEST_F(Builtins, SaveAndLoadInADirectoryWithADot) {
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    fs::create_directories(ed.sysdir() + "/my.data");
    dm::copy_text(dm::shm->edisk, dm::shm->esysd);
    dm::append_text(dm::shm->edisk, "MY.DATA\\");
    ed.set_line(3, "*the notes");
    EXPECT_EQ(run("SAVE NOTES", 1), 1);
    EXPECT_TRUE(fs::exists(ed.sysdir() + "/my.data/NOTES.EDT"));
    EXPECT_FALSE(fs::exists(ed.sysdir() + "/my.data/NOTES"));
    EXPECT_EQ(run("SCRATCH", 1), 1);
    fs::rename(ed.sysdir() + "/my.data/NOTES.EDT", ed.sysdir() + "/my.data/PLAN.EDT");
    EXPECT_EQ(run("LOAD PLAN", 1), 1);
    EXPECT_EQ(ed.line(3).substr(0, 10), "*the notes");
    EXPECT_STREQ(dm::shm->edit_file_name, (std::string(dm::shm->edisk) + "PLAN.EDT").c_str());
}

TEST_F(Builtins, SetupKeepsTheTutstackAndClearsTheField) {
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    std::ofstream(ed.sysdir() + "/S.APU") << "ed1=81\ned2=200\n";
    dm::copy_text(dm::shm->tutstack, "one@two@");
    ed.set_line(1, "*text");
    EXPECT_EQ(run("SETUP S.APU", 1), 1);
    EXPECT_STREQ(dm::shm->tutstack, "one@two@");
    EXPECT_EQ(dm::shm->ed2, 200);
    EXPECT_EQ(dm::shm->last_col, 80);
    EXPECT_EQ(ed.line(1), "*" + std::string(80, ' '));
    // A file that breaks the limits keeps the field as it is.
    std::ofstream(ed.sysdir() + "/BAD.APU") << "ed1=253\ned2=300\n";
    ed.set_line(1, "*still here");
    ed.key(' ');
    EXPECT_EQ(run("SETUP BAD.APU", 2), -1);
    EXPECT_EQ(dm::shm->ed1, 81);
    EXPECT_EQ(ed.line(1).substr(0, 11), "*still here");
}

// A parameter file that breaks a limit is refused with the parameter and
// the limit it breaks.
TEST_F(Builtins, SetupNamesTheLimitAParameterBreaks) {
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    const struct {
        const char* apu;
        const char* message;
    } cases[] = {
        {"ed2=0\n", "Parameter ed2=0 is smaller than 1!"},
        {"ed2=many\ner3=0\n", "Parameter ed2=0 is smaller than 1!"},
        {"ed2=5\ner3=10\n", "Parameter ed2=5 is smaller than er3=10!"},
        {"ed1=254\n", "Parameter ed1=254 is outside 2..253!"},
        {"ed3=-1\n", "Parameter ed3=-1 is negative!"},
        {nullptr, "BAD.APU missing!"},
    };
    // The parameters in force stay what they were, text and all.
    const std::string before(dm::shm->apu_text);
    const char* file = std::getenv("DALMO_APU");
    const std::string file_before = file ? file : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(ed.sysdir() + "/BAD.APU");
        if (c.apu) std::ofstream(ed.sysdir() + "/BAD.APU") << c.apu;
        ed.key(' ');
        EXPECT_EQ(run("SETUP BAD.APU", 2), -1);
        EXPECT_TRUE(screen_has(c.message));
        EXPECT_EQ(dm::shm->ed2, 60);
        EXPECT_EQ(std::string(dm::shm->apu_text), before);
        file = std::getenv("DALMO_APU");
        EXPECT_EQ(file ? file : "", file_before);
    }
}

// Commands that clear or rebuild the field while line 2's shadow is being
// edited in line 3: the mode ends, line 3 is its own text (cleared, or kept
// through the rebuild) and switching the mode again starts it afresh.
TEST_F(Builtins, CommandsOnTheWholeFieldEndShadowLineEditing) {
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    fs::create_symlink(DALMO_SYSTEM_DIR "/!REDIM", ed.sysdir() + "/!REDIM");
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    std::ofstream(ed.sysdir() + "/S.APU") << "ed1=81\ned2=200\n";
    struct Case { const char* command; const char* line3; } cases[] = {
        {"SCRATCH", "*"},
        {"REDIM 60 90", "*three"},
        {"SETUP S.APU", "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dm::forget_shadow_edit();  // a failed case leaves nothing behind
        ed.set_line(3, "*three");
        dmtest::shade(3, 1, 3, '3');
        ed.place(1, 2, 1, 1);
        dm::shadow_edit();
        ASSERT_EQ(dm::edit.shadow_edit_line, 3);
        EXPECT_EQ(run(c.command, 1), 1);
        EXPECT_EQ(dm::edit.shadow_edit_line, 0);
        EXPECT_EQ(dmtest::shadow_pool_fault(), "");
        EXPECT_EQ(dmtest::trimmed(ed.line(3)), c.line3);
        ed.place(1, 2, 1, 1);
        dm::shadow_edit();
        dm::shadow_edit();
        EXPECT_EQ(dmtest::trimmed(ed.line(3)), c.line3);
        EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    }
}

TEST_F(Builtins, ChildPassesTheWordsAsWritten) {
    const std::string script = ed.sysdir() + "/args.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$#:$*\" > \"$(dirname \"$0\")/args.out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::string prog = std::string(dm::shm->esysd) + "args.sh";
    auto args = [&] {
        std::ifstream in(ed.sysdir() + "/args.out");
        std::string l;
        std::getline(in, l);
        fs::remove(ed.sysdir() + "/args.out");
        return l;
    };
    EXPECT_EQ(run("CHILD " + prog), 1);
    EXPECT_EQ(args(), "0:");
    EXPECT_EQ(run("CHILD " + prog + " one / two"), 1);  // "/" is an argument here
    EXPECT_EQ(args(), "3:one / two");
    ed.key(' ');
    EXPECT_EQ(run("CHILD C:\\NO\\SUCH\\PROGRAM"), 1);
    EXPECT_TRUE(screen_has("Operation not available!"));
}

// Odd arguments: a message or a refusal, never a broken window or field.
TEST_F(Builtins, OddArgumentsKeepTheInvariants) {
    struct Case { const char* line; int keys; } cases[] = {
        {"GOTO 99999999999999", 1}, {"GOTO -5", 1},        {"GOTO 0", 1},
        {"GOTO 1 2 3 4 5 6 7", 0},  {"GOTO 1 1 0", 0},     {"GOTO 1 1 -3 9", 0},
        {"WAIT abc", 0},            {"WAIT -5", 0},        {"SHADOW x y", 0},
        {"SHADOW -1 5", 0},         {"INIT abc def", 0},   {"INIT 99999 99999", 0},
        {"LOAD", 1},                {"PATH ::::", 1},      {"QPATH x", 0},
        {"TIME extra words", 0},    {"SCRATCH 1 2 3", 0},
    };
    ed.set_line(1, "*keep me");
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (int k = 0; k < c.keys; ++k) ed.key(' ');
        run(c.line, 10);
        auto& r = *dm::shm;
        EXPECT_EQ(r.ed1, W);
        EXPECT_LE(r.first_line + r.er3 - 1, r.ed2);
        EXPECT_GE(r.cur_row, 1);
        EXPECT_LE(r.cur_row, r.er3);
        EXPECT_LE(r.cur_col, r.ec3);
        EXPECT_LE(r.first_col + r.cur_col - 1, r.last_col);
        EXPECT_FALSE(dm::restore_invariants(r.ed1, r.ed2, r.ed3));
        EXPECT_EQ(ed.line(1).substr(0, 8), "*keep me");
    }
}

TEST_F(Builtins, WaitEndsAtAKeyThatStaysUnread) {
    ed.key('x');
    EXPECT_EQ(run("WAIT 30"), 2);
    platform::PcKey k = platform::Keyboard::instance().read();
    EXPECT_EQ(k.ch, 'x');
}

// WAIT keeps the header clock going, and with it the alarm (an idle task).
TEST_F(Builtins, AnAlarmDueDuringWaitIsShown) {
    dm::copy_text(dm::shm->apu_text, "alarm=00:00:00\n");
    ed.key_after(1, '#');
    ed.key_after(1, 'x');  // ends the wait
    EXPECT_EQ(run("WAIT 30"), 2);
    EXPECT_EQ(dm::shm->alarm_given, 1);
    EXPECT_EQ(ed.bells(), 1);
}

}  // namespace
