// Activation: the command part of a line, its words, the built-in table and
// the module mapping rules, seen from the program that actually starts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/commands.h"
#include "modules/sdk/words.h"
#include "support/headless_editor.h"

namespace fs = std::filesystem;

namespace {

class Activation : public testing::Test {
protected:
    dmtest::HeadlessEditor ed;
    // A probe under the host name of a DOS program file of the system dir.
    void program(std::string rel) {
        for (char& c : rel)
            if (c == '\\') c = '/';
        fs::path p = fs::path(ed.sysdir()) / rel;
        fs::create_directories(p.parent_path());
        if (fs::is_symlink(p)) return;
        fs::create_symlink(DALMO_BINARY_DIR "/test_modules/probe_module", p);
    }
    // Writes the line as line 5, puts the cursor on it and activates it.
    int activate(const std::string& text, std::uint16_t col = 1) {
        ed.set_line(5, "*" + text);
        dm::shm->cur_row = 5;
        dm::shm->cur_col = col;
        dm::shm->area64[0] = 0;
        return dm::activate();
    }
    std::string ran() { return dm::shm->area64; }
    std::string sys(const std::string& rest) { return std::string(dm::shm->esysd) + rest; }
};

TEST_F(Activation, MappingRulesChooseTheProgram) {
    struct Case { const char* line; const char* program; } cases[] = {
        {"T", "CTRIM"},          {"T2 x", "CTRIM"},      {"trim3", "CTRIM"},
        {"TAB1", ".\\TAB\\TAB"}, {"TUT3", "CTUT"},       {"TCHX", "CTCH"},
        {"SAVEP A", "CLOADP"},   {"INSERT", "CINS"},     {"system", "CINS"},
        {"C+1", "CPLUS"},        {"C", "CPLUS"},         {"L", "CPLUS"},
        {"HISTO", ".\\P\\P"},    {"GHISTO", ".\\G\\GP"}, {"REPLACE", "CFIND"},
        {"FILE", ".\\FI\\F"},    {"copy 1 2 3", "!CLEAR"}, {"FOO bar", "!FOO"},
        {"C+1=", "!C+1="},       {"sub\\prog", "sub\\prog"},
    };
    for (auto& c : cases) program(std::string(c.program) + ".EXE");
    program("!CLEAR");  // also found without ".EXE"
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        activate(c.line);
        std::string expect = sys(c.program) + ".EXE";
        if (std::string(c.program) == "sub\\prog") expect = sys("sub\\prog.EXE");
        EXPECT_EQ(ran(), expect);
    }
}

TEST_F(Activation, EqualsLeftOfTheCursorAndQuestionMarks) {
    program("CARI.EXE");
    program("CQ.EXE");
    activate("C+1=", 5);  // the cursor just right of '='
    EXPECT_EQ(ran(), sys("CARI.EXE"));
    EXPECT_STREQ(dm::activation.saved_command_word, "ARIT");
    dm::copy_text(dm::settings.qpath, "C:\\Q\\EDQ");
    activate("WHAT?");
    EXPECT_EQ(ran(), sys("CQ.EXE"));
    EXPECT_STREQ(dm::shm->module_info, ">C:\\Q\\EDQ");
}

