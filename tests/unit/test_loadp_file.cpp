// The modules LOADP (LOADP and SAVEP: text files in and out of the field)
// and F (FILE: the file list), started for real by activation on the
// headless editor.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/csv_file.h"
#include "support/env_guard.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using dmtest::field_bytes;
using dmtest::notice;

namespace {

using dmtest::slurp;
using dmtest::spit;

class TextFiles : public testing::Test {
protected:
    // 40 text columns, 30 lines, a window of 10 lines.
    explicit TextFiles(dmtest::Shape shape = {41, 30, 6, 10, 72}) : ed(shape) {}
    dmtest::HeadlessEditor ed;

    void SetUp() override {
        for (const char* p : {"CLOADP", "FI/F", "!CLEAR"}) dmtest::link_module(ed, p);
    }

    // The same file has two names here: this one is the host path in the system directory, and
    // dos() gives the path the modules print, built from edisk. They name the same place only
    // while edisk is the system directory, which the FILE fixture changes.
    std::string host(const std::string& name) const { return ed.sysdir() + "/" + name; }
    std::string dos(const std::string& name) const { return std::string(dm::shm->edisk) + name; }

    // Writes the command on line n, puts the cursor there and activates it.
    int run(std::uint16_t n, const std::string& command) {
        ed.set_line(n, command);
        return run_line(n);
    }
    // Activates line n with the cursor on text column `col` (the window
    // starts at column 1).
    int run_line(std::uint16_t n, std::uint16_t col = 1) {
        const std::uint16_t er3 = dm::shm->er3;
        dm::shm->first_line = n > er3 ? static_cast<std::uint16_t>(n - er3 + 1) : 1;
        dm::shm->cur_row = static_cast<std::uint16_t>(n - dm::shm->first_line + 1);
        dm::shm->first_col = 1;
        dm::shm->cur_col = col;
        dm::screen.notice_text = nullptr;
        dmtest::ModuleIo io;
        return dm::activate();
    }
    // The message a module left on the message line.
    std::string message() const { return dmtest::message(ed); }
    std::string text_of(std::uint16_t n) const { return dmtest::trimmed(ed.line(n)); }
    void fill(std::uint16_t from, std::uint16_t to) {
        for (std::uint16_t j = from; j <= to; ++j) ed.set_line(j, "*old " + std::to_string(j));
    }
};

// --- LOADP -------------------------------------------------------------

TEST_F(TextFiles, Utf8WithLettersAndBoxDrawingGoesInAndComesOutTheSame) {
    const std::string text =
        "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90 k\xC3\xA4ytt\xC3\xB6\n"  // ┌──┐ käyttö
        "\xE2\x94\x82\xC3\x84\xC3\x96\xE2\x94\x82 \xE2\x95\x91\xE2\x96\x88\n"        // │ÄÖ│ ║█
        "\n"
        "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98 end\n";                     // └──┘ end
    spit(host("BOX.TXT"), text);
    fill(1, 3);
    ASSERT_EQ(run(2, "*LOADP box"), 1);
    EXPECT_EQ(notice(), "4 lines read");
    EXPECT_EQ(text_of(2), "*LOADP box");
    EXPECT_EQ(text_of(3), "*\xDA\xC4\xC4\xBF k\x84ytt\x94");
    EXPECT_EQ(text_of(4), "*\xB3\x8E\x99\xB3 \xBA\xDB");
    EXPECT_EQ(ed.line(5), dmtest::pad("*"));
    EXPECT_EQ(text_of(6), "*\xC0\xC4\xC4\xD9 end");
    EXPECT_EQ(text_of(7), "*old 3") << "the lines below move down";

    ASSERT_EQ(run(1, "*SAVEP out.txt 3 6"), 1);
    EXPECT_EQ(notice(), "4 lines written to " + dos("out.txt"));
    EXPECT_EQ(slurp(host("out.txt")), text);
}

TEST_F(TextFiles, LoadpReadsLineEndsTabsAndCharactersAsTheFieldHoldsThem) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;  // text columns, trailing blanks dropped
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"plain LF lines: nothing to say but the count", "one\ntwo\n", {"one", "two"}, "2 lines read"},
        // What SAVEP would not write back is said.
        {"CR LF, and no line end at the end", "one\r\ntwo\r\nthree", {"one", "two", "three"},
         "3 lines read, CR LF as LF"},
        {"a CR that ends the file ends its line", "one\r", {"one"}, "1 line read, CR LF as LF"},
        {"tabs stop every 8 columns", "a\tb\n\tc\nabcdefgh\tx\n",
         {"a       b", "        c", "abcdefgh        x"}, "3 lines read, 3 tabs as blanks"},
        {"a byte order mark is no text", "\xEF\xBB\xBFhi\n", {"hi"}, "1 line read, byte order mark dropped"},
        {"all three, from the usual editor of another system", "\xEF\xBB\xBF\tx\r\n", {"        x"},
         "1 line read, 1 tab as blanks, CR LF as LF, byte order mark dropped"},
        {"characters code page 437 has not", "\xE2\x82\xAC 5 \xE4\xB8\xAD\n", {"? 5 ?"},
         "1 line read, 2 characters as ?"},
        {"one such character", "\xE2\x82\xAC 5\n", {"? 5"}, "1 line read, 1 character as ?"},
        {"not UTF-8: code page 437 bytes", "k\x84ytt\x94 \xC4\xC4\n", {"k\x84ytt\x94 \xC4\xC4"},
         "1 line read (code page 437)"},
        {"binary: NUL and control bytes as pictures", std::string("a\0b\x01\x1B\x7F\r\x0C\n", 9),
         {"a b\x01\x1B\x7F\r\x0C"}, "1 line read, 6 control bytes"},
        {"the pictures of control bytes come back as those bytes", "\xE2\x98\xBA\xE2\x99\xAB\xE2\x8C\x82\n",
         {"\x01\x0E\x7F"}, "1 line read"},
        {"an empty file", "", {}, "0 lines read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm::new_field();
        spit(host("IN.TXT"), c.bytes);
        ASSERT_EQ(run(1, "*LOADP IN"), 1);
        EXPECT_EQ(notice(), c.notice);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(text_of(static_cast<std::uint16_t>(i + 2)), "*" + c.lines[i]);
        EXPECT_EQ(text_of(static_cast<std::uint16_t>(c.lines.size() + 2)), "*");
    }
}

