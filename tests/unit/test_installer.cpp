// The installer on the library level: the list's lines and conditions, the
// sections, the "*" rule, substitution, direct mode, the space check, the
// keys during copying, the diskette check, whole runs with their answers,
// and the rewrite of the parameter file.
#include "install/lst_installer.h"
#include "install/lst_params.h"
#include "platform/command_interpreter.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


namespace fs = std::filesystem;
using namespace install;

namespace {

using dmtest::slurp;
using dmtest::spit;

// Keys from a script, the screen as one text, the commands as a list; the
// commands run through the real interpreter when `execute` is set.
class ScriptConsole : public Console {
public:
    // Taken from the front, and only by read_key once typed_ahead is empty. key_waiting does not
    // report them and discard_keys leaves them alone, so a scripted answer cannot be mistaken for
    // a key pressed during the copying.
    std::deque<int> keys;     // keys typed before the run: each is waiting
    std::string screen;
    std::vector<std::string> commands;
    // Left false, commands are recorded and nothing touches the disk, which is enough for tests
    // that look only at the text of the lines.
    bool execute = false;
    // Called with each text as it is shown, and before each key of `keys`
    // is read (the moment the user presses it).
    std::function<void(std::string_view)> on_show;
    // It does not run for keys out of typed_ahead, nor when the script is used up and kEndOfInput
    // is returned.
    std::function<void()> on_key;

    // Set: a 'y' is typed while each text but a question or a request for
    // a key is on the screen, so only a discard before them gets the
    // scripted keys to them.
    bool typing = false;
    // The text joins the screen before on_show is called, so a callback that looks at `screen`
    // finds the current text there. With `typing` set, the 'y' is queued last, as if pressed while
    // the text was being read.
    void show(std::string_view t) override {
        screen += t;
        if (on_show) on_show(t);
        if (typing && t.find("(Y/N)") == std::string_view::npos &&
            t.find("Press any key") == std::string_view::npos)
            typed_ahead.push_back('y');
    }
    // Polling between commands sees typed_ahead alone. A test that wants a key noticed during the
    // copying must put it there and not in `keys`.
    bool key_waiting() override { return !typed_ahead.empty(); }
    // Typed-ahead keys come first, as from a real keyboard buffer; the scripted answers follow.
    // This order is what makes a missing discard visible: with `typing` set, a question would read
    // a stale 'y' in place of its scripted key.
    int read_key() override {
        if (!typed_ahead.empty()) {
            const int k = typed_ahead.front();
            typed_ahead.pop_front();
            return k;
        }
        // A used-up script gives end of input and does not block, so a prompt that the test did
        // not foresee ends the run and cannot hang it.
        if (keys.empty()) return kEndOfInput;
        // The callback runs while the prompt is already on the screen and the key not yet
        // delivered. Files it creates are therefore on the disk when the installer goes on after
        // the key.
        if (on_key) on_key();
        const int k = keys.front();
        keys.pop_front();
        return k;
    }
    void discard_keys() override { typed_ahead.clear(); }
    // The line is recorded before it is run, so it stays in the list even if the command fails.
    bool run_command(const std::string& line) override {
        commands.push_back(line);
        if (execute) {
            // Text still in the stdio buffer must go out first; otherwise a flush while descriptor
            // 1 points at /dev/null would lose the test's own output.
            std::fflush(stdout);
            // The copy of descriptor 1 is what the output is restored from after the command;
            // without it the rest of the test report would go to /dev/null as well.
            const int saved = ::dup(1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::close(null);
            platform::run_dos_command(line);
            ::dup2(saved, 1);
            ::close(saved);
        }
        // The result is the same whatever the interpreter did, so the tests of failed copies show
        // that the installer learns of the failure by another way than this value.
        return false;
    }
    // Keys already typed when a line is read (key_waiting sees them).
    std::deque<int> typed_ahead;
};

// Drive A: is the distribution (and the current directory), C: the target.
class InstallerTest : public ::testing::Test {
protected:
    // Each test gets fresh directories and a fresh drive table. The table is set twice, in the
    // environment and in the DosFs instance, and both must agree: the launcher test looks for this
    // same string.
    void SetUp() override {
        a = dir.path() + "/a";
        c = dir.path() + "/c";
        fs::create_directories(a);
        fs::create_directories(c);
        drives = "A=" + a + ";C=" + c;
        setenv("DALMO_DRIVES", drives.c_str(), 1);
        // A value inherited from the shell that started the tests must not influence how commands
        // are run.
        unsetenv("COMSPEC");
        platform::install_signal_handlers();
        // The second argument makes directory a the current one, which is why the tests can name
        // lists and sources without a drive, as in "T.LST" or "COPY ONE".
        platform::DosFs::instance().configure(drives.c_str(), a);
    }

    // The commands that a list runs in normal mode (substitution on) with
    // the given options; nothing is executed.
    std::vector<std::string> commands_of(const std::string& list, const std::string& options,
                                         bool direct = false) {
        // The list is written anew on each call, so one test can run many lists in turn without
        // one leaving lines behind for the next.
        spit(a + "/T.LST", list);
        ScriptConsole con;
        Installer inst(con, kEnglish);
        inst.state().options = options;
        // Direct mode and substitution are set as opposites here, the two combinations that the
        // tests compare.
        inst.state().substitute = !direct;
        inst.state().direct_mode = direct;
        // The directory ends in a backslash, yet "%2\X" becomes "C:\PRG\X" with a single one: %2
        // stands for the directory without its last backslash. %1 stands for the drive, so "MD
        // %1\%2%3" becomes "MD C:\C:\PRG%3", the unknown %3 staying as it is.
        inst.state().inst_dir = "C:\\PRG\\";
        inst.state().inst_drive = "C:";
        // This name is what appears behind the ">" that a COPY line gets in normal mode.
        inst.state().tmp_path = "C:DALMO.TMP";
        last_ok = inst.copy_files("T.LST");
        // Console and installer are gone when the function returns, so what the callers still want
        // to check is kept in the fixture. Each call overwrites it.
        last_screen = con.screen;
        last_bat = inst.state().bat_path;
        return con.commands;
    }