// Which command takes a word: the built-in commands before every rule, a
// later rule over an earlier one, '?' over MASK and '/', and an '=' left of
// the cursor giving the help context even where a later rule names the
// program.
TEST_F(Activation, RulesTakeWordsInTheirOrder) {
    struct Case {
        const char* line;
        std::uint16_t col;
        const char* program;  // "" for none
        const char* info;     // the module info string afterwards
        const char* saved;    // the help context
    };
    const Case cases[] = {
        {"F", 1, "CQ", "F>C:\\Q\\EDQ", "F"},          // the built-in, not FILE's program
        {"HELP me", 1, "CQ", "HELP>C:\\Q\\EDQ", "HELP"},
        {"FILE", 1, ".\\FI\\F", "", "FILE"},
        {"TUTORX", 1, "CTUT", "", "TUTORX"},  // no built-in: the TUT rule
        {"-tut3 a", 1, "CTUT", "", "TUT3"},
        {"TUT?", 1, "CQ", ">C:\\Q\\EDQ", "TUT?"},
        {"MASK?", 1, "CQ", ">C:\\Q\\EDQ", "MASK?"},
        {"/X?", 1, "CQ", ">C:\\Q\\EDQ", "/X?"},
        {"MASKS", 1, ".\\FI\\ACT", "MASK", "MASKS"},
        {"TX", 1, "CTRIM", "", "TX"},
        {"TXY", 1, "!TXY", "", "TXY"},
        {"TRIMMED", 1, "CTRIM", "", "TRIMMED"},
        {"TABLE", 1, ".\\TAB\\TAB", "", "TABLE"},
        {"INSERTS", 1, "!INSERTS", "", "INSERTS"},
        {"L+", 1, "CPLUS", "", "L+"},
        {"C%", 1, "CPLUS", "", "C%"},
        {"L2", 1, "!L2", "", "L2"},
        {"CLEAR", 1, "!CLEAR", "", "CLEAR"},
        {"OUTPUT", 1, "!CLEAR", "", "OUTPUT"},
        {"HISTOG", 1, ".\\G\\GP", "", "HISTOG"},
        {"PLOT", 1, ".\\P\\P", "", "PLOT"},
        {"LOADP", 1, "CLOADP", "", "LOADP"},
        {"DELETE 3", 1, "CINS", "", "DELETE"},
        {"X =", 4, "CARI", "", "ARIT"},
        {"FIND x =", 9, "CFIND", "", "ARIT"},  // FIND's rule comes later; the context stays
        {"C=", 3, "CARI", "", "ARIT"},
        {"C=", 1, "!C=", "", "C="},
        {"LONGWORDNAME", 1, "!LONGWORDNAME", "", "LONGWORD"},
    };
    for (const Case& c : cases) {
        if (c.program[0]) program(std::string(c.program) + ".EXE");
    }
    dm::copy_text(dm::settings.qpath, "C:\\Q\\EDQ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dm::shm->module_info[0] = 0;
        EXPECT_EQ(activate(c.line, c.col), 1);
        EXPECT_EQ(ran(), sys(c.program) + ".EXE");
        EXPECT_STREQ(dm::shm->module_info, c.info);
        EXPECT_STREQ(dm::activation.saved_command_word, c.saved);
    }
    // A word that begins with '/' starts the demac it names.
    ed.key(' ');
    EXPECT_EQ(activate("/NOSUCH a"), 0);
    EXPECT_EQ(ran(), "");
    EXPECT_NE(dm::screen.last_report.text.find("Demac NOSUCH not found!"), std::string::npos);
}

// Every word of the command table that F3 offers reaches its own entry
// when it is activated, and an entry with a program runs exactly the file
// whose presence F3 checks.
TEST_F(Activation, EveryListedWordRunsItsEntry) {
    dm::copy_text(dm::settings.qpath, "C:\\Q\\EDQ");
    int modules = 0;
    for (const dalmo_sdk::Command& c : dalmo_sdk::kCommands) {
        if (!c.listed) continue;
        SCOPED_TRACE(c.word);
        EXPECT_EQ(dalmo_sdk::find_command(c.word), &c);
        if (dalmo_sdk::is_builtin(c.runs)) continue;
        ++modules;
        const std::string file = std::string(c.prefix) + c.program + ".EXE";
        program(file);
        EXPECT_EQ(activate(c.word), 1);
        EXPECT_EQ(ran(), sys(file));
    }
    EXPECT_EQ(modules, 28);
}

TEST_F(Activation, AProgramPathOfItsOwn) {
    program("OWN/PROG");
    std::string dospath = sys("OWN\\PROG");
    activate(dospath);
    EXPECT_EQ(ran(), dospath + ".EXE");
}

// A module program lies in the system directory or below it: no "..", drive,
// '/' or link to another directory reaches a program elsewhere.
TEST_F(Activation, ModuleProgramsStayInTheSystemDirectory) {
    const std::string temp = dm::shm->esysd;  // the test's own directory
    dm::copy_text(dm::shm->esysd, (temp + "SYS\\").c_str());
    program("OUT/PROG.EXE");
    program("SYS/SUB/PROG.EXE");
    program("SYS/PROG2.EXE");
    program("SYS/!FOO.EXE");
    program("SYS/TAB/TAB.EXE");
    fs::create_symlink(ed.sysdir() + "/OUT", ed.sysdir() + "/SYS/LINK");
    struct Case { std::string line; std::string runs; } cases[] = {
        {"..\\OUT\\PROG", ""},
        {"SUB/../../OUT/PROG", ""},
        {temp + "OUT\\PROG", ""},
        {"LINK\\PROG", ""},
        {"..\\..\\..\\..\\..\\..\\bin\\true", ""},
        {"SUB\\PROG", "SUB\\PROG.EXE"},
        {"SUB\\..\\PROG2", "SUB\\..\\PROG2.EXE"},
        {"FOO", "!FOO.EXE"},
        {"TAB1", ".\\TAB\\TAB.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dm::clear_screen(' ');
        ed.key(' ');
        const int result = activate(c.line);
        if (c.runs.empty()) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(ed.screen_shows("Operation not available!"));
            EXPECT_EQ(ran(), "");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(ran(), sys(c.runs));
            dm::direct_key();
        }
    }
}

