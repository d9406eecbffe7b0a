// DM started on a text file: the command line, the field that is made to
// hold the file, the file written back (by the editor at the exit and by
// SAVEP alone) and the question before the exit, on the headless editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/activate/builtin_commands.h"
#include "editor/activate/field_file.h"
#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/field_text.h"
#include "modules/sdk/text_rewrite.h"
#include "platform/dosfs.h"
#include "support/env_guard.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using dmtest::slurp;
using dmtest::spit;

TEST(CommandLine, OptionsNameAndErrors) {
    struct Case {
        std::vector<const char*> args;
        const char* apu;
        bool edit;
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {{}, nullptr, false, nullptr, ""},
        {{"notes.txt"}, nullptr, false, "notes.txt", ""},
        {{"/S:D:\\MY.APU", "LESSON"}, "D:\\MY.APU", false, "LESSON", ""},
        {{"-e", "new.txt"}, nullptr, true, "new.txt", ""},
        {{"/S:X.APU", "--edit", "new.txt"}, "X.APU", true, "new.txt", ""},
        {{"--", "-odd.txt"}, nullptr, false, "-odd.txt", ""},
        {{"-e", "--", "--bogus"}, nullptr, true, "--bogus", ""},
        {{"-"}, nullptr, false, "-", ""},
        {{"notes.txt", "--bogus"}, nullptr, false, "notes.txt", ""},  // what follows the name is not read
        {{"--bogus"}, nullptr, false, nullptr, "unknown option --bogus"},
        {{"-x", "notes.txt"}, nullptr, false, nullptr, "unknown option -x"},
        {{"-e"}, nullptr, true, nullptr, "-e needs the name of a file"},
        {{"-e", "--"}, nullptr, true, nullptr, "-e needs the name of a file"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        std::string trace;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            trace += std::string(a) + " ";
        }
        SCOPED_TRACE(trace);
        const dm::CommandLine cl = dm::parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_STREQ(cl.apu, c.apu);
        EXPECT_EQ(cl.edit, c.edit);
        EXPECT_STREQ(cl.name, c.name);
        EXPECT_EQ(cl.error, c.error);
    }
    char help[] = "--help", version[] = "--version";
    char* h[] = {help};
    char* v[] = {version};
    EXPECT_TRUE(dm::parse_command_line(1, h).help);
    EXPECT_TRUE(dm::parse_command_line(1, v).version);
}

// Which names on the command line are text files: existing files from the
// working directory that are no demacs, and any name with -e.
TEST(CommandLine, ANameIsATextFileOrADemac) {
    dmtest::TempDir dir;
    const std::string d = dir.path();
    spit(d + "/notes.txt", "x\n");
    spit(d + "/LESSON.TUT", "x");
    spit(d + "/README", "x\n");
    fs::create_directory(d + "/sub.txt");
    platform::DosFs::instance().configure(nullptr, d);
    const dmtest::EnvGuard env{"HOME"};
    setenv("HOME", d.c_str(), 1);
    struct Case {
        const char* name;
        bool edit, text;
    };
    const Case cases[] = {
        {"notes.txt", false, true},     {"README", false, true},         {"~/notes.txt", false, true},
        {"./notes.txt", false, true},   {"missing.txt", false, false},   {"LESSON.TUT", false, false},
        {"./LESSON.TUT", false, true},  {"lesson.tut", false, false},    {"sub.txt", false, false},
        {"missing.txt", true, true},    {"LESSON.TUT", true, true},      {"LESSON", false, false},
    };
    for (const Case& c : cases) {
        dm::CommandLine cl;
        cl.name = c.name;
        cl.edit = c.edit;
        EXPECT_EQ(dm::names_text_file(cl), c.text) << c.name << (c.edit ? " with -e" : "");
    }
    EXPECT_FALSE(dm::names_text_file(dm::CommandLine{}));
}