    dmtest::TempDir dir{"dminst"};
    std::string a, c, drives, last_screen, last_bat;
    bool last_ok = false;
};

using Cmds = std::vector<std::string>;

// A condition's word is searched for anywhere in the options, so "//HELP" holds for "xHELPx".
// Under the star, "///t" both shows its text and runs its command, while without the star a text
// takes the place of the command.
TEST_F(InstallerTest, ListLinesAndConditions) {
    struct Case {
        const char* what;
        std::string list, options;
        Cmds expect;
        // What the list itself puts on the screen, without the line break that starts the copying.
        // The default covers the cases that show nothing.
        const char* shown = "";
    };
    const std::string sections =
        "??HELP H\nIN HELP\n#X not this one\n??NEST H\nSKIPPED UNREAD\n#H\nAFTER\n"
        "??" "!HELP K\nIN NOT-STAR\n#K\n";
    // Literals are also split after "\x1a": a hex escape takes in every hex digit that follows, so
    // the E of "ECHO" would otherwise become part of the number.
    const Case cases[] = {
        {"the first line sets the directory and is passed over; comments, blank lines",
         "//-D:\\X\\\n# a comment\n\nECHO A   \n", "", {"ECHO A"}},
        {"a word of the options runs the command", "ECHO A //HELP\nECHO B//X\n", "xHELPx", {"ECHO A"}},
        {"either word of a comma list", "ECHO A //X,HELP\nECHO B //X,Y\n", "HELP", {"ECHO A"}},
        {"a text in a list shows and stops it, the command not run",
         "ECHO A //X,/Insert the next one, please\n", "HELP", {}, "\nInsert the next one, please"},
        {"'-' never runs", "ECHO A //-\n", "HELP", {}},
        {"the star runs every condition, even '-' and a text, but none with '!'",
         "ECHO A //X\nECHO B //-\nECHO C //!X\nECHO D ///t\nECHO E //!-\n", "* HELP",
         {"ECHO A", "ECHO B", "ECHO D"}, "\nt"},
        {"'!' takes effect anywhere in the list", "ECHO A //X,!Y\n", "*", {}},
        {"sections: a word present runs, absent skips to its label unread", sections, "HELP",
         {"IN HELP", "AFTER", "IN NOT-STAR"}},
        {"sections: absent word", sections, "NONE", {"AFTER"}},
        {"sections: the star runs all but '!' ones", sections, "*",
         {"IN HELP", "SKIPPED UNREAD", "AFTER"}},
        {"substitution of %1 and %2", "COPY A:X %2\\X\nMD %1\\%2%3\n", "",
         {"COPY A:X C:\\PRG\\X>C:DALMO.TMP", "MD C:\\C:\\PRG%3"}},
        {"a copy command in any case gets its output sent to the file",
         "copy A B\nCopy  A B\nCOPYA B\n", "", {"copy A B>C:DALMO.TMP", "Copy  A B>C:DALMO.TMP", "COPYA B"}},
        {"a section whose label never comes is skipped to the end", "ECHO A\n??HELP H\nECHO B\n#X\n", "",
         {"ECHO A"}},
        {"a section whose label never comes runs to the end", "ECHO A\n??HELP H\nECHO B\n#X\n", "HELP",
         {"ECHO A", "ECHO B"}},
        {"\"??\" lines inside a skipped section are not read", "??HELP H\n??\n??X Y\nECHO B\n#H\nECHO C\n", "",
         {"ECHO C"}},
        {"Ctrl-Z ends the list", "ECHO A\n\x1a" "ECHO B\n", "", {"ECHO A"}},
        {"Ctrl-Z ends the list in a line, and what follows it is not looked at",
         "ECHO A //HELP\x1a" "\x01\x02 //X\nECHO B\n", "HELP", {"ECHO A"}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(commands_of(k.list, k.options), k.expect) << k.what;
        // The whole screen is compared, so a command echoed without being asked for, or an
        // unexpected error text, fails the case too.
        EXPECT_EQ(last_screen, std::string("\n") + k.shown) << k.what;
        EXPECT_TRUE(last_ok) << k.what;
    }
    // Direct mode: no substitution, no redirection.
    EXPECT_EQ(commands_of("COPY %1X %2Y\n", "", true), Cmds{"COPY %1X %2Y"});
    // "+" moves the batch file to the target drive.
    commands_of("//+SUB\\START.BAT\nECHO A\n", "");
    // The path behind "+" has no drive and no leading backslash; both are put before it, with the
    // drive taken from inst_drive. So "SUB\START.BAT" turns into "C:\SUB\START.BAT".
    EXPECT_EQ(last_bat, "C:\\SUB\\START.BAT");
}

TEST_F(InstallerTest, LongLinesComeInPiecesOf126) {
    // "ECHO " is 5 characters, and 5 + 121 = 126 just fits. The line end does not count, and it
    // must not produce an extra empty command either.
    const std::string exact = "ECHO " + std::string(121, 'x');  // 126 characters
    // 5 + 130 = 135 characters, so the line falls into pieces of 126 and 9, and the second piece
    // is run as a command of its own.
    const std::string longer = "ECHO " + std::string(130, 'y');
    const auto cmds = commands_of(exact + "\r\n" + longer + "\nECHO END\n", "");
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0], exact);
    EXPECT_EQ(cmds[1], longer.substr(0, 126));
    EXPECT_EQ(cmds[2], longer.substr(126));
    EXPECT_EQ(cmds[3], "ECHO END");
}

// The whole list is checked before its first command runs: several of these lists begin with a
// good "ECHO A", and still nothing is executed.
TEST_F(InstallerTest, AFaultyListRunsNothing) {
    struct Case {
        // The first list is given with its length, 11, because it holds a zero byte; built from
        // the bare literal, the string would end at "B". The last list has only comments, a
        // diskette line and an empty section before its Ctrl-Z, so the command after the Ctrl-Z
        // does not save it from counting as empty, not even under the star.
        std::string list, options, message;
    } const cases[] = {
        {std::string("ECHO A\nB\0C\n", 11), "", "T.LST is not an installation list!"},
        {"ECHO A\n??HELP\n#H\n", "", "T.LST line 2: \"??\" without its word and label!"},
        {"ECHO A\n?? \n", "", "T.LST line 2: \"??\" without its word and label!"},
        {"??HELP H\nECHO A\n??\n#H\n", "HELP", "T.LST line 3: \"??\" without its word and label!"},
        {"", "", "T.LST is an empty installation list!"},
        {"//-C:\\X\\\r\n# nothing but comments\n\n//&DISK1\n??HELP H\n#H\n\x1a" "ECHO A\n", "*",
         "T.LST is an empty installation list!"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(commands_of(k.list, k.options), Cmds{}) << k.message;
        EXPECT_FALSE(last_ok);
        EXPECT_EQ(last_screen, "\nError in installation: " + k.message + "\nPress any key!");
    }
}

TEST_F(InstallerTest, InsufficientInTheFirstLineStopsTheCopying) {
    struct stat st{};
    // Linux's /dev/full accepts an open and fails each write with "no space left", which gives a
    // full disk without filling one. Systems without the device skip the test.
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    fs::create_directories(c + "/PRG");
    spit(a + "/ONE", "1");
    spit(a + "/BIG", std::string(5000, 'b'));
    spit(a + "/TWO.X", "2");
    // The targets are links to the device, so the copy opens an ordinary name on C: and meets the
    // full disk only when it writes.
    fs::create_symlink("/dev/full", c + "/PRG/BIG");
    fs::create_symlink("/dev/full", c + "/PRG/TWO.X");
    // BIG stands between two copies of ONE: the one before it must land on the disk, the one after
    // it must not be started.
    spit(a + "/T.LST", "COPY *.X C:\\PRG\\\nCOPY ONE %2\\ONE\nCOPY BIG %2\\BIG\nCOPY ONE %2\\AFTER\n");
    ScriptConsole con;
    con.execute = true;
    // Answers the "Press any key!" that ends the error message.
    con.keys = {'x'};
    Installer inst(con, kEnglish);
    inst.state().inst_dir = "C:\\PRG\\";
    inst.state().substitute = true;
    EXPECT_FALSE(inst.copy_files("T.LST"));
    // The full disk under a wildcard copy shows on its second line only
    // and goes unnoticed; the single file's shows on its first.
    EXPECT_EQ(con.commands, (Cmds{"COPY *.X C:\\PRG\\>C:DALMO.TMP", "COPY ONE C:\\PRG\\ONE>C:DALMO.TMP",
                                  "COPY BIG C:\\PRG\\BIG>C:DALMO.TMP", "DEL C:DALMO.TMP"}));
    EXPECT_EQ(con.screen, "\n\n***********************************************"
                          "\nNot enough space for Dalmo on the C: disk!\nPress any key!");
    EXPECT_EQ(slurp(c + "/PRG/ONE"), "1");
    // The DEL in the command list was really carried out, since the commands are executed here;
    // the output file must not stay on the target after a failure.
    EXPECT_FALSE(fs::exists(c + "/DALMO.TMP"));
    EXPECT_FALSE(fs::exists(c + "/PRG/AFTER"));
}

TEST_F(InstallerTest, AMissingSourceOrATargetThatCannotBeWrittenStopsTheCopying) {
    struct Case {
        const char* what;
        // When set, PRG is made as a plain file, so that a path through it cannot be opened.
        bool file_for_dir;
        std::string list;
        Cmds commands;
        std::string error;
    } const cases[] = {
        {"a source that is not there", false, "COPY ONE %2\\ONE\nCOPY MISSING %2\\MISSING\nCOPY ONE %2\\TWO\n",
         {"COPY ONE C:\\PRG\\ONE>C:DALMO.TMP", "COPY MISSING C:\\PRG\\MISSING>C:DALMO.TMP"},
         "COPY MISSING C:\\PRG\\MISSING: File not found - MISSING"},
        {"a file where the directory should be", true, "COPY ONE %2\\ONE\nCOPY ONE %2\\TWO\n",
         {"COPY ONE C:\\PRG\\ONE>C:DALMO.TMP"}, "COPY ONE C:\\PRG\\ONE: Invalid directory"},
    };
    spit(a + "/ONE", "1");
    for (const auto& k : cases) {
        // Begins each case without the files of the one before; a TWO left over would spoil the
        // last check.
        fs::remove_all(c + "/PRG");
        if (k.file_for_dir) spit(c + "/PRG", "a file where the directory should be");
        else fs::create_directories(c + "/PRG");
        spit(a + "/T.LST", k.list);
        ScriptConsole con;
        con.execute = true;
        // No keys are scripted: "Press any key!" gets end of input, and the installer has to
        // return from it all the same.
        Installer inst(con, kEnglish);
        inst.state().inst_dir = "C:\\PRG\\";
        inst.state().substitute = true;
        EXPECT_FALSE(inst.copy_files("T.LST")) << k.what;
        EXPECT_EQ(con.commands, k.commands) << k.what;
        // The error names the command after substitution but without its redirection, followed by
        // what the command itself reported.
        EXPECT_EQ(con.screen, "\n\nError in installation: " + k.error + "\nPress any key!") << k.what;
        EXPECT_FALSE(fs::exists(c + "/PRG/TWO")) << k.what;
    }
}

TEST_F(InstallerTest, KeysDuringTheCopying) {
    spit(a + "/T.LST", "ECHO 1\nECHO 2\nECHO 3\n");
    {   // The blank key shows the commands, twice hides them again.
        ScriptConsole con;
        // The blank goes into typed_ahead because the installer only notices keys that key_waiting
        // reports.
        con.typed_ahead = {' '};
        Installer inst(con, kEnglish);
        EXPECT_TRUE(inst.copy_files("T.LST"));
        // The commands appear from the first one on, so the key is looked at before the first line
        // is run and not only after it.
        EXPECT_EQ(con.screen, "\nECHO 1\nECHO 2\nECHO 3\n");
        EXPECT_TRUE(inst.state().echo_commands);
    }
    {   // '.' ends the copying before the next line.
        ScriptConsole con;
        con.typed_ahead = {'.'};
        Installer inst(con, kEnglish);
        EXPECT_FALSE(inst.copy_files("T.LST"));
        // Nothing has run, not even the first line: a waiting '.' is obeyed before the next
        // command, whichever that is.
        EXPECT_EQ(con.commands, Cmds{});
    }
    {   // Another key pauses; '.' then ends, anything else goes on.
        ScriptConsole con;
        con.typed_ahead = {'q'};
        // The pause takes its starting key from typed_ahead; the answer to it is then read from
        // here, since typed_ahead is empty by that time.
        con.keys = {'.'};
        Installer inst(con, kEnglish);
        EXPECT_FALSE(inst.copy_files("T.LST"));
        EXPECT_EQ(con.screen, "\n\nIf you want to interrupt, press '.'");
        ScriptConsole con2;
        con2.typed_ahead = {'q'};
        con2.keys = {'z'};
        Installer inst2(con2, kEnglish);
        EXPECT_TRUE(inst2.copy_files("T.LST"));
        // The pause costs no command: all three run in their order after the key.
        EXPECT_EQ(con2.commands, (Cmds{"ECHO 1", "ECHO 2", "ECHO 3"}));
    }
}

TEST_F(InstallerTest, TheDisketteCheckWaitsForTheKeyThenLooksAtTheMarker) {
    spit(a + "/T.LST", "//&DISK1\nECHO 1\n//&DISK2\nECHO 2\n");
    // The marker is the name behind "&" with ".TXT" added. It is there from the start, so DISK1 is
    // not asked for and the first request on the screen is for DISK2.
    spit(a + "/DISK1.TXT", "");
    ScriptConsole con;
    con.keys = {'k', 'k'};
    // The first key comes without the diskette; the marker comes before the second.
    int pressed = 0;
    // The first press finds no marker, so the installer complains and asks again; the second press
    // creates it just before the key is read. The lower-case file name also shows that the marker
    // is found whatever its case.
    con.on_key = [&] {
        if (++pressed == 2) spit(a + "/disk2.txt", "");
    };
    Installer inst(con, kEnglish);
    EXPECT_TRUE(inst.copy_files("T.LST"));
    EXPECT_EQ(con.commands, (Cmds{"ECHO 1", "ECHO 2"}));
    EXPECT_EQ(con.screen, "\n\nInsert disk DISK2 and press any key!\n\nThis is not the DISK2 disk!"
                          "\nInsert disk DISK2 and press any key!\n");
    // No more keys: the copying ends instead of asking forever, even when
    // the marker is there by then.
    spit(a + "/T.LST", "//&DISK3\nECHO 3\n");
    ScriptConsole none;
    // Puts the marker in place as soon as the request is shown. A check that looked at the disk
    // after end of input would find it and go on, which the expectation below rules out.
    none.on_show = [&](std::string_view t) {
        if (t.find("DISK3") != std::string_view::npos) spit(a + "/DISK3.TXT", "");
    };
    Installer inst3(none, kEnglish);
    EXPECT_FALSE(inst3.copy_files("T.LST"));
    EXPECT_EQ(none.commands, Cmds{});
}

// The marker of a diskette may be there before its other files are: the
// key is what says the diskette is in, and it is not left over for the
// copying to take as a pause.
TEST_F(InstallerTest, AMarkerBeforeTheFilesOfItsDiskette) {
    spit(a + "/T.LST", "//&DISK2\nCOPY F2 %2\\F2\nCOPY F3 %2\\F3\n");
    fs::create_directories(c + "/PRG");
    ScriptConsole con;
    con.execute = true;
    // One key for one request. If the installer asked a second time it would get end of input and
    // the copying would fail.
    con.keys = {'k'};
    // The marker appears with the request, the files F2 and F3 only with the key. An installer
    // that watched for the marker without waiting would start to copy files that are not there
    // yet.
    con.on_show = [&](std::string_view t) {
        if (t.find("Insert disk DISK2") != std::string_view::npos) spit(a + "/DISK2.TXT", "");
    };
    con.on_key = [&] {
        spit(a + "/F2", "2");
        spit(a + "/F3", "3");
    };
    Installer inst(con, kEnglish);
    inst.state().inst_dir = "C:\\PRG\\";
    inst.state().substitute = true;
    EXPECT_TRUE(inst.copy_files("T.LST"));
    // The exact text also proves that no pause was entered, as its "If you want to interrupt" line
    // would show here.
    EXPECT_EQ(con.screen, "\n\nInsert disk DISK2 and press any key!\n");
    EXPECT_EQ(slurp(c + "/PRG/F2"), "2");
    EXPECT_EQ(slurp(c + "/PRG/F3"), "3");
}

// A bare drive gets the directory E, and a missing last backslash is added. The case of the drive
// letter is kept. The length limit lies at "D:\" and 44 characters: 3 + 44 = 47, or 48 with the
// added backslash; one more is refused.
TEST_F(InstallerTest, TheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string dir;
    } const cases[] = {
        {{}, true, "C:\\E\\"},
        {{"D:"}, true, "D:\\E\\"},
        {{"D:\\PRG"}, true, "D:\\PRG\\"},
        {{"d:\\PRG\\"}, true, "d:\\PRG\\"},
        {{"D"}, false, ""},
        {{"DX"}, false, ""},
        {{"D:\\A B"}, false, ""},
        {{"D:\\" + std::string(44, 'L')}, true, "D:\\" + std::string(44, 'L') + "\\"},
        {{"D:\\" + std::string(45, 'L')}, false, ""},
    };
    for (const auto& k : cases) {
        State st;
        EXPECT_EQ(take_arguments(st, k.args) == ArgsResult::Ok, k.ok) << (k.args.empty() ? "" : k.args[0]);
        if (k.ok) {
            EXPECT_EQ(st.inst_dir, k.dir);
            // The drive is the first two characters of the directory, letter and colon, so the two
            // fields must always change together.
            EXPECT_EQ(st.inst_drive, k.dir.substr(0, 2));
        }
    }
    State st;
    // One State is used for both calls on purpose: the second shows that an unknown word leaves
    // the variant of the first untouched.
    take_arguments(st, {"0", "720"});
    EXPECT_TRUE(st.direct_mode);
    EXPECT_EQ(st.list_variant, ListVariant::V720);
    take_arguments(st, {"0", "other"});
    EXPECT_EQ(st.list_variant, ListVariant::V720);  // another word keeps what was
    State st2;
    take_arguments(st2, {"0", "RUZIDI"});
    EXPECT_EQ(st2.list_variant, ListVariant::Ruzidi);
}

// A small distribution: the list, the options, a parameter file, a file.
class RunTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        // The first line gives the default directory, used when the command line names none. The
        // HELP section stays out of a plain run, since the options written below do not contain
        // that word.
        spit(a + "/DALMO.LST", "//-C:\\DALMO\\\nMD %2\nCOPY PROG %2\\PROG\nCOPY DALMO.APU %2\\DALMO.APU\n"
                                "??HELP H\nCOPY HELP.TXT %2\\HELP.TXT\n#H\n");
        // The "p4" selects the printer: it makes the print_dev line of the parameter file
        // "epson.dev" after a run.
        spit(a + "/DALMO.OPT", "BASE p4\nsecond line\n");
        spit(a + "/PROG", "program");
        spit(a + "/HELP.TXT", "help");
        // Holds one line that the rewrite must leave alone, ed1, and two that it must change,
        // edisk and print_dev.
        spit(a + "/DALMO.APU", "ed1=101\nedisk=C:\\DALMO\\D\\\nprint_dev=ps.dev\n");
    }
    // Runs the installer from the command line to its exit status, 0 for a finished installation
    // and 1 for a refused or broken one. Commands are executed, so the results can be checked on
    // the disk.
    int run(ScriptConsole& con, std::vector<std::string> args, const Messages& m = kEnglish) {
        con.execute = true;
        Installer inst(con, m);
        return inst.run(args);
    }
};