TEST_F(TextFiles, LongLinesAreCutAndLinesWithoutRoomAreCounted) {
    // Lines 1-5 hold text: 25 lines of room after line 3.
    fill(1, 5);
    dm::attach_shadow_line(5);
    dm::line_ptr(dm::shadow_index[5])[2] = '4';
    std::string text;
    for (int i = 1; i <= 28; ++i) text += "line " + std::to_string(i) + (i == 2 ? std::string(50, 'x') : "") + "\n";
    // Blanks past the last column lose nothing.
    text.insert(0, "blank tail" + std::string(60, ' ') + "\n");
    spit(host("LONG.TXT"), text);
    ASSERT_EQ(run(3, "*LOADP LONG.TXT"), 1);
    EXPECT_EQ(notice(), "25 lines read, 1 cut, 4 did not fit");
    EXPECT_EQ(text_of(4), "*blank tail");
    EXPECT_EQ(text_of(6), "*line 2" + std::string(34, 'x'));
    EXPECT_EQ(text_of(28), "*line 24");
    EXPECT_EQ(text_of(29), "*old 4");
    EXPECT_EQ(text_of(30), "*old 5");
    ASSERT_NE(dm::shadow_index[30], 0) << "the shadow line moves with its line";
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[30])[2], '4');

    // Now the field is full: nothing is taken, and it says so.
    const std::string before = field_bytes();
    // Partial loading applies only while there is some room; with none the command fails, and the
    // message counts the whole file, 29 lines.
    EXPECT_EQ(run(3, "*LOADP LONG.TXT"), -1);
    EXPECT_EQ(message(), "Not room for 29 lines! (Use REDIM, please!)  Press any key!");
    EXPECT_EQ(field_bytes().substr(41 * 4), before.substr(41 * 4));
}

TEST_F(TextFiles, LoadpAfterTheLineGivenAndByTheEditorsFileNameRule) {
    fs::create_directory(host("my.dir"));
    spit(host("my.dir/NOTES.TXT"), "in the dotted directory\n");
    spit(host("DATA.LST"), "1,2\n");
    ASSERT_EQ(run(1, "*LOADP my.dir\\notes 20"), 1);
    EXPECT_EQ(text_of(21), "*in the dotted directory");
    EXPECT_EQ(text_of(2), "*");
    ASSERT_EQ(run(1, "*LOADP data.lst A"), -1) << "no line has the label A";
    ed.set_line(5, "Alabelled");
    ASSERT_EQ(run(1, "*LOADP data.lst A"), 1);
    EXPECT_EQ(text_of(6), "*1,2");
    ASSERT_EQ(run(1, "*LOADP " + std::string(dm::shm->esysd) + "DATA.LST END"), 1);
    EXPECT_EQ(text_of(23), "*1,2");
}

// A name without an extension reads that very file when it has no .TXT
// file; a final dot says there is no extension; host paths reach their
// files through the drive table, or are refused.
TEST_F(TextFiles, NamesWithoutAnExtensionAndHostPaths) {
    spit(host("GPL-3"), "the licence\n");
    fs::create_directory(host("etc"));
    spit(host("etc/services"), "ftp 21/tcp\n");
    struct Case {
        std::string command, line;
    };
    const std::vector<Case> reads = {
        {"*LOADP GPL-3", "*the licence"},
        {"*LOADP " + std::string(dm::shm->esysd) + "etc\\services.", "*ftp 21/tcp"},
        {"*LOADP " + std::string(dm::shm->esysd) + "etc\\services", "*ftp 21/tcp"},
        {"*LOADP " + host("etc/services"), "*ftp 21/tcp"},  // a host path
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.command);
        dm::new_field();
        ASSERT_EQ(run(1, c.command), 1) << message();
        EXPECT_EQ(text_of(2), c.line);
    }
    // With a .TXT file beside it, the name takes the extension; the dot
    // still names the file without one.
    spit(host("GPL-3.TXT"), "the text file\n");
    dm::new_field();
    ASSERT_EQ(run(1, "*LOADP gpl-3"), 1);
    EXPECT_EQ(text_of(2), "*the text file");
    ASSERT_EQ(run(1, "*LOADP gpl-3."), 1);
    EXPECT_EQ(text_of(2), "*the licence");
    dm::new_field();
    ASSERT_EQ(run(1, "*LOADP nothing"), -1);
    EXPECT_EQ(message(), "Text file " + dos("nothing.TXT") + " not found!  Press any key!");

    // ~/ and ./ as a shell user means them.
    const dmtest::EnvGuard env{"HOME", "DALMO_DRIVES"};
    const dmtest::CwdGuard cwd;
    fs::create_directory(host("home"));
    spit(host("home/y.txt"), "from home\n");
    setenv("HOME", host("home").c_str(), 1);
    fs::current_path(host("etc"));  // the modules' working directory
    dm::new_field();
    ed.set_line(2, "*to be written");
    ASSERT_EQ(run(1, "*SAVEP ~/x.txt 2"), 1) << message();
    EXPECT_EQ(slurp(host("home/x.txt")), "to be written\n");
    ASSERT_EQ(run(1, "*LOADP ~/y.txt"), 1) << message();
    EXPECT_EQ(text_of(2), "*from home");
    ASSERT_EQ(run(1, "*LOADP ./services"), 1) << message();
    EXPECT_EQ(text_of(2), "*ftp 21/tcp");
    ASSERT_EQ(run(1, "*LOADP ../home/y.txt"), 1) << message();
    EXPECT_EQ(text_of(2), "*from home");

    // No drive holds the directory: said, nothing read or written.
    setenv("DALMO_DRIVES", ("Q=" + host("etc")).c_str(), 1);
    setenv("HOME", "/nowhere/ann", 1);
    const std::string before = field_bytes();
    for (const Case& c : {Case{"*LOADP ~/y.txt", "y.txt"}, Case{"*SAVEP ~/x.txt 2", "x.txt"}}) {
        ASSERT_EQ(run(1, c.command), -1) << c.command;
        EXPECT_EQ(message(), "No drive holds /nowhere/ann/" + c.line + "! (DALMO_DRIVES)  Press any key!");
        ed.set_line(1, before.substr(0, dm::shm->ed1));
    }
    EXPECT_EQ(field_bytes(), before);
}

