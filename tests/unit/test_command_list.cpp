// The command list of F3, the module CT started for real on the headless
// editor: which words it lists (programs present or not, demacs found),
// their lines of help, narrowing by typing, and Enter writing the word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/params.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/commands.h"
#include "platform/dosfs.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;

namespace {

class CommandList : public testing::Test {
protected:
    // A window tall enough to show the whole list of the fixture.
    dmtest::HeadlessEditor ed{{41, 60, 6, 45, 72}};

    void SetUp() override {
        dmtest::link_module(ed, "CT");
        fs::create_directory(ed.sysdir() + "/D");
        dm::copy_text(dm::shm->edisk, (dos(ed.sysdir()) + "\\D\\").c_str());
        // Some programs of the mapping rules, not others; one reached by no
        // word (TUTX goes to CTUT), a directory that is no program.
        for (const char* p : {"CFIND", "FI/F", "!CLEAR", "!foo.exe", "!REDIM", "!TUTX", "CTCH.EXE"}) put(p, "");
        fs::create_directory(ed.sysdir() + "/!DIR");
        put("D/MINE.TUT", "\x01TMmy own demac@SAVE X\x80");
        put("TUT/MINE.TUT", "hidden by the one in the data directory");
        put("TUT/SHIPPED.tut", "abc");
        put("DM/OLD.TUT", "12345");
        put("Q/EDQ.HLP",
            "Remarks before the first topic.\n"
            "@TOPIC SAVE\n\nSAVE - save the edit field in a file\nmore\n"
            "@TOPIC UNAVAILABLE FIND FOO\nOperations that are not available\n"
            "@TOPIC PATH DISK\nPATH - change the data directory\n"
            "@TOPIC GOTOX GOTO\nnot the topic of GOTO\n"
            "@TOPIC GOTO\nGOTO - move the window\n"
            "@TOPIC SHIPPED\nShipped - a demac with a topic\n");
    }