TEST_F(RunTest, YesToAllInstalls) {
    ScriptConsole con;
    // The answers in order: the backup question, a key for the request that follows it, the
    // question about the checked disk, and the final "Is this OK". A capital 'Y' counts as yes
    // too.
    con.keys = {'y', 'k', 'Y', 'y'};
    EXPECT_EQ(run(con, {"C:\\PRG"}), 0);
    EXPECT_EQ(slurp(c + "/PRG/PROG"), "program");
    EXPECT_FALSE(fs::exists(c + "/PRG/HELP.TXT"));
    EXPECT_EQ(slurp(c + "/PRG/DALMO.APU"), "ed1=101\nedisk=C:\\PRG\\D\\\nprint_dev=epson.dev\n");
    EXPECT_EQ(slurp(c + "/DALMO.BAT"), "REM ... Loading Dalmo ...\nCD \\PRG\nDM %1\nCD \\\n");
    // The list and the output file are working files on the target and must be gone after a good
    // run, as must the ".new" file that the rewrite goes through.
    EXPECT_FALSE(fs::exists(c + "/DALMO.LST"));
    EXPECT_FALSE(fs::exists(c + "/DALMO.TMP"));
    EXPECT_FALSE(fs::exists(c + "/PRG/DALMO.APU.new"));
    const std::string launcher = slurp(c + "/dalmo");
    // The launcher works outside the DOS naming: it carries the drive table and changes to the
    // real host directory behind C:\PRG.
    EXPECT_NE(launcher.find("DALMO_DRIVES='" + drives + "'"), std::string::npos) << launcher;
    EXPECT_NE(launcher.find("cd '" + c + "/PRG'"), std::string::npos) << launcher;
    struct stat st{};
    ASSERT_EQ(::stat((c + "/dalmo").c_str(), &st), 0);
    // Without the owner's execute bit the launcher could not be started by its name.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // rfind with position 0 looks only at the start of the string, so this asks whether the screen
    // begins with the text.
    EXPECT_EQ(con.screen.rfind(
              "\n\nInstalling Dalmo...\n\nDo you have an up-to-date backup of the current contents"
              "\nof the C: disk (Y/N)? y", 0), 0u);
    EXPECT_NE(con.screen.find("\nfrom diskettes to directory C:\\PRG\\ on the C: disk.\nIs this OK (Y/N)? y"
                              "\n\n********************************************"
                              "\nDalmo system files will now be copied\nto directory C:\\PRG\\\n"),
              std::string::npos) << con.screen;

    // Again: an existing batch file and launcher are kept as they are.
    spit(c + "/DALMO.BAT", "mine");
    spit(c + "/dalmo", "mine too");
    ScriptConsole again;
    again.keys = {'y', 'k', 'y', 'y'};
    // The second run meets a PRG directory that exists already, so the list's MD finds it in
    // place; that must not stop the installation.
    EXPECT_EQ(run(again, {"C:\\PRG"}), 0);
    EXPECT_EQ(slurp(c + "/DALMO.BAT"), "mine");
    EXPECT_EQ(slurp(c + "/dalmo"), "mine too");
}