TEST_F(TextFiles, BadInputIsReportedAndTheFieldStaysAsItWas) {
    fs::create_directory(host("SUB.TXT"));
    spit(host("A.TXT"), "a\n");
    fill(5, 8);
    struct Case {
        std::string command, begins, ends;  // the message, "  Press any key!" left out
    };
    // An empty begins or ends leaves that side of the message unchecked, apart from the closing
    // key prompt.
    const std::vector<Case> cases = {
        {"*LOADP", "Use: LOADP file [line]", ""},
        {"*LOADP nothere", "Text file ", "\\nothere.TXT not found!"},
        {"*LOADP X:\\A", "Text file X:\\A.TXT not found!", ""},
        {"*LOADP sub", "", "\\sub.TXT is a directory!"},
        {"*LOADP A 99", "Line '99' not found!", ""},
        {"*SAVEP", "Use: SAVEP file [from [to]]", ""},
        {"*SAVEP B 5 ZZ", "Line 'ZZ' not found!", ""},
        {"*SAVEP B", "No lines to write below this one!", ""},
        {"*SAVEP X:\\B 5", "Cannot write X:\\B.TXT! (No such directory)", ""},
        {"*SAVEP NODIR\\B 5", "Cannot write ", "\\NODIR\\B.TXT! (No such directory)"},
        {"*SAVEP sub 5", "Cannot write ", "\\sub.TXT! (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ed.set_line(2, c.command);
        // Taken after the command is written, so a difference can only come from running it.
        const std::string before = field_bytes();
        EXPECT_EQ(run_line(2), -1);
        const std::string msg = message();
        EXPECT_EQ(msg.substr(0, c.begins.size()), c.begins);
        const std::string ends = c.ends + "  Press any key!";
        // Must stop the test here, since a shorter message would make the subtraction below wrap
        // round and substr throw.
        ASSERT_GE(msg.size(), ends.size());
        EXPECT_EQ(msg.substr(msg.size() - ends.size()), ends);
        EXPECT_EQ(field_bytes(), before);
        EXPECT_EQ(notice(), "");
    }
    // The refused SAVEP B commands must not have created a file either.
    EXPECT_FALSE(fs::exists(host("B.TXT")));

    // A path longer than the system's 64-byte paths is refused, and a long
    // path in a message shows its end.
    std::string deep = dm::shm->edisk;
    for (int i = 0; i < 4; ++i) {
        deep += "dir" + std::to_string(i) + "\\";
        fs::create_directory(host(deep.substr(std::string(dm::shm->esysd).size())));
    }
    // The shorter name adds 18 characters with its extension, so at most 41 + 18 = 59 stays below
    // the 64-byte limit and the command gets as far as "not found". The longer name adds 30.
    ASSERT_LT(deep.size(), 42u) << "a shorter TMPDIR, please";
    dm::copy_text(dm::shm->edisk, deep.c_str());
    struct Long {
        std::string name, begins, ends;
    };
    for (const Long& c : {Long{"abcdefghijklmnopqrstuvwxyz", "Path ...", "dir3\\abcdefghijklmnopqrstuvwxyz.TXT is too long!"},
                          Long{"abcdefghijklmn", "Text file ...", "dir3\\abcdefghijklmn.TXT not found!"}}) {
        EXPECT_EQ(run(2, "*LOADP " + c.name), -1);
        const std::string msg = message();
        EXPECT_EQ(msg.substr(0, c.begins.size()), c.begins);
        const std::string ends = c.ends + "  Press any key!";
        ASSERT_GE(msg.size(), ends.size());
        EXPECT_EQ(msg.substr(msg.size() - ends.size()), ends);
        // The message has to fit one 80-column screen row, prompt included, which is why the path
        // is shortened at its front.
        EXPECT_LE(msg.size(), 80u);
    }
}

// --- SAVEP -------------------------------------------------------------

TEST_F(TextFiles, SavepWritesTheBlockBelowWithoutControlColumnAndTrailingBlanks) {
    ed.set_line(2, "*SAVEP block");
    ed.set_line(3, "Xfirst   ");
    ed.set_line(4, "*  indented");
    ed.set_line(5, "*\x84\xC4 last \x01\x0E\x7F");  // control bytes and 127 as the pictures LOADP reads back
    ed.set_line(7, "*not in the block");
    ASSERT_EQ(run_line(2), 1);
    EXPECT_EQ(notice(), "3 lines written to " + dos("block.TXT"));
    EXPECT_EQ(slurp(host("block.TXT")),
              "first\n  indented\n\xC3\xA4\xE2\x94\x80 last \xE2\x98\xBA\xE2\x99\xAB\xE2\x8C\x82\n");
    // A link is followed: its file is replaced, the link stays.
    spit(host("real.txt"), "old\n");
    fs::create_symlink(host("real.txt"), host("LINK.TXT"));
    ASSERT_EQ(run(1, "*SAVEP link 4"), 1);
    EXPECT_TRUE(fs::is_symlink(host("LINK.TXT")));
    EXPECT_EQ(slurp(host("real.txt")), "  indented\n");
}

// A disk that is full, and one that takes only part of the file: the old
// file stays whole, and no half-written file is left behind.
TEST_F(TextFiles, AFailedWriteLeavesTheOldFile) {
    // 28 lines of 39 letters and a line end make 1120 bytes, far more than the 100 bytes allowed
    // further down.
    for (std::uint16_t j = 3; j <= 30; ++j) ed.set_line(j, "*" + std::string(39, 'a' + j % 26));
    // Writing to /dev/full always fails with "no space left", which gives a full disk without
    // filling one.
    fs::create_symlink("/dev/full", host("FULL.TXT"));
    ASSERT_EQ(run(1, "*SAVEP full 3 END"), -1);
    EXPECT_NE(message().find("\\full.TXT! (No space left on device)  Press any key!"), std::string::npos) << message();

    spit(host("KEEP.TXT"), "the old text\n");
    struct rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 100;  // the module inherits the limit: its write stops at 100 bytes
    // By default SIGXFSZ ends the process that passes the limit. An ignored signal stays ignored
    // across exec, so the module's write returns an error it can report instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked later: an ASSERT here would return with the limit still in
    // force for the rest of the test process.
    const int result = run(1, "*SAVEP keep 3 END");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, -1);
    EXPECT_NE(message().find("\\keep.TXT! (File too large)  Press any key!"), std::string::npos) << message();
    EXPECT_EQ(slurp(host("KEEP.TXT")), "the old text\n");
    // Looks for leftovers of the unfinished write, whose names would contain the target's name
    // between dots.
    for (const auto& e : fs::directory_iterator(ed.sysdir()))
        EXPECT_EQ(e.path().filename().string().find(".KEEP.TXT."), std::string::npos) << e.path();
}