TEST(FieldFit, TheFieldGrowsToTheFileWithinTheLimits) {
    struct Case {
        std::size_t lines, longest;
        long ed1, ed2, ed3, least;
        bool ok;
        std::uint16_t want1, want2, want3;
    };
    const Case cases[] = {
        {3, 10, 101, 100, 20, 23, true, 101, 100, 20},     // fits the configured field
        {0, 0, 101, 100, 20, 23, true, 101, 100, 20},      // an empty (new) file
        {3, 150, 101, 100, 20, 23, true, 151, 100, 20},    // longer lines
        {500, 80, 101, 100, 20, 23, true, 101, 600, 20},   // more lines, and room below them
        {100, 10, 101, 100, 20, 23, true, 101, 200, 20},   // a full field gets room too
        {640, 80, 101, 100, 20, 23, true, 101, 640, 8},    // shadow lines give way
        {700, 80, 101, 100, 20, 23, true, 93, 700, 4},     // lines narrowed toward the text
        {5, 252, 101, 100, 20, 23, true, 253, 100, 20},    // the widest lines
        {259, 252, 101, 100, 20, 23, true, 253, 259, 0},   // 65,527 bytes
        {260, 252, 101, 100, 20, 23, false, 0, 0, 0},      // one line too many
        {1, 253, 101, 100, 20, 23, false, 0, 0, 0},        // one column too many
        {32767, 1, 101, 100, 20, 1, true, 2, 32767, 0},    // the most lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines of " + std::to_string(c.longest));
        const dm::FieldFit f = dm::fit_text_field(c.lines, c.longest, c.ed1, c.ed2, c.ed3, c.least);
        ASSERT_EQ(f.ok, c.ok);
        if (!f.ok) continue;
        EXPECT_EQ(f.ed1, c.want1);
        EXPECT_EQ(f.ed2, c.want2);
        EXPECT_EQ(f.ed3, c.want3);
        // Whatever the case, a field the allocator takes, that holds the text.
        EXPECT_LE((long(f.ed2) + f.ed3) * f.ed1, 65535);
        EXPECT_LE(f.ed1, 253);
        EXPECT_GE(f.ed1, std::max<std::size_t>(c.longest, 1) + 1);
        EXPECT_GE(f.ed2, std::max<long>(long(c.lines), c.least));
    }
}

TEST(FieldText, TheFieldAsTheTextOfItsFile) {
    const std::size_t ed1 = 11;
    auto field_of = [&](std::vector<std::string> lines) {
        std::string f;
        for (std::string l : lines) f += (l + std::string(ed1, ' ')).substr(0, ed1);
        return f;
    };
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    const Case cases[] = {
        {{"*", "*", "*"}, ""},
        {{"*one  ", "*", "*two", "*", "*"}, "one\n\ntwo\n"},      // up to the last line with text
        {{"*\x84" "\xDB", "*"}, "\xC3\xA4\xE2\x96\x88\n"},             // code page 437 as UTF-8
        {{"*text", "*SAVEP", "*"}, "text\n"},                     // the write command is no text
        {{"*SAVEP", "*text", "* -savep / now"}, "text\n"},
        {{"*SAVEP x", "*SAVEPX", "*x SAVEP"}, "SAVEP x\nSAVEPX\nx SAVEP\n"},
    };
    for (const Case& c : cases) {
        const std::string f = field_of(c.lines);
        EXPECT_EQ(text_file::field_text(reinterpret_cast<const std::uint8_t*>(f.data()), ed1, c.lines.size()),
                  c.text)
            << c.lines[0];
    }
    for (const char* cmd : {"*SAVEP", "*savep", "*-SAVEP", "*  SAVEP  / a note", "*SAVEP,/", "*SAVEP /"}) {
        const std::string f = field_of({cmd});
        EXPECT_TRUE(text_file::is_write_command(reinterpret_cast<const std::uint8_t*>(f.data()), ed1)) << cmd;
    }
    for (const char* cmd : {"*SAVEP a", "*SAVEP /x", "*SAVE", "*-", "*", "*SAVEPP"}) {
        const std::string f = field_of({cmd});
        EXPECT_FALSE(text_file::is_write_command(reinterpret_cast<const std::uint8_t*>(f.data()), ed1)) << cmd;
    }
}

class FieldFileTest : public testing::Test {
protected:
    // 40 text columns, 30 lines, 6 shadow lines, a window of 10 lines.
    dmtest::HeadlessEditor ed{{41, 30, 6, 10, 72}};

    void SetUp() override {
        for (const char* p : {"CLOADP", "!CLEAR"}) dmtest::link_module(ed, p);
    }