TEST_F(RunTest, TheListSetsTheDefaultAndABareDriveMeansE) {
    ScriptConsole con;
    con.keys = {'y', 'k', 'y', 'y'};
    // With no argument the "//-C:\DALMO\" line of the list decides the directory.
    EXPECT_EQ(run(con, {}), 0);
    EXPECT_EQ(slurp(c + "/DALMO/PROG"), "program");
    EXPECT_EQ(slurp(c + "/DALMO.BAT"), "REM ... Loading Dalmo ...\nCD \\DALMO\nDM %1\nCD \\\n");
    ScriptConsole con2;
    con2.keys = {'y', 'k', 'y', 'y'};
    // A batch file that exists is kept, so the one of the first run is taken away to let the
    // second start without it.
    fs::remove(c + "/DALMO.BAT");
    // A drive on the command line outweighs the list's default: the files go to C:\E and not to
    // C:\DALMO.
    EXPECT_EQ(run(con2, {"C:"}), 0);
    EXPECT_EQ(slurp(c + "/E/PROG"), "program");
}

TEST_F(RunTest, ACrLfListAndOptions) {
    spit(a + "/DALMO.LST", "//-C:\\DALMO\\\r\nMD %2\r\nCOPY PROG %2\\PROG //NOPE,BASE\r\n"
                            "COPY PROG %2\\NOT //NOPE  \r\n??HELP H\r\nCOPY HELP.TXT %2\\HELP.TXT\r\n#H\r\n");
    spit(a + "/DALMO.OPT", "BASE HELP\r\n");
    ScriptConsole con;
    con.keys = {'y', 'k', 'y', 'y'};
    EXPECT_EQ(run(con, {}), 0);
    EXPECT_EQ(slurp(c + "/DALMO/PROG"), "program");
    EXPECT_EQ(slurp(c + "/DALMO/HELP.TXT"), "help");
    EXPECT_FALSE(fs::exists(c + "/DALMO/NOT"));
}