// --- Tables: CSV and TSV ------------------------------------------------

// 80 text columns, 100 lines; C+, TAB and HISTO as well.
class Tables : public TextFiles {
protected:
    Tables() : TextFiles({81, 100, 6, 10, 72}) {}
    void SetUp() override {
        TextFiles::SetUp();
        for (const char* p : {"CPLUS", "TAB/TAB", "P/P"}) dmtest::link_module(ed, p);
        dm::shm->specmax = 100;
        dm::shm->speclist = 2000;
        dm::shm->results = 0;
        dm::shm->accuracy = 16;
        dm::shm->scale_check = 0;
    }
    // Python's csv module's answer for the records of a file, "" without
    // python3.
    std::string reference(const std::string& kind, const std::string& file) const {
        if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) return "";
        const std::string out = host("reference.out");
        const std::string command = "python3 '" DALMO_SOURCE_DIR "/tests/unit/csv_reference.py' " + kind + " '" +
                                    host(file) + "' '" + out + "'";
        if (std::system(command.c_str()) != 0) return "";
        return slurp(out);
    }
    // The output of a shell command on a file of the directory.
    std::string shell(const std::string& command) const {
        std::string text;
        if (FILE* p = popen(("cd '" + ed.sysdir() + "' && " + command).c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
            pclose(p);
        }
        return text;
    }
    // Writes a command after the command mark of header line n.
    int after_mark(std::uint16_t n, const std::string& command, std::uint16_t col = 1) {
        std::string line = ed.line(n);
        const std::size_t mark = line.find('\xFE');
        EXPECT_NE(mark, std::string::npos) << "no mark on line " << n;
        line = line.substr(0, mark + 1) + command;
        ed.set_line(n, line);
        return run_line(n, col);
    }
};

// The records of each file, read by LOADP and written back by SAVEP, are the
// ones Python's csv module reads there (with the changes the notice names).
TEST_F(Tables, RecordsComeBackAsPythonsCsvModuleReadsThem) {
    struct Case {
        const char* what;
        std::string name, bytes, notice;
    };
    const std::vector<Case> cases = {
        {"a header, quotes around a separator", "sales.csv",
         "region,item,amount\nnorth,ink,3.5\nsouth,\"pens, blue\",12\n",
         "2 records and a header read"},
        {"doubled quotes, a quote inside a field, text after a closing quote", "said.csv",
         "name,said\nann,\"she said \"\"hi\"\"\"\nbo\"b,\"x\"y\n", "2 records and a header read"},
        {"line breaks inside fields, LF and CR LF", "notes.csv",
         "id,note\n1,\"two\nlines\"\n2,\"crlf\r\ninside\",\n", "2 records and a header read, 2 short padded, 2 line breaks as \x0A"},
        {"empty fields; a record of empty fields and a blank line are left out", "gaps.csv",
         "a,b,c\n1,,3\n,,\n\n4,5,\n", "2 records and a header read, 2 empty left out"},
        {"ragged records are padded", "ragged.csv", "a,b,c\n1,2\n3,4,5,6\n",
         "2 records and a header read, 2 short padded"},
        {"UTF-8: letters kept, characters code page 437 has not as ?", "utf8.csv",
         "nimi,hinta\nk\xC3\xA4ytt\xC3\xB6,\xE2\x82\xAC" "5\n\xE4\xB8\xAD,\"\xC3\xA4 \xC3\xB6\"\n",
         "2 records and a header read, 2 characters as ?"},
        {"TSV: tabs separate, a quoted tab is a field's", "t.tsv", "a\tb\nx y\t\"tab\tinside\"\n",
         "1 record and a header read, 1 tab as \x09"},
        {"CR LF line ends and a byte order mark", "win.csv", "\xEF\xBB\xBFx,y\r\n1,2\r\n",
         "1 record and a header read, CR LF as LF, byte order mark dropped"},
        {"blanks: trailing ones go, leading ones stay", "blanks.csv", "a ,b\n  x  ,y\n",
         "1 record and a header read, 2 trailing blanks cut"},
        {"a number in the first record: no header", "nums.csv", "1,2\n3,4.5\n", "2 records read"},
        {"no line end at the end of the file", "end.csv", "a,b\n\"1\",2", "1 record and a header read"},
        {"not UTF-8: code page 437 bytes", "cp.csv", "n\x84m,\"\xC4\xC4\"\n", "0 records and a header read (code page 437)"},
    };
    bool python = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm::new_field();
        spit(host(c.name), c.bytes);
        ASSERT_EQ(run(1, "*LOADP " + c.name), 1) << message();
        EXPECT_EQ(notice(), c.notice);
        const std::string loaded = field_bytes().substr(81);
        const std::string kind = c.name.substr(c.name.size() - 3);
        ASSERT_EQ(run(1, "*SAVEP back." + kind), 1) << message();
        const std::string back = slurp(host("back." + kind));
        // What SAVEP wrote reads as the same lines.
        dm::new_field();
        ASSERT_EQ(run(1, "*LOADP back." + kind), 1) << message();
        EXPECT_EQ(field_bytes().substr(81), loaded);
        const std::string want = reference(kind, c.name);
        if (want.empty()) {
            python = false;
            continue;
        }
        EXPECT_EQ(back, want);
    }
    if (!python) GTEST_SKIP() << "no python3 for the reference";
}