    std::string host(const std::string& name) const { return ed.sysdir() + "/" + name; }
    std::string dos(const std::string& name) const {
        return *platform::DosFs::instance().dos_path(host(name));
    }
    // DM started on the file: read, checked and taken as the field.
    dm::TextFileRead open(const std::string& name, bool may_be_new = false) {
        dm::TextFileRead r = dm::read_text_file(dos(name), name, may_be_new);
        if (r.why.empty()) {
            EXPECT_EQ(dm::take_text_file(dos(name), r), 1);
        }
        return r;
    }
    std::string text_of(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    int run(std::uint16_t n, const std::string& command) {
        ed.set_line(n, command);
        dm::screen.notice_text = nullptr;
        ed.place(1, n, 1, 1);
        return dm::activate();
    }
};

TEST_F(FieldFileTest, TheFileFillsAFieldNamedInTheHeader) {
    spit(host("notes.txt"), "hello file\r\nsecond\tline\r\n\xEF\xBF\xBF x\n");
    open("notes.txt");
    EXPECT_EQ(text_of(1), "*hello file");
    EXPECT_EQ(text_of(2), "*second  line");
    EXPECT_EQ(text_of(3), "*? x");
    EXPECT_EQ(text_of(4), "*");
    EXPECT_EQ(std::string(dm::shm->header_title), "notes.txt       ");
    dm::redraw();
    EXPECT_NE(ed.row(1).find(" notes.txt        "), std::string::npos) << ed.row(1);
    EXPECT_EQ(dmtest::notice(), "notes.txt: 3 lines read, 1 character as ?, 1 tab as blanks, CR LF kept");
    EXPECT_EQ(std::string(std::getenv("DALMO_TEXT_FILE")), dos("notes.txt"));
    EXPECT_FALSE(dm::field_file_changed());
    EXPECT_EQ(dm::shm->edit_file_name[0], 0);  // no edit file was loaded

    // A field too small grows: lines of 120 columns and 150 lines.
    std::string big;
    for (int i = 1; i <= 150; ++i) {
        const std::string n = std::to_string(i);
        big += n + std::string(119 - n.size(), '-') + "|\n";
    }
    spit(host("big.txt"), big);
    open("big.txt");
    EXPECT_EQ(dm::shm->ed1, 121);
    EXPECT_EQ(dm::shm->last_col, 120);
    EXPECT_EQ(dm::shm->ed2, 250);
    EXPECT_EQ(dm::shm->last_line, 250);
    EXPECT_EQ(text_of(150).size(), 121u);
    EXPECT_EQ(text_of(150).back(), '|');
    EXPECT_EQ(dm::current_field_text(), big);  // nothing cut, nothing lost
    EXPECT_EQ(std::string(dm::shm->header_title), "big.txt         ");
    EXPECT_EQ(dmtest::notice(), "big.txt: 150 lines read");
    dm::redraw();  // as the start-up does
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST_F(FieldFileTest, WhatNoFieldHoldsIsRefusedBeforeAnythingChanges) {
    spit(host("wide.txt"), "short\n" + std::string(253, 'w') + "\n");
    spit(host("blanks.txt"), std::string(252, 'b') + "          \n");  // blanks at the end do not count
    std::string tall;
    for (int i = 0; i < 300; ++i) tall += std::string(252, 't') + "\n";
    spit(host("tall.txt"), tall);
    fs::create_directory(host("dir.txt"));
    struct Case {
        std::string name;
        bool may_be_new;
        std::string why;
    };
    const Case cases[] = {
        {"wide.txt", false, "line 2 of wide.txt has 253 columns; the lines of an edit field hold 252 at most"},
        {"tall.txt", false,
         "tall.txt has 300 lines of up to 252 columns; an edit field (64 KB) holds 259 lines of 252 columns"},
        {"dir.txt", false, "dir.txt is a directory"},
        {"missing.txt", false, "missing.txt: No such file or directory"},
        {"missing.txt", true, ""},
        {"blanks.txt", false, ""},
    };
    const std::string before = slurp(host("tall.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dm::read_text_file(dos(c.name), c.name, c.may_be_new).why, c.why);
    }
    EXPECT_EQ(slurp(host("tall.txt")), before);
    EXPECT_FALSE(fs::exists(host("missing.txt")));
}

TEST_F(FieldFileTest, TheFileIsWrittenWithItsModeAndTheFieldIsThenUnchanged) {
    spit(host("notes.txt"), "hello file\nsecond line\n");
    fs::permissions(host("notes.txt"), fs::perms(0640));
    open("notes.txt");
    ed.set_line(1, "*hello file, edited");
    EXPECT_TRUE(dm::field_file_changed());
    ed.set_line(1, "*hello file");
    EXPECT_FALSE(dm::field_file_changed()) << "the same text again is no change";
    ed.set_line(3, "*third");
    ASSERT_TRUE(dm::field_file_changed());
    EXPECT_EQ(dm::write_field_file(), "");
    EXPECT_EQ(slurp(host("notes.txt")), "hello file\nsecond line\nthird\n");
    EXPECT_EQ(fs::status(host("notes.txt")).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_FALSE(dm::field_file_changed());

    // Another program writes the file: the field is compared with that.
    spit(host("notes.txt"), "from elsewhere\n");
    EXPECT_TRUE(dm::field_file_changed());
    spit(host("notes.txt"), "hello file\nsecond line\nthird\n");
    EXPECT_FALSE(dm::field_file_changed());
}

// The write keeps what the user did not change: a field line that reads as
// a line of the file gets that line's bytes back; the rest is written as
// text is, with the file's line end.
TEST_F(FieldFileTest, AWriteKeepsTheBytesOfTheLinesNotChanged) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> field;  // the text columns after the edit (code page 437)
        std::string written;
    };
    const std::string b8(8, ' ');
    const Case cases[] = {
        {"a tab and UTF-8 beyond code page 437, CR LF", "Gr\xC3\xBC\xC3\x9F" "e\tTab \xE2\x82\xAC\r\nzwei\r\n",
         {"Gr\x81\xE1" "e   Tab ?", "zweix"}, "Gr\xC3\xBC\xC3\x9F" "e\tTab \xE2\x82\xAC\r\nzweix\r\n"},
        {"a recipe line of a Makefile", "all:\n\tcc -o x x.c\nclean:\n\trm x\n",
         {"all: x", b8 + "cc -o x x.c", "clean:", b8 + "rm x"}, "all: x\n\tcc -o x x.c\nclean:\n\trm x\n"},
        {"code page 437 bytes: a changed line stays code page 437", "\x81" "ber\tx\nzwei\n",
         {"\x81" "ber    x", "zwei \x84"}, "\x81" "ber\tx\nzwei \x84\n"},
        {"code page 437 with a tab picture typed: all UTF-8, tabs kept", "\x81\tx\nzwei\n",
         {"\x81       x", "zwei\x09"}, "\xC3\xBC\tx\nzwei\xE2\x97\x8B\n"},
        {"a line inserted above", "\tone\n\ttwo\n", {"new", b8 + "one", b8 + "two"}, "new\n\tone\n\ttwo\n"},
        {"a line deleted", "\tone\n\ttwo\n\tthree\n", {b8 + "one", b8 + "three"}, "\tone\n\tthree\n"},
        {"a line deleted before an equal one", "p\n\ta\nb\n" + b8 + "a\nq\n", {"p!", "b", b8 + "a", "q!"},
         "p!\nb\n" + b8 + "a\nq!\n"},
        {"a line moved", "\ta\n\tb\n\tc\n", {b8 + "c", b8 + "a", b8 + "b"}, "\tc\n\ta\n\tb\n"},
        {"two equal lines, the second edited", "\tsame\n\tsame\n", {b8 + "same", b8 + "same!"},
         "\tsame\n" + b8 + "same!\n"},
        {"two equal lines, the first edited", "\tsame\r\n\tsame\n", {b8 + "same!", b8 + "same"},
         b8 + "same!\n\tsame\n"},
        {"mixed line ends: new lines as most", "a\r\nb\r\nc\n", {"a", "B", "c", "d"}, "a\r\nB\r\nc\nd\r\n"},
        {"no line end at the end", "one\ttwo", {"one     two", "added"}, "one\ttwo\nadded"},
        {"the last line changed, still no line end", "one\ntwo", {"one", "two!"}, "one\ntwo!"},
        {"a CR that ends the file stays", "one\ntwo\r", {"one", "two!"}, "one\ntwo!\r"},
        {"a file of CRs alone", "\r\r\r", {"\r\rx"}, "\xE2\x99\xAA\xE2\x99\xAAx\r"},
        {"a byte order mark", "\xEF\xBB\xBF" "a\tb\n", {"a       b", "c"}, "\xEF\xBB\xBF" "a\tb\nc\n"},
        {"blanks at the end and control bytes", std::string("keep  \na\x01\0b\nx\n", 13),
         {"keep", "a\x01 b", "y"}, std::string("keep  \na\x01\0b\ny\n", 13)},
        {"lines taken out at the end", "a\n\tb\n\tc\n", {"a"}, "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(host("v.txt"), c.file);
        open("v.txt");
        for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j)
            ed.set_line(j, "*" + (j <= c.field.size() ? c.field[j - 1] : std::string()));
        ASSERT_EQ(dm::write_field_file(), "");
        EXPECT_EQ(slurp(host("v.txt")), c.written);
        EXPECT_FALSE(dm::field_file_changed());
    }

    // The writer reads the file as it is now: what another program wrote
    // since is what is kept.
    spit(host("v.txt"), "a\nb\n");
    open("v.txt");
    spit(host("v.txt"), "a\r\nb\r\n");
    EXPECT_FALSE(dm::field_file_changed()) << "the same text in the field";
    ed.set_line(3, "*c");
    ASSERT_EQ(dm::write_field_file(), "");
    EXPECT_EQ(slurp(host("v.txt")), "a\r\nb\r\nc\r\n");
    // A file that is gone is written as text.
    ed.set_line(2, "*        b");
    fs::remove(host("v.txt"));
    ASSERT_EQ(dm::write_field_file(), "");
    EXPECT_EQ(slurp(host("v.txt")), "a\n        b\nc\n");
}

TEST_F(FieldFileTest, SavepAloneWritesTheFieldWithoutItsOwnLine) {
    // Without a text file SAVEP still wants a name.
    EXPECT_EQ(run(1, "*SAVEP"), -1);
    EXPECT_EQ(dmtest::message(ed), "Use: SAVEP file [from [to]] [CSV|TSV]  Press any key!");

    spit(host("notes.txt"), "one\ntwo\n");
    fs::permissions(host("notes.txt"), fs::perms(0600));
    open("notes.txt");
    ed.set_line(2, "*two, changed");
    ASSERT_EQ(run(5, "*SAVEP"), 1);
    EXPECT_EQ(slurp(host("notes.txt")), "one\ntwo, changed\n");
    EXPECT_EQ(fs::status(host("notes.txt")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(dmtest::notice().substr(0, 20), "2 lines written to C");
    EXPECT_FALSE(dm::field_file_changed()) << "the module's write is seen";
    // Named, it is the SAVEP it always was.
    ed.set_line(1, "*other");
    ASSERT_EQ(run(4, "*SAVEP out 1"), 1);
    EXPECT_EQ(slurp(host("out.TXT")), "other\n");
    EXPECT_TRUE(dm::field_file_changed());
}

// A change too large to align pair by pair (a text turned upside down)
// still gives every line not changed its bytes.
TEST(TextRewrite, ALargeChangeKeepsTheLinesNotChanged) {
    const int n = 20000;
    std::string file, written;
    std::vector<std::string> bodies;
    for (int i = 0; i < n; ++i) file += "\tline " + std::to_string(i) + "\r\n";
    for (int i = n - 1; i >= 0; --i) {
        const std::string text = std::string(8, ' ') + "line " + std::to_string(i);
        const bool changed = i % 1000 == 0;
        bodies.push_back(changed ? text + "!" : text);
        written += (changed ? text + "!" : "\tline " + std::to_string(i)) + "\r\n";
    }
    const std::vector<std::string_view> lines(bodies.begin(), bodies.end());
    EXPECT_TRUE(text_file::rewrite(lines, file) == written);
}

// SAVEP alone, and SAVEP of lines onto the very file (by any name), keep
// the bytes of the lines not changed as the editor's write does; onto
// another file the lines are plain text.
TEST_F(FieldFileTest, SavepOntoTheTextFileKeepsItsBytes) {
    spit(host("notes.txt"), "one\ttab\r\ntwo\r\n");
    open("notes.txt");
    ed.set_line(2, "*two, changed");
    ASSERT_EQ(run(5, "*SAVEP"), 1) << dmtest::message(ed);
    EXPECT_EQ(slurp(host("notes.txt")), "one\ttab\r\ntwo, changed\r\n");
    EXPECT_FALSE(dm::field_file_changed()) << "F8 after SAVEP asks nothing";

    fs::create_symlink(host("notes.txt"), host("link.txt"));
    ed.set_line(2, "*two, again");
    for (const std::string& name : {dos("notes.txt"), std::string("link.txt")}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(5, "*SAVEP " + name + " 1 2"), 1) << dmtest::message(ed);
        EXPECT_EQ(slurp(host("notes.txt")), "one\ttab\r\ntwo, again\r\n");
        EXPECT_TRUE(fs::is_symlink(host("link.txt")));
    }
    ASSERT_EQ(run(5, "*SAVEP other.txt 1 2"), 1) << dmtest::message(ed);
    EXPECT_EQ(slurp(host("other.txt")), "one     tab\ntwo, again\n");
}

TEST_F(FieldFileTest, F8AsksToWriteAChangedFieldBeforeTheExitQuestion) {
    spit(host("notes.txt"), "hello file\n");
    open("notes.txt");

    // Unchanged: the exit question comes at once.
    ed.ext(platform::scan::F8);
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    ed.set_line(1, "*hello file, edited");

    // Esc goes back to editing; a key that is no answer rings and asks on.
    const int bells = ed.bells();
    ed.ext(platform::scan::F8);
    ed.key('x');
    ed.key(27);
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(ed.bells(), bells + 1);
    EXPECT_EQ(slurp(host("notes.txt")), "hello file\n");
    EXPECT_FALSE(dm::keys.in_exit_confirm);
    EXPECT_EQ(ed.diff_with_redraw(), "");

    // N goes on to the exit question without writing; N there stays.
    ed.ext(platform::scan::F8);
    ed.key('N');
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(slurp(host("notes.txt")), "hello file\n");

    // Y writes, then asks the exit question; the next F8 asks only that.
    ed.ext(platform::scan::F8);
    ed.key('y');
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(slurp(host("notes.txt")), "hello file, edited\n");
    ed.ext(platform::scan::F8);
    ed.key('Y');
    EXPECT_EQ(ed.leave(), 0);
    EXPECT_TRUE(fs::exists(host("DALMO.EDT"))) << "the field is kept at the exit as ever";
}

// A file that another program wrote since DM read it is not written over
// unasked: the question says so. DM's own writes (SAVEP, a module) are not
// another program's.
TEST_F(FieldFileTest, AFileChangedOnDiskIsNamedInTheQuestion) {
    const std::string plain = "Write notes.txt (Y/N/Esc)?";
    const std::string outside = "notes.txt has changed on disk: write over it (Y/N/Esc)?";
    spit(host("notes.txt"), "one\ntwo\n");
    open("notes.txt");
    ed.set_line(2, "*two, changed");
    ASSERT_EQ(run(5, "*SAVEP"), 1);
    ed.set_line(1, "*one, changed");
    ed.ext(platform::scan::F8);
    ed.key(27);
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(dm::screen.last_report.text, plain) << "SAVEP's write is DM's own";

    spit(host("notes.txt"), "one\ntwo\nthree, from another program\n");
    ed.ext(platform::scan::F8);
    ed.key(27);
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(dm::screen.last_report.text, outside);
    EXPECT_EQ(slurp(host("notes.txt")), "one\ntwo\nthree, from another program\n") << "Esc writes nothing";

    // Y writes over it; from then on the file is DM's again.
    ed.ext(platform::scan::F8);
    ed.key('y');
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(slurp(host("notes.txt")), "one, changed\ntwo, changed\n");
    ed.set_line(2, "*two");
    ed.ext(platform::scan::F8);
    ed.key(27);
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(dm::screen.last_report.text, plain);
}

TEST_F(FieldFileTest, AFailedWriteGoesBackToTheField) {
    spit(host("notes.txt"), "hello\n");
    open("notes.txt");
    ed.set_line(1, "*hello, edited");
    // The file is now a link to a full disk.
    fs::remove(host("notes.txt"));
    fs::create_symlink("/dev/full", host("notes.txt"));
    ed.ext(platform::scan::F8);
    ed.key('y');
    ed.key(' ');  // the failure's "Press any key!"
    EXPECT_EQ(ed.leave(), -1) << "no exit question after a failed write";
    EXPECT_EQ(text_of(1), "*hello, edited");
    EXPECT_FALSE(dm::keys.in_exit_confirm);
    EXPECT_TRUE(dm::field_file_changed());
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

TEST_F(FieldFileTest, ANewFileIsMadeByTheFirstWrite) {
    const dm::TextFileRead r = open("new.txt", true);
    EXPECT_FALSE(r.exists);
    EXPECT_EQ(dmtest::notice(), "new.txt is a new file: the first write makes it");
    EXPECT_FALSE(dm::field_file_changed());
    ed.ext(platform::scan::F8);
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_FALSE(fs::exists(host("new.txt"))) << "an untouched field makes no file";
    ed.set_line(1, "*first line");
    ed.ext(platform::scan::F8);
    ed.key('y');
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(slurp(host("new.txt")), "first line\n");
}

// The file commands take host paths as a shell user writes them: ~/ from
// HOME, ./ and ../ from the working directory, / as it stands, each
// through the drive that holds it.
TEST_F(FieldFileTest, HostPathsInLoadSaveFileAndTut) {
    for (const char* p : {"FI/F", "CTUT"}) dmtest::link_module(ed, p);
    const dmtest::EnvGuard env{"HOME"};
    fs::create_directory(host("home"));
    setenv("HOME", host("home").c_str(), 1);

    ed.set_line(1, "*kept in the home directory");
    ASSERT_EQ(run(3, "*SAVE ~/work"), 1);
    ASSERT_TRUE(fs::exists(host("home/work.EDT")));
    dm::new_field();
    ASSERT_EQ(run(3, "*LOAD " + host("home/work.EDT")), 1);
    EXPECT_EQ(text_of(1), "*kept in the home directory");
    dm::new_field();
    ASSERT_EQ(run(3, "*LOAD ./home/work"), 1);  // the editor's working directory is the system's
    EXPECT_EQ(text_of(1), "*kept in the home directory");

    // FILE lists with the path as typed, so the lines run as listed.
    dm::new_field();
    ASSERT_EQ(run(1, "*FILE ~/"), 1);
    EXPECT_EQ(text_of(2).substr(0, 18), "*LOAD ~/work.EDT /");
    ASSERT_EQ(run(1, "*FILE ~/home"), -1) << "no such directory";
    fs::create_directory(host("home/sub"));
    spit(host("home/sub/README"), "read me\n");
    dm::new_field();
    ASSERT_EQ(run(1, "*FILE ~/sub"), 1);
    EXPECT_EQ(text_of(2).substr(0, 22), "*LOADP ~/sub/README. /");
    ed.set_line(2, text_of(2).substr(0, 20));
    ed.place(1, 2, 1, 1);
    ASSERT_EQ(dm::activate(), 1);
    EXPECT_EQ(text_of(3), "*read me");

    // TUT MAKE and SHOW: a demac file at a host path.
    dm::new_field();
    ed.set_line(2, "*hi");
    ASSERT_EQ(run(1, "*TUT MAKE ~/hello"), 1);
    EXPECT_EQ(slurp(host("home/hello.TUT")), "hi");
    ASSERT_EQ(run(4, "*TUT SHOW ~/hello"), 1);
    EXPECT_EQ(text_of(5), "*hi");

    // The drive whose directory holds the path: the longest root.
    platform::DosFs::instance().configure(("C=/;H=" + host("home")).c_str(), ed.sysdir());
    EXPECT_EQ(platform::DosFs::instance().host_word("~/x").dos, "H:\\x");
    // A host path that no drive holds is refused with the reason.
    platform::DosFs::instance().configure(("H=" + host("home")).c_str(), ed.sysdir());
    setenv("HOME", "/nowhere/ann", 1);
    const std::string before = text_of(1);
    ed.key(' ');
    ASSERT_EQ(run(3, "*LOAD ~/work"), 1);
    EXPECT_TRUE(ed.screen_shows("No drive holds /nowhere/ann/work! (DALMO_DRIVES)"));
    EXPECT_EQ(text_of(1), before);
    ed.key(' ');
    ASSERT_EQ(run(3, "*SAVE ./x"), 1);
    EXPECT_TRUE(ed.screen_shows("No drive holds " + host("x") + "! (DALMO_DRIVES)"));
    EXPECT_FALSE(fs::exists(host("x.EDT")));
    platform::DosFs::instance().configure(nullptr, ed.sysdir());
}

// A .CSV or .TSV file is read as LOADP reads records and written back as
// records, by SAVEP alone and at the exit.
TEST_F(FieldFileTest, AFileOfRecordsIsReadAndWrittenAsRecords) {
    const std::string csv = "region,item,amount\nnorth,ink,3.5\nsouth,\"pens, blue\",12\n";
    spit(host("sales.csv"), csv);
    open("sales.csv");
    EXPECT_EQ(text_of(1), "*/ region 1-5, item 7-16, amount 18-20 \xFE");
    EXPECT_EQ(text_of(2), "*north ink        3.5");
    EXPECT_EQ(text_of(3), "*south pens, blue 12");
    EXPECT_EQ(dmtest::notice(), "sales.csv: 2 records and a header read");
    EXPECT_EQ(dm::shm->ed1, 101) << "lines the header is laid out for: room for a command after its mark";
    EXPECT_FALSE(dm::field_file_changed());
    EXPECT_EQ(dm::current_field_text(), csv);

    ed.set_line(2, "*north ink        4.5");
    ed.set_line(4, "*west  clips      1");
    EXPECT_TRUE(dm::field_file_changed());
    ASSERT_EQ(run(6, "*SAVEP"), 1) << dmtest::message(ed);
    const std::string edited = "region,item,amount\nnorth,ink,4.5\nsouth,\"pens, blue\",12\nwest,clips,1\n";
    EXPECT_EQ(slurp(host("sales.csv")), edited);
    EXPECT_EQ(dmtest::notice().substr(0, 35), "3 records and a header written to C");
    EXPECT_FALSE(dm::field_file_changed()) << "the module's write is seen";
    // Written after the header's mark, SAVEP alone is the same command.
    ed.set_line(3, "*south pens, red  12");
    ASSERT_EQ(run(1, "*/ region 1-5, item 7-16, amount 18-20 \xFE SAVEP"), 1) << dmtest::message(ed);
    EXPECT_EQ(slurp(host("sales.csv")), "region,item,amount\nnorth,ink,4.5\nsouth,\"pens, red\",12\nwest,clips,1\n");

    // Lines that are no records: refused, the file kept, the field changed.
    const std::string kept = slurp(host("sales.csv"));
    ed.set_line(2, "*northXink        4.5");
    EXPECT_TRUE(dm::field_file_changed());
    EXPECT_EQ(run(6, "*SAVEP"), -1);
    EXPECT_EQ(dmtest::message(ed),
              "Line 2 has text in column 6, outside the columns of the header!  Press any key!");
    ed.key(' ');
    EXPECT_EQ(dm::write_field_file(), "Line 2 has text in column 6, outside the columns of the header");
    EXPECT_EQ(slurp(host("sales.csv")), kept);
    // F8: the write fails, the field stays.
    ed.ext(platform::scan::F8);
    ed.key('y');
    ed.key(' ');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_FALSE(dm::keys.in_exit_confirm);
    EXPECT_EQ(slurp(host("sales.csv")), kept);

    // A new file of records, written at the exit: the columns the blanks leave.
    open("new.tsv", true);
    ed.set_line(1, "*/ a");
    EXPECT_TRUE(dm::field_file_changed()) << "lines that are no records are a change the exit asks about";
    ed.set_line(1, "*a    b");
    ed.set_line(2, "*1    22");
    ed.ext(platform::scan::F8);
    ed.key('y');
    ed.key('n');
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(slurp(host("new.tsv")), "a\tb\n1\t22\n");
}

TEST_F(FieldFileTest, RecordsNoFieldHoldsAreRefused) {
    spit(host("open.csv"), "a,b\n1,\"2\n3\n");
    std::string wide;
    for (int i = 0; i < 130; ++i) wide += std::string(i ? "," : "") + "x";
    spit(host("wide.csv"), wide + "\n");
    spit(host("long.csv"), std::string(252, 'n') + "\n1\n");
    std::string many = "n\n";
    for (int i = 0; i < 32800; ++i) many += "1\n";
    spit(host("many.csv"), many);
    struct Case {
        std::string name, why;
    };
    const Case cases[] = {
        {"open.csv", "the quote opened in line 2 of open.csv never closes"},
        {"wide.csv", "the records of wide.csv need 259 columns; the lines of an edit field hold 252 at most"},
        {"long.csv", "column 1's name of long.csv does not fit a header line of 252 columns"},
        {"many.csv", "many.csv has 32802 lines of up to 7 columns; an edit field (64 KB) holds 8191 lines of 7 "
                     "columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dm::read_text_file(dos(c.name), c.name, false).why, c.why);
    }
    // Many short records: the header lines narrow to let them fit.
    std::string tall = "number,name\n";
    for (int i = 0; i < 4000; ++i) tall += std::to_string(i % 10) + ",n" + std::to_string(i % 7) + "\n";
    spit(host("tall.csv"), tall);
    const dm::TextFileRead r = dm::read_text_file(dos("tall.csv"), "tall.csv", false);
    ASSERT_EQ(r.why, "");
    EXPECT_EQ(r.decoded.lines.front(), "/ number 1-1");
    open("tall.csv");
    EXPECT_EQ(dm::current_field_text(), tall);
}

TEST_F(FieldFileTest, LoadSetupAndInitEndTheTieToTheFile) {
    spit(host("notes.txt"), "hello\n");
    const std::string title(dm::shm->header_title);
    open("notes.txt");
    ASSERT_EQ(run(3, "*SAVE KEPT"), 1);
    ed.key(' ');  // "Edit file ... not found!"
    ASSERT_EQ(run(3, "*LOAD nothing-here"), 1);
    EXPECT_TRUE(dm::field_file.active) << "a load that failed leaves the field as it was";
    ASSERT_EQ(run(3, "*LOAD KEPT"), 1);
    EXPECT_FALSE(dm::field_file.active);
    EXPECT_EQ(std::string(dm::shm->header_title), title);
    EXPECT_EQ(std::getenv("DALMO_TEXT_FILE"), nullptr);
    ed.set_line(1, "*changed");
    ed.ext(platform::scan::F8);
    ed.key('n');  // the exit question, not the write question
    EXPECT_EQ(ed.leave(), -1);
    EXPECT_EQ(slurp(host("notes.txt")), "hello\n");

    open("notes.txt");
    ASSERT_EQ(run(3, "*INIT 40 50"), 1);
    EXPECT_FALSE(dm::field_file.active);
}

// Undo of the command that ended the tie brings the tie back with the text,
// the header's name and the question at the exit; redo ends it again.
TEST_F(FieldFileTest, UndoAndRedoTakeTheTieBackAndForth) {
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", host("DALMO.LAB"));
    spit(host("S.APU"), "ed1=81\ned2=200\n");
    ASSERT_EQ(run(3, "*SAVE KEPT"), 1);
    const std::string title(dm::shm->header_title);
    for (const char* command : {"LOAD KEPT", "INIT 40 50", "SETUP S.APU"}) {
        SCOPED_TRACE(command);
        spit(host("notes.txt"), "hello\n");
        open("notes.txt");
        ed.place(1, 1, 1, 2);
        ed.text("J");
        ed.run_keys();
        ed.place(1, 5, 1, 1);
        ed.text(command);
        ed.key(27);
        ed.run_keys();
        ASSERT_FALSE(dm::field_file.active);
        ASSERT_EQ(std::string(dm::shm->header_title), title);
        const auto tied = [&] {
            EXPECT_TRUE(dm::field_file.active);
            EXPECT_EQ(std::string(dm::shm->header_title), "notes.txt       ");
            const char* env = std::getenv("DALMO_TEXT_FILE");
            EXPECT_EQ(std::string(env ? env : ""), dos("notes.txt"));
            EXPECT_TRUE(dm::field_file_changed());
        };
        ed.key(26);  // Ctrl-Z
        ed.run_keys();
        EXPECT_EQ(text_of(1), "*hJllo");
        tied();
        ed.key(25);  // Ctrl-Y
        ed.run_keys();
        EXPECT_FALSE(dm::field_file.active);
        EXPECT_EQ(std::string(dm::shm->header_title), title);
        EXPECT_EQ(std::getenv("DALMO_TEXT_FILE"), nullptr);
        ed.key(26);
        ed.run_keys();
        tied();
        // The exit asks to write the file again: Y writes it, N stays.
        ed.ext(platform::scan::F8);
        ed.key('y');
        ed.key('n');
        EXPECT_EQ(ed.leave(), -1);
        EXPECT_EQ(slurp(host("notes.txt")).substr(0, 6), "hJllo\n");
        EXPECT_FALSE(dm::field_file_changed());
        ed.set_line(5, "*");
    }
}

}  // namespace