TEST_F(RunTest, SectionsThatTheOptionsSkipAreNotChecked) {
    spit(a + "/DALMO.LST", "MD %2\n??HELP H\n??\n??X Y\n#H\nCOPY PROG %2\\PROG\n??HELP Z\n");
    ScriptConsole con;
    con.keys = {'y', 'k', 'y', 'y'};
    EXPECT_EQ(run(con, {"C:\\PRG"}), 0) << con.screen;
    EXPECT_EQ(slurp(c + "/PRG/PROG"), "program");
}

// A list that installs nothing, a file where the directory should be, a
// drive that no directory stands for: the run is refused before anything is
// asked or copied.
TEST_F(RunTest, RefusedBeforeTheQuestions) {
    struct Case {
        const char* list;
        // A null pointer means a run without arguments, which makes the list's default directory
        // count.
        const char* arg;   // the command line's directory, or none
        // The name of a plain file put in the way on C:. It can block the directory itself or, as
        // A does for C:\A\B, one of its parents.
        const char* file;  // a file on the target, or nothing
        std::string message;
    } const cases[] = {
        {"", "C:\\PRG", nullptr, "DALMO.LST is an empty installation list!"},
        {"# nothing\n//&DISK1\n", "C:\\PRG", nullptr, "DALMO.LST is an empty installation list!"},
        {"MD %2\nCOPY F1.TXT %2\n", "C:\\E", "E", "C:\\E exists and is not a directory!"},
        {"MD %2\nCOPY F1.TXT %2\n", "C:\\A\\B", "A", "C:\\A exists and is not a directory!"},
        // Q: is not in DALMO_DRIVES, D: stands for a directory that is gone,
        // E: for a file; the list's own default names a drive too.
        {"MD %2\nCOPY F1.TXT %2\n", "Q:", nullptr, "No directory stands for the Q: disk! (DALMO_DRIVES)"},
        {"MD %2\nCOPY F1.TXT %2\n", "q:\\PRG", nullptr, "No directory stands for the q: disk! (DALMO_DRIVES)"},
        {"MD %2\nCOPY F1.TXT %2\n", "D:\\PRG", nullptr, "No directory stands for the D: disk! (DALMO_DRIVES)"},
        {"MD %2\nCOPY F1.TXT %2\n", "E:", nullptr, "No directory stands for the E: disk! (DALMO_DRIVES)"},
        {"//-Q:\\DALMO\\\nMD %2\n", nullptr, nullptr, "No directory stands for the Q: disk! (DALMO_DRIVES)"},
    };
    spit(a + "/F1.TXT", "one");
    spit(dir.path() + "/e", "not a drive");
    // Adds a D: whose directory does not exist and an E: that is a plain file. The drive table
    // therefore names both letters, and a check of the table alone would let them pass.
    platform::DosFs::instance().configure((drives + ";D=" + dir.path() + "/gone;E=" + dir.path() + "/e").c_str(), a);
    for (const auto& k : cases) {
        // The target starts empty in each case, so that anything found in it afterwards must come
        // from the refused run.
        fs::remove_all(c);
        fs::create_directories(c);
        if (k.file) spit(c + "/" + k.file, "precious");
        spit(a + "/DALMO.LST", k.list);
        ScriptConsole con;
        // Enough answers for a whole installation. If a refusal failed to happen, the run would go
        // on to copy and the checks below would notice.
        con.keys = {'y', 'k', 'y', 'y'};
        EXPECT_EQ(run(con, k.arg ? std::vector<std::string>{k.arg} : std::vector<std::string>{}), 1) << k.message;
        // Comparing the whole screen proves that no question was put before the refusal.
        EXPECT_EQ(con.screen, "\n\nInstalling Dalmo...\n\nError in installation: " + k.message + "\nPress any key!");
        EXPECT_EQ(con.commands, Cmds{}) << k.message;
        if (k.file) EXPECT_EQ(slurp(c + "/" + k.file), "precious");
        else EXPECT_TRUE(fs::is_empty(c)) << k.message;
    }
    // The Finnish texts.
    spit(a + "/DALMO.LST", "");
    ScriptConsole fi;
    EXPECT_EQ(run(fi, {"C:\\PRG"}, kFinnish), 1);
    // The messages use the DOS character set, in which the byte 0x84 is the letter "ä" in code
    // pages 437 and 850; they are not UTF-8.
    EXPECT_NE(fi.screen.find("DALMO.LST on tyhj\x84 asennuslista!"), std::string::npos) << fi.screen;
    fs::create_directories(c);
    spit(c + "/E", "precious");
    spit(a + "/DALMO.LST", "MD %2\n");
    ScriptConsole fi2;
    EXPECT_EQ(run(fi2, {"C:"}, kFinnish), 1);
    EXPECT_NE(fi2.screen.find("C:\\E on olemassa eik\x84 se ole hakemisto!"), std::string::npos) << fi2.screen;
    ScriptConsole fi3;
    EXPECT_EQ(run(fi3, {"Q:"}, kFinnish), 1);
    EXPECT_NE(fi3.screen.find("Levylle Q: ei ole hakemistoa! (DALMO_DRIVES)\nPaina jotain nappia!"), std::string::npos)
        << fi3.screen;
    // The refusal comes before the questions in Finnish too; the run above got no keys at all.
    EXPECT_EQ(fi3.screen.find("(Y/N)"), std::string::npos) << fi3.screen;
}