// The columns: each as wide as its widest value, one blank between, two
// where a digit meets a digit (one blank would join "12 345" into one
// number); the header line names them and their ranges and ends with the
// command mark, so a command written after it works on the records.
TEST_F(Tables, LaysRecordsOutInColumnsUnderAHeaderLine) {
    spit(host("sales.csv"), "region,item,amount\nnorth,ink,3.5\nsouth,\"pens, blue\",12\n");
    ed.set_line(2, "*below");
    ASSERT_EQ(run(1, "*LOADP sales.csv"), 1);
    EXPECT_EQ(text_of(2), "*/ region 1-5, item 7-16, amount 18-20 \xFE");
    EXPECT_EQ(text_of(3), "*north ink        3.5");
    EXPECT_EQ(text_of(4), "*south pens, blue 12");
    EXPECT_EQ(text_of(5), "*") << "a blank line ends the block of the records";
    EXPECT_EQ(text_of(6), "*below");
    EXPECT_EQ(after_mark(2, ""), 0) << "the header line itself runs nothing";

    // Names that are no bare word go in quotes; numbers side by side stay
    // apart for the data modules.
    dm::new_field();
    spit(host("names.csv"), "unit price,1-2,,\"say \"\"x\"\"\"\n12,345,7,x\n1,1,1,y\n");
    ASSERT_EQ(run(1, "*LOADP names.csv"), 1);
    EXPECT_EQ(text_of(2), "*/ \"unit price\" 1-2, \"1-2\" 5-7, \"\" 9-9, \"say \"\"x\"\"\" 11-11 \xFE");
    EXPECT_EQ(text_of(3), "*12  345 7 x") << "12 345 would be one number, 345 7 is two";
    ASSERT_EQ(after_mark(2, "C+", 5), 1) << message();
    EXPECT_EQ(notice(), "Sum of 2 numbers in column 5-7: 346");
    ASSERT_EQ(run(1, "*SAVEP names.csv"), 1);
    EXPECT_EQ(slurp(host("names.csv")), "unit price,1-2,,\"say \"\"x\"\"\"\n12,345,7,x\n1,1,1,y\n,346,,\n")
        << "the sum C+ wrote under the block is a record of it now";

    // HEADER and NOHEADER decide for the first record; CSV and TSV for the
    // format of any file (and give the name its extension).
    dm::new_field();
    spit(host("years.txt"), "2024;2025\n1;2\n");
    ASSERT_EQ(run(1, "*LOADP years.txt 1 TSV header"), 1);
    EXPECT_EQ(text_of(2), "*/ 2024;2025 1-3 \xFE");
    EXPECT_EQ(text_of(3), "*1;2");
    ASSERT_EQ(run(1, "*SAVEP years csv"), 1);
    EXPECT_EQ(notice(), "1 record and a header written to " + dos("years.CSV"));
    EXPECT_EQ(slurp(host("years.CSV")), "2024;2025\n1;2\n");
    dm::new_field();
    spit(host("words.csv"), "a,b\nc,d\n");
    ASSERT_EQ(run(1, "*LOADP words.csv NOHEADER"), 1);
    EXPECT_EQ(notice(), "2 records read");
    EXPECT_EQ(text_of(2), "*/ 1-1, 3-3 \xFE");
    EXPECT_EQ(text_of(3), "*a b");
}

