// TUT, demacs in the field: the module CTUT started for real on the headless
// editor. LIST writes a TUTOR line for each demac found, SHOW the text form
// of a demac, MAKE the demac file from such lines; a demac shown and made
// again is the same file. Bad input is refused and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"
#include "editor/app/dispatcher.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/demac_text.h"
#include "platform/dosfs.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using dmtest::field_bytes;
using dmtest::notice;

namespace {

using dmtest::slurp;

class Tut : public testing::Test {
protected:
    explicit Tut(dmtest::Shape shape = {101, 300, 20, 23, 72}) : ed(shape) {}
    dmtest::HeadlessEditor ed;

    void SetUp() override {
        dmtest::link_module(ed, "CTUT");
        fs::create_directory(ed.sysdir() + "/TUT");
        for (const auto& e : fs::directory_iterator(DALMO_SYSTEM_DIR "/TUT"))
            fs::copy_file(e.path(), ed.sysdir() + "/TUT/" + e.path().filename().string());
    }
    std::string file(const std::string& name) const { return ed.sysdir() + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    // The command on line n, started as activation starts it: TUT... runs
    // C + TUT. Standard input is no terminal, so a message waits for no key.
    int tut(std::uint16_t n, const std::string& command) {
        ed.set_line(n, "*" + command);
        dm::shm->first_line = 1;
        dm::shm->cur_row = n;
        dm::shm->cur_col = 1;
        dm::shm->module_info[0] = 0;
        dm::screen.notice_text = nullptr;
        dmtest::ModuleIo io;
        dm::set_module_name("TUT");
        return dm::start_module("C");
    }
    std::string message() const { return dmtest::message(ed); }
    // The report the module left for the notice line.
    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    // SHOW on line 2 and MAKE on the same line: the bytes of the file made.
    std::string shown_and_made(const std::string& name) {
        EXPECT_EQ(tut(2, "TUT SHOW " + name), 1) << message();
        EXPECT_EQ(tut(2, "TUT MAKE BACK"), 1) << message();
        return slurp(file("BACK.TUT"));
    }
};

TEST_F(Tut, ShownAndMadeAgainTheShippedDemacsAreTheSameFiles) {
    for (const char* name : {"DALMOERR", "TUTHELLO", "TUTORIAL"}) {
        SCOPED_TRACE(name);
        ed.set_line(1, "*above");
        ed.set_line(3, "*below, as it was");
        const std::string original = slurp(file(std::string("TUT/") + name + ".TUT"));
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(shown_and_made(name), original);
        // The text stands below the command, a blank line after it, and
        // what was below moved down.
        EXPECT_EQ(text(1), "*above");
        EXPECT_EQ(text(3).substr(0, 3), "*{T");
        std::uint16_t j = 3;
        while (j < dm::shm->ed2 && text(j) != "*") ++j;
        EXPECT_EQ(text(j + 1), "*below, as it was");
        EXPECT_NE(notice().find("BACK.TUT: " + std::to_string(original.size()) + " bytes"), std::string::npos)
            << notice();
        dm::clear_lines(1);
        for (std::uint16_t k = 1; k <= dm::shm->ed2; ++k) dm::shadow_index[k] = 0;
    }
}

// A demac recorded with the editor's keys: a blank at the end of a line, a
// control word typed in the recording menu, keys by their labels.
TEST_F(Tut, ARecordedDemacShownAndMadeAgainIsTheSameFile) {
    ed.place(1, 5, 1, 1);
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("REC"); ed.key(13);
    ed.text("ab "); ed.key(13); ed.ext(72); ed.text("x\x84");
    ed.ext(60); ed.key('T'); ed.key('C'); ed.text("pa note@"); ed.key(13);
    ed.ext(71); ed.ext(79); ed.text("  ");
    ed.ext(60); ed.key('T'); ed.key('E');
    ed.run_keys();
    ASSERT_EQ(dm::shm->demac_mode, 0);
    const std::string recorded = slurp(file("REC.TUT"));
    ASSERT_NE(recorded.find("ab \r"), std::string::npos);
    ASSERT_NE(recorded.find("\x01Tpa note@"), std::string::npos);
    ASSERT_EQ(recorded.substr(recorded.size() - 5), "  \x01T\xff");
    EXPECT_EQ(shown_and_made("REC"), recorded);
}

// A member of a demac library shows as far as the next member; made again,
// it is a demac file of its own with the same bytes.
TEST_F(Tut, AMemberOfALibraryShowsAsFarAsTheNextMember) {
    std::string lib;
    std::string error;
    ASSERT_TRUE(demac_text::build_library({{"one", "first\r"}, {"Two", "second\x01T\xff"}, {"three", "x"}}, lib, error));
    put("LIB.TUT", lib);
    EXPECT_EQ(shown_and_made("LIB-two"), "second\x01T\xff");
    EXPECT_EQ(shown_and_made("lib-THREE"), "x");
    ed.set_line(3, "*");
    EXPECT_EQ(tut(2, "TUT SHOW LIB-four"), -1);
    EXPECT_EQ(message(), "Demac LIB-four not found!  Press any key!");
}

// Every byte in every place, in a field as narrow as the text form allows.
class NarrowTut : public Tut {
protected:
    NarrowTut() : Tut({21, 500, 10, 23, 20}) {}
};

TEST_F(NarrowTut, EveryByteSurvivesInLinesOfTwentyColumns) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    put("ALL.TUT", all + "\x01TP12@34@" + all.substr(65, 60) + "@" + std::string(30, ' '));
    EXPECT_EQ(shown_and_made("ALL"), slurp(file("ALL.TUT")));
    // An empty demac shows as a remark, which makes the empty file again.
    put("EMPTY.TUT", "");
    EXPECT_EQ(shown_and_made("EMPTY"), "");
}

TEST_F(Tut, MakeNamesTheLineAndColumnOfTheFirstErrorAndWritesNothing) {
    struct Case {
        std::vector<const char*> lines;  // lines 3 ..., MAKE on line 2
        const char* message;
        int line, col;  // where the cursor goes
    };
    const Case cases[] = {
        {{"SAVE X{Esc}", "ab{Foo}cd"}, "Line 4 column 3: unknown key label {Foo}!", 4, 3},
        {{"{T Wait count=\"1\"", "more"}, "Line 3 column 1: {T Wait} without '}'!", 3, 1},
        {{"ok", "ok", "  {T Fly}"}, "Line 5 column 3: unknown control word {T Fly}!", 5, 3},
        {{"x{#300}"}, "Line 3 column 2: {#300}: a byte is {#n} with n from 0 to 255!", 3, 2},
        {{"{T Wait count=\"1"}, "Line 3 column 15: a value without its closing '\"'!", 3, 15},
        {{"\x84\x84{Up}\x01"}, "Line 3 column 7: a control character (1) in the text: write {#1} or its label!", 3, 7},
    };
    put("OLD.TUT", "the old file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::uint16_t j = 3;
        for (const char* l : c.lines) ed.set_line(j++, std::string("*") + l);
        ed.set_line(j, "*");
        ed.set_line(2, "*TUT MAKE OLD");
        const std::string before = field_bytes();
        EXPECT_EQ(tut(2, "TUT MAKE OLD"), -1);
        EXPECT_EQ(message(), std::string(c.message) + "  Press any key!");
        EXPECT_EQ(slurp(file("OLD.TUT")), "the old file");
        EXPECT_EQ(field_bytes(), before);
        EXPECT_EQ(dm::shm->first_line + dm::shm->cur_row - 1, c.line);
        EXPECT_EQ(dm::shm->cur_col, c.col);
        for (std::uint16_t k = 3; k <= j; ++k) ed.set_line(k, "*");
    }
}

TEST_F(Tut, RefusalsChangeNothing) {
    struct Case {
        const char* command;
        const char* message;
    };
    put("SMALL.TUT", "abc");
    ed.set_line(3, "*abc");
    const Case cases[] = {
        {"TUT SHOW NOSUCH", "Demac NOSUCH not found!"},
        {"TUT MAKE X 3 NOLABEL", "Line 'NOLABEL' not found!"},
        {"TUT", "Use: TUT LIST, TUT SHOW name, TUT MAKE name [from [to]]"},
        {"TUT SHOW", "Use: TUT LIST, TUT SHOW name, TUT MAKE name [from [to]]"},
        {"TUT FLY X", "Use: TUT LIST, TUT SHOW name, TUT MAKE name [from [to]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string before = field_bytes();
        EXPECT_EQ(tut(2, c.command), -1);
        EXPECT_EQ(message(), std::string(c.message) + "  Press any key!");
        ed.set_line(2, "*");
        EXPECT_EQ(field_bytes().substr(2 * 101), before.substr(2 * 101));
    }
    // Nothing below the line to make a demac of.
    ed.set_line(3, "*");
    EXPECT_EQ(tut(2, "TUT MAKE X"), -1);
    EXPECT_EQ(message(), "No lines below for the demac X!  Press any key!");
    EXPECT_FALSE(fs::exists(file("X.TUT")));
    // A name TUTOR would take for a library member.
    EXPECT_EQ(tut(2, "TUT MAKE A-B"), -1);
    EXPECT_EQ(message(), "No '-' in a demac name: TUTOR would play a library member!  Press any key!");
    EXPECT_FALSE(fs::exists(file("A-B.TUT")));
    // A target that cannot be written: the directory is not there.
    ed.set_line(3, "*abc");
    EXPECT_EQ(tut(2, "TUT MAKE NODIR\\X"), -1);
    EXPECT_EQ(message().substr(0, 20), "Cannot create demac ");
    // A demac whose text does not fit below the line: nothing is inserted.
    for (std::uint16_t k = 1; k <= dm::shm->ed2; ++k) ed.set_line(k, "*full " + std::to_string(k));
    const std::string full = field_bytes();
    EXPECT_EQ(tut(2, "TUT SHOW SMALL"), -1);
    EXPECT_EQ(message(), "Not room for 2 lines! (Use REDIM, please!)  Press any key!");
    ed.set_line(2, "*full 2");
    EXPECT_EQ(field_bytes(), full);
}

TEST_F(Tut, ListWritesATutorLineForEachDemacFound) {
    fs::create_directory(file("D"));
    dm::copy_text(dm::shm->edisk, (*platform::DosFs::instance().dos_path(ed.sysdir()) + "\\D\\").c_str());
    put("D/MINE.TUT", "12345");
    put("D/TUTHELLO.TUT", "hides the shipped one");
    ed.set_line(3, "*below");
    ASSERT_EQ(tut(2, "TUTLIST"), 1) << message();
    EXPECT_EQ(text(3).rfind("*TUTOR MINE     / 5 bytes, ", 0), 0u) << text(3);
    EXPECT_NE(text(3).find(", data directory"), std::string::npos) << text(3);
    EXPECT_EQ(text(4).rfind("*TUTOR TUTHELLO / 21 bytes, ", 0), 0u) << text(4);
    EXPECT_EQ(text(5).substr(0, 16), "*TUTOR DALMOERR ");
    EXPECT_NE(text(5).find(", system TUT\\"), std::string::npos) << text(5);
    EXPECT_EQ(text(6).substr(0, 16), "*TUTOR TUTORIAL ");
    EXPECT_EQ(text(7), "*below");
    EXPECT_EQ(notice(), "4 demacs found.");
    // Esc on a listed line plays that demac: the words after the '/' are
    // no tutstack entries.
    dm::shm->first_line = 1;
    dm::shm->cur_row = 3;
    ASSERT_EQ(dm::activate(), 1);
    EXPECT_EQ(dm::shm->demac_mode, 2);
    EXPECT_EQ(std::string(dm::shm->tutstack), "(empty)@");
}

}  // namespace