// The parameter file cannot be rewritten (its new text meets a full disk):
// the run says so and ends without start files.
TEST_F(RunTest, AParameterFileThatCannotBeRewritten) {
    struct stat st{};
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    // Runs parallel to the table of expected texts below: entry t of one belongs to entry t of the
    // other.
    const Messages* tables[] = {&kEnglish, &kFinnish};
    const char* said[] = {"\nError in installation: C:\\PRG\\DALMO.APU could not be rewritten!\nPress any key!",
                          "\nVirhe asennuslevyll\x84: Tiedostoa C:\\PRG\\DALMO.APU ei voitu p\x84ivitt\x84\x84!"
                          "\nPaina jotain nappia!"};
    for (int t = 0; t < 2; ++t) {
        fs::remove_all(c);
        fs::create_directories(c + "/PRG");
        // The rewrite puts its text into DALMO.APU.new first. With that name linked to the full
        // device the writing fails, while the copy of DALMO.APU itself goes through.
        fs::create_symlink("/dev/full", c + "/PRG/DALMO.APU.new");
        ScriptConsole con;
        // The first four keys lead through the questions, the fifth answers the "Press any key!"
        // of the error.
        con.keys = {'y', 'k', 'y', 'y', 'k'};
        EXPECT_EQ(run(con, {"C:\\PRG"}, *tables[t]), 1);
        const std::string end = said[t];
        // Must hold before the subtraction below: the sizes are unsigned, so a screen shorter than
        // the text would give a huge start position and substr would throw.
        ASSERT_GE(con.screen.size(), end.size()) << con.screen;
        EXPECT_EQ(con.screen.substr(con.screen.size() - end.size()), end);
        // The installed file is still the text of the distribution, untouched by the failed
        // rewrite.
        EXPECT_EQ(slurp(c + "/PRG/DALMO.APU"), slurp(a + "/DALMO.APU"));
        EXPECT_EQ(slurp(c + "/PRG/PROG"), "program");
        EXPECT_FALSE(fs::exists(c + "/DALMO.BAT"));
        EXPECT_FALSE(fs::exists(c + "/dalmo"));
        EXPECT_FALSE(fs::exists(c + "/DALMO.TMP"));
    }
}