// C+, TAB and HISTO written after the mark of a loaded CSV's header line
// give what awk gives on the file.
TEST_F(Tables, SumsAndCountsOfALoadedCsvAreAwks) {
    const char* regions[] = {"north", "south", "east", "west", "centre"};
    const char* items[] = {"ink", "paper", "pens", "clips"};
    std::string csv = "region,item,amount\n";
    std::uint32_t x = 12345;
    for (int i = 0; i < 40; ++i) {
        x = x * 1103515245u + 12345u;
        const unsigned cents = (x >> 8) % 200000;
        csv += std::string(regions[(x >> 4) % 5]) + "," + items[i % 4] + "," + (i % 7 == 3 ? "-" : "") +
               std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10) +
               "\n";
    }
    spit(host("data.csv"), csv);
    ASSERT_EQ(run(1, "*LOADP data.csv"), 1);
    ASSERT_EQ(notice(), "40 records and a header read");
    const std::string head = text_of(2);
    const std::size_t amount = head.find("amount ");
    ASSERT_NE(amount, std::string::npos) << head;
    const int amount_col = std::atoi(head.c_str() + amount + 7);
    const std::string region_cols = head.substr(head.find("region ") + 7, head.find(',') - head.find("region ") - 7);

    ASSERT_EQ(after_mark(2, "TAB " + region_cols), 1) << message();
    std::map<std::string, std::string> counts;
    for (std::uint16_t j = 46; j <= 50; ++j) {
        std::istringstream row(text_of(j).substr(1));
        std::string value, n;
        row >> value >> n;
        counts[value] = n;
    }
    std::map<std::string, std::string> awk_counts;
    std::istringstream awk(shell("awk -F, 'NR > 1 { n[$1]++ } END { for (v in n) print v, n[v] }' data.csv"));
    for (std::string value, n; awk >> value >> n;) awk_counts[value] = n;
    EXPECT_EQ(counts, awk_counts);
    EXPECT_EQ(awk_counts.size(), 5u);

    ASSERT_EQ(after_mark(2, "HISTO " + head.substr(amount + 7, head.find(' ', amount + 7) - amount - 7)), 1)
        << message();
    const std::string about = text_of(45).substr(1);
    EXPECT_EQ(about.substr(0, 18), "40 numbers, least ");
    const std::string mean = about.substr(about.find("mean ") + 5, about.find(';') - about.find("mean ") - 5);
    EXPECT_EQ(mean, shell("awk -F, 'NR > 1 { s += $3 } END { printf \"%.6g\", s / 40 }' data.csv"));

    ASSERT_EQ(after_mark(2, "C+", static_cast<std::uint16_t>(amount_col)), 1) << message();
    const std::string sum = notice().substr(notice().rfind(' ') + 1);
    char ours[64];
    std::snprintf(ours, sizeof ours, "%.2f", std::strtod(sum.c_str(), nullptr));
    EXPECT_EQ(ours, shell("awk -F, 'NR > 1 { s += $3 } END { printf \"%.2f\", s }' data.csv"));
    EXPECT_EQ(notice().substr(0, 19), "Sum of 40 numbers i");
}