    static std::string dos(const std::string& host) { return *platform::DosFs::instance().dos_path(host); }
    void put(const std::string& file, const std::string& bytes) const {
        const fs::path p = fs::path(ed.sysdir()) / file;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Starts the module as F3 does, on edit line `line`, with the keys
    // typed ahead (they end with Enter or Esc).
    int f3(const std::string& keys, std::uint16_t line = 5) {
        dm::shm->first_line = 1;
        dm::shm->cur_row = line;
        dm::shm->cur_col = 3;
        dm::shm->module_info[0] = 0;
        dmtest::ModuleIo io(keys);
        dm::set_module_name("T");
        return dm::start_module("C");
    }

    // The words and help lines of the list as the module left it on the
    // screen, and its title.
    std::vector<std::string> shown() const {
        std::vector<std::string> rows;
        for (int r = 3; r <= dm::shm->er3 + 1; ++r) {
            std::string s = ed.row(r);
            s.erase(s.find_last_not_of(' ') + 1);
            if (!s.empty()) rows.push_back(s);
        }
        return rows;
    }
    std::vector<std::string> words() const {
        std::vector<std::string> w;
        for (const std::string& r : shown()) w.push_back(r.substr(1, r.find(' ', 1) - 1));
        return w;
    }
    std::string help_of(const std::string& word) const {
        for (const std::string& r : shown())
            if (r.substr(1, r.find(' ', 1) - 1) == word) return r.substr(r.find_first_not_of(' ', r.find(' ', 1)));
        return "(not listed)";
    }
    std::string title() const {
        std::string s = ed.row(2);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
};

using Words = std::vector<std::string>;

TEST_F(CommandList, ListsTheCommandsTheModulesPresentAndTheDemacsFound) {
    ASSERT_EQ(f3("\x1b"), 1);
    EXPECT_EQ(dm::shm->er3, 45);
    EXPECT_EQ(words(), (Words{"CHECK", "CHILD",  "CLEAR", "COPR",    "COPY",  "DISK",  "DOS",     "F",
                              "FILE",  "FIND",   "FOO",   "GOTO",    "HELP",  "INIT",  "LOAD",    "OUTPUT",
                              "PATH",  "QPATH",  "REDIM", "REDO",    "REPLACE", "SAVE", "SCRATCH", "SET",
                              "SETUP", "SHADOW", "TCH",   "TIME",    "TUTOR", "UNDO",  "WAIT",    "/MINE",
                              "/OLD",  "/SHIPPED"}));
    EXPECT_EQ(title(), " Commands: 34 of 34");
    // Help: the topic's first line without "NAME - "; a topic of its own
    // name before an alias; a word the topic of missing modules names is
    // not available, whatever program it reaches; a demac's first remark; a
    // word without a topic its own text.
    EXPECT_EQ(help_of("SAVE"), "save the edit field in a file");
    EXPECT_EQ(help_of("DISK"), "change the data directory");
    EXPECT_EQ(help_of("GOTO"), "move the window");
    EXPECT_EQ(help_of("FIND"), "not available here (the module FIND)");
    EXPECT_EQ(help_of("FOO"), "the module !foo.exe");
    EXPECT_EQ(help_of("/MINE"), "my own demac");
    EXPECT_EQ(help_of("/SHIPPED"), "a demac with a topic");
    EXPECT_EQ(help_of("/OLD"), "demac, 5 bytes, system DM\\");
    EXPECT_EQ(help_of("TIME"), "a command of the editor");
    EXPECT_EQ(ed.attr(3, 2), dm::shm->attr_table['4']);  // the chosen word
    EXPECT_EQ(ed.attr(4, 2), dm::shm->attr_table[' ']);
    // The help file the parameter qpath names; the editor's field is as it
    // was.
    put("H/OTHER.HLP", "@TOPIC SAVE\nSAVE - keep the field on disk\n");
    std::snprintf(dm::shm->apu_text, sizeof dm::shm->apu_text, "ed1=41\nqpath=%s\\H\\OTHER\n",
                  dos(ed.sysdir()).c_str());
    ASSERT_EQ(f3("\x1b"), 1);
    EXPECT_EQ(help_of("SAVE"), "keep the field on disk");
    EXPECT_EQ(help_of("DISK"), "a command of the editor");
    // The help path QPATH set in the editor comes before the parameter.
    put("H/THIRD.HLP", "@TOPIC SAVE\nSAVE - what QPATH names\n");
    dm::copy_text(dm::settings.qpath, (dos(ed.sysdir()) + "\\H\\THIRD").c_str());
    ASSERT_EQ(f3("\x1b"), 1);
    EXPECT_EQ(help_of("SAVE"), "what QPATH names");
    dm::settings.qpath[0] = 0;
}

// With every program of the command table present, the list is the table's
// words (and the fixture's own program and demacs), each with the first
// line of its entry's topic in the shipped help file.
TEST_F(CommandList, TheListIsTheCommandTable) {
    fs::copy_file(DALMO_SOURCE_DIR "/system/Q/EDQ.HLP", ed.sysdir() + "/Q/EDQ.HLP",
                  fs::copy_options::overwrite_existing);
    std::vector<std::string> table;
    for (const dalmo_sdk::Command& c : dalmo_sdk::kCommands) {
        if (!c.listed) continue;
        table.push_back(c.word);
        if (dalmo_sdk::is_builtin(c.runs)) continue;
        std::string file = std::string(c.prefix) + c.program + ".EXE";  // .\P\P.EXE is P/P.EXE
        if (file.rfind(".\\", 0) == 0) file.erase(0, 2);
        std::replace(file.begin(), file.end(), '\\', '/');
        put(file, "");
    }
    table.push_back("FOO");  // the fixture's !foo.exe
    std::sort(table.begin(), table.end());
    for (const char* d : {"/MINE", "/OLD", "/SHIPPED"}) table.push_back(d);
    // The list is longer than the window: its first rows, then its last.
    ASSERT_EQ(f3("\x1b"), 1);
    EXPECT_EQ(title(), " Commands: " + std::to_string(table.size()) + " of " + std::to_string(table.size()));
    Words listed = words();
    std::map<std::string, std::string> help;
    for (const std::string& w : listed) help[w] = help_of(w);
    ASSERT_EQ(f3("\x1b[F\x1b"), 1);
    const Words last = words();
    for (const std::string& w : last) help[w] = help_of(w);
    ASSERT_LT(listed.size(), table.size());
    const auto overlap = std::find(last.begin(), last.end(), listed.back());
    ASSERT_NE(overlap, last.end());
    listed.insert(listed.end(), overlap + 1, last.end());
    EXPECT_EQ(listed, table);
    // Each table word has the help of its topic; the words of the modules
    // that are not available say so, with the name of their program.
    for (const dalmo_sdk::Command& c : dalmo_sdk::kCommands) {
        if (!c.listed) continue;
        SCOPED_TRACE(c.word);
        const std::string& h = help[c.word];
        const std::string unavailable[] = {"SET", "OUTPUT", "CHECK", "TCH"};
        if (std::find(std::begin(unavailable), std::end(unavailable), c.word) != std::end(unavailable)) {
            EXPECT_EQ(h, std::string("not available here (the module ") + c.program + ")");
        } else {
            EXPECT_NE(h, "a command of the editor");
            EXPECT_NE(h.rfind("the module ", 0), 0u) << h;
        }
    }
    EXPECT_EQ(help["TAB"], "tables of counts");
    EXPECT_EQ(help["DISK"], help["PATH"]);
    EXPECT_EQ(help["?"], help["HELP"]);
}

TEST_F(CommandList, TypingNarrowsAndEnterWritesTheWord) {
    struct Case {
        const char* line;  // line 5 before, control column first
        const char* keys;
        Words shown;       // the words in the last frame
        const char* after;
        int result;
    };
    const Case cases[] = {
        // Words that begin with the text, then those that contain it.
        {"*", "tu\x1b", {"TUTOR", "SETUP"}, "*", 1},
        {"*", "TU\r", {"TUTOR", "SETUP"}, "*TUTOR", 1},
        // A demac begins with its name; the arrows choose.
        {"*", "mi\r", {"/MINE"}, "*/MINE", 1},
        {"*", "tu\x1b[B\r", {"TUTOR", "SETUP"}, "*SETUP", 1},
        {"*", "tu\x1b[B\x1b[B\x1b[B\x1b[A\x1b[A\r", {"TUTOR", "SETUP"}, "*TUTOR", 1},
        {"*", "tu\x1b[F\r", {"TUTOR", "SETUP"}, "*SETUP", 1},   // End
        // Backspace widens; Enter on an empty list does nothing.
        {"*", "tux\r\x7f\r", {"TUTOR", "SETUP"}, "*TUTOR", 1},
        {"*", "tux\x1b", {}, "*", 1},
        // The text of the line moves right behind the word and a blank.
        {"*X.EDT", "loa\r", {"LOAD"}, "*LOAD X.EDT", 1},
        {"*  indented", "sav\r", {"SAVE"}, "*SAVE   indented", 1},
        {"Aline", "sav\r", {"SAVE"}, "ASAVE line", 1},
        // Esc leaves the line as it was.
        {"*X.EDT", "loa\x1b", {"LOAD"}, "*X.EDT", 1},
        // Refused: the text would be pushed past the last column (40), or
        // the line is protected.
        {"*012345678901234567890123456789012345", "sav\r", {"SAVE"}, "*012345678901234567890123456789012345", -1},
        {"_protected", "sav\r", {"SAVE"}, "_protected", -1},
        {"!typing ignored", "sav\r", {"SAVE"}, "!typing ignored", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.keys);
        ed.set_line(5, c.line);
        ed.set_line(6, "*the next line");
        EXPECT_EQ(f3(c.keys), c.result);
        if (c.result == 1) {
            EXPECT_EQ(words(), c.shown);
        }
        EXPECT_EQ(text(5), c.after);
        EXPECT_EQ(text(6), "*the next line");
    }
    // The line just fits: 35 characters and SAVE and a blank make 40.
    ed.set_line(5, "*01234567890123456789012345678901234");
    ASSERT_EQ(f3("sav\r"), 1);
    EXPECT_EQ(text(5), "*SAVE 01234567890123456789012345678901234");
    // The cursor stands after the word and its blank.
    ed.set_line(5, "*");
    ASSERT_EQ(f3("tim\r"), 1);
    EXPECT_EQ(text(5), "*TIME");
    EXPECT_EQ(dm::shm->cur_col, 6);
}

TEST_F(CommandList, TheColoursOfTheLineMoveWithItsText) {
    ed.set_line(5, "*X.EDT");
    ASSERT_EQ(dm::attach_shadow_line(5), 1);
    dm::line_ptr(dm::shadow_index[5])[1] = '5';  // the X
    ASSERT_EQ(f3("loa\r"), 1);
    ASSERT_EQ(text(5), "*LOAD X.EDT");
    ASSERT_NE(dm::shadow_index[5], 0);
    const std::uint8_t* sh = dm::line_ptr(dm::shadow_index[5]);
    EXPECT_EQ(sh[1], ' ');
    EXPECT_EQ(sh[6], '5');
}

}  // namespace