TEST_F(RunTest, NoToEachQuestionCopiesNothing) {
    struct Case {
        std::deque<int> keys;
        const char* ending;
    } const cases[] = {
        {{'n', 'k'}, "\n\nPlease, make a backup (by the MS-DOS BACKUP command)"
                     "\nand re-start Dalmo installation after it.\nPress any key!"},
        {{'y', 'k', 'x', 'k'}, "\nHave you checked the C: disk (Y/N)? x\n\nPlease, check the disk by a CHKDSK C: command"
                               "\nand re-start Dalmo installation after it.\nPress any key!"},
        {{'y', 'k', 'y', kEndOfInput}, "\n\nDalmo installation interrupted!\nPress any key!"},
    };
    for (const auto& k : cases) {
        ScriptConsole con;
        // In the first case a leftover 'y' would answer the backup question in place of the
        // scripted 'n', and the ending on the screen would be another.
        con.keys = k.keys;
        // Keys typed ahead answer nothing: each question discards them.
        con.typing = true;
        EXPECT_EQ(run(con, {"C:\\PRG"}), 1);
        const std::string end = k.ending;
        ASSERT_GE(con.screen.size(), end.size());
        EXPECT_EQ(con.screen.substr(con.screen.size() - end.size()), end);
        // The refusal can come at any of the three questions, and no command at all has run by
        // then.
        EXPECT_EQ(con.commands, Cmds{});
        EXPECT_TRUE(fs::is_empty(c));
    }
}