// What does not fit the lines or the field, and a quote that never closes,
// are refused with the count; the field stays as it was.
TEST_F(Tables, RecordsThatDoNotFitAreRefusedWhole) {
    fill(1, 80);
    struct Case {
        std::string bytes, message;
    };
    const std::string wide = std::string(40, 'w') + "," + std::string(40, 'v') + "\n";
    const std::vector<Case> cases = {
        {"a,b\n" + wide + "x,y\n" + wide,
         "2 records need 81 columns, lines have 80! (Use REDIM, please!)"},
        {"a,b," + std::string(60, ',') + "\n1,2\n",
         "The columns need 125, lines have 80! (Use REDIM, please!)"},
        {std::string(79, 'n') + ",b\n1,2\n", "Column 1's name does not fit a header line of 80 columns!"},
        {"a\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n",
         "Not room for 21 lines! (Use REDIM, please!)"},
        {"a,b\n1,\"two\nlines\n3,4\n", "The quote opened in line 2 of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        spit(host("bad.csv"), c.bytes);
        ed.set_line(80, "*LOADP bad.csv");
        const std::string before = field_bytes();
        dm::redraw();
        EXPECT_EQ(run_line(80), -1);
        EXPECT_EQ(message().substr(0, c.message.size()), c.message);
        EXPECT_EQ(field_bytes(), before);
    }
    EXPECT_NE(message().find("\\bad.csv never closes!"), std::string::npos) << message();
}

// SAVEP: a header over several lines, text outside the columns, a header
// that cannot be read, a block without one (columns by the blanks), and
// what stands for line breaks.
TEST_F(Tables, SavepWritesTheBlockBackAsRecords) {
    std::string names, values;
    for (char c = 'a'; c <= 'j'; ++c) {
        names += std::string(c == 'a' ? "" : ",") + "column_" + c;
        values += std::string(c == 'a' ? "" : ",") + std::to_string(c - 'a');
    }
    spit(host("wide.csv"), names + "\n" + values + "\n");
    ASSERT_EQ(run(1, "*LOADP wide.csv"), 1);
    EXPECT_EQ(text_of(2), "*/ column_a 1-1, column_b 3-3, column_c 5-5, column_d 7-7, column_e 9-9");
    EXPECT_EQ(text_of(3), "*/ column_f 11-11, column_g 13-13, column_h 15-15, column_i 17-17, column_j 19-19");
    EXPECT_EQ(text_of(4), "*/ \xFE") << "room for a command after the mark";
    EXPECT_EQ(text_of(5), "*0 1 2 3 4 5 6 7 8 9");
    ASSERT_EQ(run(1, "*SAVEP back.csv"), 1);
    EXPECT_EQ(notice(), "1 record and a header written to " + dos("back.csv"));
    EXPECT_EQ(slurp(host("back.csv")), names + "\n" + values + "\n");

    // Text outside the columns, a header without its end or with a name
    // without columns: nothing is written.
    std::string l = ed.line(5);
    l[2] = 'X';
    ed.set_line(5, l);
    EXPECT_EQ(run(1, "*SAVEP other.csv"), -1);
    EXPECT_EQ(message(), "Line 5 has text in column 2, outside the columns of the header!  Press any key!");
    dm::redraw();
    EXPECT_EQ(run(1, "*SAVEP other.csv 2 3"), -1);
    EXPECT_EQ(message().substr(0, 76),
              "Line 3: the column header cannot be read, the header lines end without the m");
    ed.set_line(3, "*/ column_f 11-11, column_g");
    dm::redraw();
    EXPECT_EQ(run(1, "*SAVEP other.csv"), -1);
    EXPECT_EQ(message(),
              "Line 3: the column header cannot be read, no columns after the name column_g!  Press any key!");
    EXPECT_FALSE(fs::exists(host("other.csv")));

    // Without a header: the columns the blanks leave; blank lines are no records.
    dm::new_field();
    ed.set_line(2, "*north  3.5");
    ed.set_line(3, "*south 12");
    ed.set_line(5, "*east   7");
    ASSERT_EQ(run(1, "*SAVEP plain.csv 2 5"), 1);
    EXPECT_EQ(notice().substr(0, 57), "3 records (1 blank line left out) (columns by the blanks)");
    EXPECT_EQ(slurp(host("plain.csv")), "north,3.5\nsouth,12\neast,7\n");

    // Line breaks are held as the bytes LF and CR (the pictures of them in
    // a file are read as them too) and written back as line breaks.
    dm::new_field();
    spit(host("marks.csv"), "a,b\n\"x\ry\",\"\xE2\x97\x99\"\n");
    ASSERT_EQ(run(1, "*LOADP marks.csv"), 1);
    EXPECT_EQ(notice(), "1 record and a header read, 1 \x0A\x0D\x09 as LF CR tab, 1 line break as \x0A");
    EXPECT_EQ(text_of(3), "*x\ry \x0A");
    ASSERT_EQ(run(1, "*SAVEP marks2.csv"), 1);
    EXPECT_EQ(slurp(host("marks2.csv")), "a,b\n\"x\ry\",\"\n\"\n");
    dm::new_field();
    ASSERT_EQ(run(1, "*LOADP marks2.csv"), 1);
    EXPECT_EQ(text_of(3), "*x\ry \x0A");

    // The command mark in a name would begin a command: it is a '?' there.
    dm::new_field();
    spit(host("mark.csv"), "\xE2\x96\xA0 x,y\n1,2\n");
    ASSERT_EQ(run(1, "*LOADP mark.csv"), 1);
    EXPECT_EQ(notice(), "1 record and a header read, 1 character as ?");
    EXPECT_EQ(text_of(2), "*/ \"? x\" 1-1, y 3-3 \xFE");
}

TEST(CsvNames, TheExtensionNamesTheSeparator) {
    const std::pair<const char*, char> cases[] = {
        {"C:\\D\\SALES.CSV", ','}, {"x.tsv", '\t'},     {"x.Csv..", ','},      {"~/x.csv", ','},
        {"./x.csv.", ','},         {"x.csv.txt", 0},     {"dir.csv\\x", 0},     {"./dir.csv/x", 0},
        {"x.", 0},                 {"csv", 0},           {"x.csvx", 0},         {"D:x.tsv", '\t'},
    };
    for (const auto& [name, d] : cases) EXPECT_EQ(csv_file::delimiter_of(name), d) << name;
}

// A host path is a table by its extension as any name is, and so is a name
// with a final dot ("x.csv." is x.csv); "plain." has no extension, and a
// name without one falls back to the file of that very name.
TEST_F(Tables, HostPathsAndTheFinalDot) {
    const dmtest::EnvGuard env{"HOME"};
    const dmtest::CwdGuard cwd;
    fs::create_directory(host("home"));
    setenv("HOME", host("home").c_str(), 1);
    fs::current_path(host("home"));  // the modules' working directory
    const std::string csv = "a,b\nx,1\n";
    spit(host("home/x.csv"), csv);
    spit(host("plain"), csv);
    const std::string header = "*/ a 1-1, b 3-3 \xFE";
    struct Case {
        std::string command, line2, notice;
    };
    const std::vector<Case> cases = {
        {"*LOADP ~/x.csv", header, "1 record and a header read"},
        {"*LOADP ./x.csv", header, "1 record and a header read"},
        {"*LOADP ../home/x.csv.", header, "1 record and a header read"},
        {"*LOADP ~/x.csv.", header, "1 record and a header read"},
        {"*LOADP plain.", "*a,b", "2 lines read"},
        {"*LOADP plain", "*a,b", "2 lines read"},
        {"*LOADP plain 1 CSV", header, "1 record and a header read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dm::new_field();
        ASSERT_EQ(run(1, c.command), 1) << message();
        EXPECT_EQ(notice(), c.notice);
        EXPECT_EQ(text_of(2), c.line2);
    }
    // Written back the same ways: records, to the name without its dot.
    ASSERT_EQ(run(1, "*SAVEP ~/y.csv. 2 3"), 1) << message();
    EXPECT_EQ(slurp(host("home/y.csv")), csv);
    ASSERT_EQ(run(1, "*SAVEP ./z.tsv 2 3"), 1) << message();
    EXPECT_EQ(slurp(host("home/z.tsv")), "a\tb\nx\t1\n");
    ASSERT_EQ(run(1, "*SAVEP ./w. 2 3"), 1) << message();
    EXPECT_EQ(slurp(host("home/w")), "/ a 1-1, b 3-3 \xE2\x96\xA0\nx 1\n") << "no extension: text";
}

// --- FILE --------------------------------------------------------------

// The data directory D is not the system directory, as in DM.
class FileList : public TextFiles {
protected:
    void SetUp() override {
        TextFiles::SetUp();
        fs::create_directory(data(""));
        dm::copy_text(dm::shm->edisk, (std::string(dm::shm->esysd) + "D\\").c_str());
    }
    std::string data(const std::string& name) const { return host("D/" + name); }
    std::string date_of(const std::string& name) const {
        struct stat st{};
        stat(data(name).c_str(), &st);
        char buf[32];
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
        return buf;
    }
    void make_files() {
        fs::create_directory(data("OLD"));
        spit(data("REPORT.EDT"), std::string(1234, 'x'));
        spit(data("DEMO.TUT"), "abc");
        spit(data("notes.edt"), "e");
        spit(data("intro.tut"), "t");
        spit(data("notes.txt"), std::string(56, 'n'));
        spit(data("README"), "r");
        spit(data("LIB-A.TUT"), "l");
        spit(data("a:b.txt"), "c");
        spit(data(".hidden"), "h");
    }
};

TEST_F(FileList, ListsEachFileAsTheCommandThatOpensIt) {
    make_files();
    ed.set_line(3, "*below");
    ASSERT_EQ(run(2, "*FILE"), 1);
    EXPECT_EQ(notice(), "8 files, 1 directory in " + std::string(dm::shm->edisk));
    const std::vector<std::string> want = {
        "*FILE OLD\\       / <DIR> " + date_of("OLD"),
        "*/ a:b.txt             1 " + date_of("a:b.txt"),
        "*TUTOR DEMO.TUT  /     3 " + date_of("DEMO.TUT"),
        // The extension is read without regard to case.
        "*TUTOR intro.tut /     1 " + date_of("intro.tut"),
        "*/ LIB-A.TUT           1 " + date_of("LIB-A.TUT"),
        "*LOAD notes.edt  /     1 " + date_of("notes.edt"),
        "*LOADP notes.txt /    56 " + date_of("notes.txt"),
        "*LOADP README.   /     1 " + date_of("README"),
        "*LOAD REPORT.EDT /  1234 " + date_of("REPORT.EDT"),
        "*below",
    };
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(text_of(static_cast<std::uint16_t>(i + 3)), want[i]);

    // A pattern, without regard to case; a directory by its name.
    dm::new_field();
    ASSERT_EQ(run(1, "*FILE *.t?t"), 1);
    EXPECT_EQ(notice(), "5 files in " + std::string(dm::shm->edisk));
    EXPECT_EQ(text_of(2).substr(0, 10), "*/ a:b.txt");
    EXPECT_EQ(text_of(7), "*");
    dm::new_field();
    spit(data("OLD/B.EDT"), "b");
    ASSERT_EQ(run(1, "*FILE old"), 1);
    EXPECT_EQ(text_of(2), "*LOAD old\\B.EDT / 1 " + date_of("OLD/B.EDT"));
    // A name that begins with a dot goes with the data directory's path:
    // alone it would name a file of the system directory.
    ed.set_line(1, "*FILE .hid*");
    ed.set_line(2, "*");
    ASSERT_EQ(run_line(1), 1);
    EXPECT_EQ(text_of(2).substr(0, 20), "*LOADP " + std::string(dm::shm->edisk).substr(0, 13));
    ASSERT_EQ(run(4, text_of(2).substr(0, text_of(2).find(" / "))), 1);
    EXPECT_EQ(text_of(5), "*h");
}

TEST_F(FileList, EscOnAListedLineOpensWhatItNames) {
    fs::create_directory(data("OLD"));
    ed.set_line(1, "*the saved field");
    ASSERT_EQ(run(2, "*SAVE OLD\\REPORT"), 1);
    ASSERT_TRUE(fs::exists(data("OLD/REPORT.EDT")));
    // Names in lower case open as well.
    fs::rename(data("OLD/REPORT.EDT"), data("OLD/notes.edt"));
    spit(data("NOTES.TXT"), "a text line\n");
    spit(data("demo.tut"), "x");
    dm::new_field();

    // FILE on a directory's line lists it; LOAD on an edit file's line
    // loads it.
    ASSERT_EQ(run(1, "*FILE"), 1);
    ASSERT_EQ(text_of(2).substr(0, 10), "*FILE OLD\\");
    ASSERT_EQ(run(5, text_of(2)), 1);
    ASSERT_EQ(text_of(6).substr(0, 20), "*LOAD OLD\\notes.edt ");
    run_line(6);
    EXPECT_EQ(text_of(1), "*the saved field");
    EXPECT_EQ(text_of(2), "*SAVE OLD\\REPORT");
    EXPECT_EQ(text_of(3), "*");

    // LOADP on a text file's line inserts it below; TUTOR starts a demac.
    ASSERT_EQ(run(3, "*FILE n*"), 1);
    ASSERT_EQ(text_of(4).substr(0, 17), "*LOADP NOTES.TXT ");
    ASSERT_EQ(run_line(4), 1);
    EXPECT_EQ(text_of(5), "*a text line");
    // A file without an extension is listed with the dot that says so:
    // LOADP takes that very file, not the .TXT one beside it.
    spit(data("GPL-3"), "the licence\n");
    spit(data("GPL-3.TXT"), "not this one\n");
    ASSERT_EQ(run(10, "*FILE g*"), 1);
    ASSERT_EQ(text_of(11).substr(0, 14), "*LOADP GPL-3. ");
    ASSERT_EQ(run_line(11), 1);
    EXPECT_EQ(text_of(12), "*the licence");
    ASSERT_EQ(run(7, "*FILE d*"), 1);
    ASSERT_EQ(text_of(8).substr(0, 16), "*TUTOR demo.tut ");
    run_line(8);
    EXPECT_EQ(dm::shm->demac_mode, 2);
    EXPECT_NE(std::string(dm::shm->demac_path).find("\\D\\demo.tut"), std::string::npos) << dm::shm->demac_path;
}

TEST_F(FileList, PatternsThatFindNothingAndFieldsWithoutRoomAreReported) {
    make_files();
    struct Case {
        std::string command, message;
    };
    for (const Case& c : {Case{"*FILE *.XYZ", "File *.XYZ not found!"},
                          Case{"*FILE NODIR\\*", "Path NODIR\\ not found!"},
                          Case{"*FILE nodir", "File nodir not found!"}}) {
        SCOPED_TRACE(c.command);
        ed.set_line(1, c.command);
        const std::string before = field_bytes();
        EXPECT_EQ(run_line(1), -1);
        EXPECT_EQ(message(), c.message + "  Press any key!");
        EXPECT_EQ(field_bytes(), before);
    }
    fill(1, 25);
    ed.set_line(1, "*FILE");
    const std::string before = field_bytes();
    EXPECT_EQ(run_line(1), -1);
    EXPECT_EQ(message(), "Not room for 9 lines! (Use REDIM, please!)  Press any key!");
    EXPECT_EQ(field_bytes(), before);
}

}  // namespace