TEST_F(Activation, CommandPartAndWords) {
    EXPECT_EQ(activate("   "), 0);
    dm::shm->run_mode = 1;
    EXPECT_EQ(activate(""), 0);
    EXPECT_EQ(dm::shm->run_mode, 0);

    program("!NAME.EXE");
    activate("NAME a / b c");
    EXPECT_EQ(dm::activation.word_count, 2);

    // Text before a 0xFE mark is ignored.
    activate(std::string("junk words \xFE") + "NAME x");
    EXPECT_EQ(ran(), sys("!NAME.EXE"));
    EXPECT_STREQ(dm::activation.words[1], "x");

    // A leading '-' and lower case still match; other words keep their case.
    activate("-name Mixed");
    EXPECT_EQ(ran(), sys("!name.EXE"));  // found without regard to case
    EXPECT_STREQ(dm::activation.module_name, "name");
    EXPECT_STREQ(dm::activation.command_word, "NAME");

    std::string many;
    for (int i = 1; i <= 30; ++i) many += "w" + std::to_string(i) + " ";
    activate("NAME " + many);
    EXPECT_EQ(dm::activation.word_count, 24);
    EXPECT_STREQ(dm::activation.words[23], "w23");
}

// One splitter for every reader of a line: separators in a row count as
// one, and the last word a caller asks for ends at its separator, the rest
// of the text as it was.
TEST(Words, SplitInPlace) {
    struct Case {
        const char* text;
        int max;
        std::vector<std::string> words;
        const char* rest;  // after the last word's NUL; null: it ran to the end
    } cases[] = {
        {"  LOAD,,X  Y,Z W", 3, {"LOAD", "X", "Y"}, "Z W"},
        {"A", 24, {"A"}, nullptr},
        {"A, ", 24, {"A"}, " "},
        {" ,, ", 24, {}, nullptr},
        {"", 24, {}, nullptr},
        {"A B", 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[64];
        dm::copy_text(text, c.text);
        char* w[24];
        const int n = dalmo_sdk::split_words(text, w, c.max);
        ASSERT_EQ(std::vector<std::string>(w, w + n), c.words);
        if (c.rest) {
            EXPECT_STREQ(w[n - 1] + std::strlen(w[n - 1]) + 1, c.rest);
        }
    }
}

// A module reads the words of the activated line that activation read: the
// same mark, separators, lone "/" and 24 words at most.
TEST_F(Activation, ModulesGetTheWordsOfActivation) {
    program("!NAME.EXE");
    std::string many, slash_late;
    for (int i = 1; i <= 30; ++i) many += "w" + std::to_string(i) + " ";
    for (int i = 1; i <= 27; ++i) slash_late += (i == 26 ? std::string("/") : "w" + std::to_string(i)) + ",";
    const std::string lines[] = {
        "NAME a / b c",
        "junk words \xFE NAME x,y",
        "  ,,-name  a,,b , ",
        "NAME a/b c/ /",
        "NAME " + many,
        "NAME " + slash_late,
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ASSERT_EQ(activate(line), 1);
        const std::vector<std::string> seen(dm::activation.words, dm::activation.words + dm::activation.word_count);
        EXPECT_EQ(module_line::command_words(ed.line(5)), seen);
    }
    EXPECT_EQ(dm::activation.word_count, 24);
}

TEST_F(Activation, EchoUnlessTheLineIsHidden) {
    program("!NAME.EXE");
    activate("NAME shown");
    EXPECT_NE(ed.row(6).find("NAME shown"), std::string::npos);
    ed.set_line(5, "?NAME hidden");
    dm::redraw();
    dm::activate();
    EXPECT_EQ(ed.row(6).find("NAME hidden"), std::string::npos);
}

TEST_F(Activation, MissingModule) {
    ed.key(' ');
    EXPECT_EQ(activate("NOSUCHTHING"), -1);
    dm::shm->run_mode = 1;  // during the run mode: silent, the run ends
    EXPECT_EQ(activate("NOSUCHTHING"), -1);
    EXPECT_EQ(dm::shm->run_mode, 0);
}

}  // namespace