TEST_F(RunTest, FailuresAtTheStart) {
    {
        ScriptConsole con;
        // The bad argument is reported before any question, so no keys are needed.
        EXPECT_EQ(run(con, {"X"}), 1);
        EXPECT_EQ(con.screen, "\n\nInstalling Dalmo...\n\nDalmo system path must be given as C:\\E\nPress any key!");
    }
    {
        // The list is still there, so this run gets past it and fails on the options file alone.
        fs::remove(a + "/DALMO.OPT");
        ScriptConsole con;
        con.keys = {'y', 'k', 'y', 'y'};
        EXPECT_EQ(run(con, {}), 1);
        EXPECT_NE(con.screen.find("\nError in installation: DALMO.OPT missing!\nPress any key!"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(c));
    }
    {
        // Both files are missing now, and the message names the list: it is looked for before the
        // options.
        fs::remove(a + "/DALMO.LST");
        ScriptConsole con;
        EXPECT_EQ(run(con, {}, kFinnish), 1);
        EXPECT_EQ(con.screen, "\n\nDureru asennus alkaa...\n\nVirhe asennuslevyll\x84: DALMO.LST puuttuu!"
                              " (V\x84\x84r\x84 oletuslevykeasema !?)\nPaina jotain nappia!");
    }
}

TEST_F(RunTest, TheDistributionMayNotLieOnTheTargetDrive) {
    // C: is the distribution's own directory: its list would be copied
    // onto itself and deleted at the end.
    const std::string same = "A=" + a + ";C=" + a;
    // Drives A: and C: stand for one directory here, so a comparison of the drive letters alone
    // would not notice that source and target are the same.
    platform::DosFs::instance().configure(same.c_str(), a);
    ScriptConsole con;
    con.keys = {'y', 'k', 'y', 'y', 'k', 'k'};
    EXPECT_EQ(run(con, {}), 1);
    EXPECT_NE(con.screen.find("The diskette must not be on the C: disk!"), std::string::npos);
    EXPECT_TRUE(fs::exists(a + "/DALMO.LST"));
    // No command has run, so the distribution is left as it was.
    EXPECT_EQ(con.commands, Cmds{});
}

TEST_F(RunTest, DirectModeReadsTheListUnderPro) {
    fs::create_directories(a + "/PROS");
    // The RUZIDI variant takes its list from PROS, while the run further down without a variant
    // looks in PRO, where there is none.
    spit(a + "/PROS/DAL0.LST", "COPY PROG %2PROG2\n");
    ScriptConsole con;
    // No keys are scripted and the run still ends with 0: direct mode asks nothing.
    EXPECT_EQ(run(con, {"0", "RUZIDI"}), 0);
    EXPECT_EQ(con.commands, Cmds{"COPY PROG %2PROG2"});
    // Direct mode leaves "%2" alone, so it becomes part of the file name, and the copy lands in
    // the current directory.
    EXPECT_EQ(slurp(a + "/%2PROG2"), "program");
    ScriptConsole missing;
    EXPECT_EQ(run(missing, {"0"}), 1);
    EXPECT_NE(missing.screen.find("\\PRO\\DAL0.LST missing!"), std::string::npos);
    EXPECT_NE(missing.screen.find("\n************************\nNot all files are moved!\n************************"),
              std::string::npos);
}

// ---- the parameter file

TEST(ParamsRewrite, EveryKindOfLine) {
    // 262 characters come before "edisk=X". If the line were handled in pieces, one might begin
    // with a name that looks like a setting; the line must come back unchanged.
    const std::string long_comment = "/ " + std::string(260, 'c') + "edisk=X\n";
    // A value of 300 characters is replaced as a whole, with none of it left behind the new one.
    const std::string long_edisk = "edisk=" + std::string(300, 'e') + "\n";
    // Only a name at the very start of the line, in small letters and directly followed by its
    // "=", is recognised. So " edisk", "EDISK" and "edisk_not" stay as they are.
    const std::string in =
        "/ comment first\n"
        "ed1=101\n"
        "edisk=C:\\DALMO\\D\\\n"
        " edisk=C:\\KEEP\\\n"
        "EDISK=C:\\KEEP\\\n"
        "esysd=C:\\OLD\\ / x\r\n"
        "last_disk=Y:\n"
        "qpath=C:\\DALMO\\Q\\EDQ\n"
        "eout=C:RESULTS\n"
        "print_dev=old.dev\n"
        "\n" + long_comment + long_edisk +
        "edisk_not=1\n"
        "tab\there\n"
        "eout=last without newline";
    // Directory settings take the new directory with their fixed ending, drive settings the new
    // drive alone. Line ends are kept, as the "\r\n" after esysd shows, and the last line, which
    // had none, gets one.
    const std::string want =
        "/ comment first\n"
        "ed1=101\n"
        "edisk=D:\\PRG\\D\\\n"
        " edisk=C:\\KEEP\\\n"
        "EDISK=C:\\KEEP\\\n"
        "esysd=D:  / Don't change!\r\n"
        "last_disk=D:\n"
        "qpath=D:\\PRG\\Q\\EDQ\n"
        "eout=D:RESULTS\n"
        "print_dev=deskjet.dev\n"
        "\n" + long_comment +
        "edisk=D:\\PRG\\D\\\n"
        "edisk_not=1\n"
        "tab\there\n"
        "eout=D:RESULTS\n";
    EXPECT_EQ(rewrite_params(in, "D:\\PRG\\", "D:", "X p6"), want);
    // Drive A: or B: still gives C: as the last drive; no "p" keeps the printer.
    EXPECT_EQ(rewrite_params("last_disk=Z:\nprint_dev=old.dev\n", "a:\\E\\", "a:", "X"),
              "last_disk=C:\nprint_dev=old.dev\n");
    // A Ctrl-Z ends the text; it and what follows it stay as they are.
    EXPECT_EQ(rewrite_params("edisk=X\x1a" "junk\nedisk=Y\n", "C:\\E\\", "C:", ""),
              "edisk=C:\\E\\D\\\n\x1a" "junk\nedisk=Y\n");
    // Here the Ctrl-Z stands on a line of its own, and the eout line behind it keeps its old
    // value.
    EXPECT_EQ(rewrite_params("ed1=101\r\n\x1a\r\neout=OLD\r\n", "C:\\E\\", "C:", ""),
              "ed1=101\r\n\x1a\r\neout=OLD\r\n");
}

// The first small "p" decides, with the number behind it: "p 3" skips the blank and gives 3, while
// "plotter p6" finds no digits after its first "p", which counts as 0. Numbers outside 0 to 7 give
// no device, and the capital P of "NOPE" is not a match.
TEST(ParamsRewrite, ThePrinterOfTheOptions) {
    struct Case {
        const char* options;
        std::optional<std::string> device;
    } const cases[] = {
        {"p0", "ps.dev"},         {"X p1", "canon2.dev"}, {"p2", "canong.dev"}, {"p3", "canon.dev"},
        {"p4", "epson.dev"},      {"p5", "propr.dev"},    {"p6", "deskjet.dev"}, {"p7", "laserjet.dev"},
        {"plotter p6", "ps.dev"}, {"p8", std::nullopt},    {"NOPE", std::nullopt}, {"p-1", std::nullopt},
        {"p 3", "canon.dev"},
    };
    for (const auto& k : cases) EXPECT_EQ(printer_device(k.options), k.device) << k.options;
}

TEST_F(InstallerTest, TheParameterFileIsReplacedWholeOrNotAtAll) {
    fs::create_directories(c + "/E");
    spit(c + "/E/DALMO.APU", "edisk=X\nother\n");
    ::chmod((c + "/E/DALMO.APU").c_str(), 0640);
    EXPECT_EQ(update_params("C:\\E\\", "C:", ""), ParamsUpdate::Rewritten);
    EXPECT_EQ(slurp(c + "/E/DALMO.APU"), "edisk=C:\\E\\D\\\nother\n");
    struct stat st{};
    ::stat((c + "/E/DALMO.APU").c_str(), &st);
    // The file is replaced by a newly written one, so the old permission bits have to be carried
    // over; otherwise the new file would get the default ones.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(update_params("C:\\NONE\\", "C:", ""), ParamsUpdate::Missing);
    // A missing parameter file is reported as such, and its directory is not created on the way.
    EXPECT_FALSE(fs::exists(c + "/NONE"));
    // A directory that cannot take the new file keeps the old one.
    if (::geteuid() != 0) {
        ::chmod((c + "/E").c_str(), 0555);
        // Mode 0555 forbids new files in the directory, so the replacement cannot be created. The
        // superuser is not bound by these bits, hence the test of the user id around this part.
        EXPECT_EQ(update_params("C:\\E\\", "D:", ""), ParamsUpdate::Failed);
        ::chmod((c + "/E").c_str(), 0755);
        EXPECT_EQ(slurp(c + "/E/DALMO.APU"), "edisk=C:\\E\\D\\\nother\n");
    }
}

}  // namespace
