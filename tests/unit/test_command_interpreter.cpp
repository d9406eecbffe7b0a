#include "platform/command_interpreter.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::run_dos_command;

namespace {

using dmtest::slurp;
using dmtest::spit;

// `sig` to this process once, soon: a Ctrl-C or a SIGTERM while a command
// runs. The commands it reaches run until a signal stops them, so when it
// comes does not matter.
int g_timer_signal = 0;
void on_timer(int) { ::kill(::getpid(), g_timer_signal); }
void signal_soon(int sig) {
    g_timer_signal = sig;
    struct sigaction sa{};
    sa.sa_handler = on_timer;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, nullptr);
    itimerval t{};
    t.it_value.tv_usec = 100000;
    setitimer(ITIMER_REAL, &t, nullptr);
}

// Drive C: is a fresh tree holding A.TXT, B.TXT and C.DAT; F: is a
// directory of devices: FULL (/dev/full) and ZERO (/dev/zero).
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("COMSPEC");
        char tmpl[] = "/tmp/dosci-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        c = base + "/c";
        fs::create_directories(c);
        spit(c + "/A.TXT", "alpha\n");
        spit(c + "/B.TXT", "beta\n");
        spit(c + "/C.DAT", "gamma\n");
        fs::create_directories(base + "/dev");
        fs::create_symlink("/dev/full", base + "/dev/FULL");
        fs::create_symlink("/dev/zero", base + "/dev/ZERO");
        drives = "C=" + c + ";F=" + base + "/dev";
        platform::install_signal_handlers();
        platform::DosFs::instance().configure(drives.c_str(), c);
    }
    void TearDown() override { fs::remove_all(base); }

    // Runs a line with standard output going to a file, and returns what it
    // printed.
    std::string run(std::string_view line, int* status = nullptr) {
        const std::string out = base + "/stdout";
        std::fflush(stdout);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int saved = ::dup(1);
        ::dup2(fd, 1);
        ::close(fd);
        const int st = run_dos_command(line);
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        if (status) *status = st;
        return slurp(out);
    }

    std::string base, c, drives;
};

TEST_F(InterpreterTest, CopyWildcardsIntoADirectory) {
    fs::create_directory(c + "/Out");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(c + "/A.TXT", old);
    int st = -1;
    EXPECT_EQ(run("COPY *.txt OUT", &st), "A.TXT\nB.TXT\n        2 file(s) copied\n");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(slurp(c + "/Out/A.TXT"), "alpha\n");
    EXPECT_EQ(slurp(c + "/Out/B.TXT"), "beta\n");
    EXPECT_FALSE(fs::exists(c + "/Out/C.DAT"));
    // DOS kept the date of the source.
    EXPECT_EQ(fs::last_write_time(c + "/Out/A.TXT"), old);

    // Without a target the copy goes to the current directory; a directory
    // as source stands for its files.
    ASSERT_EQ(run("CD OUT"), "");
    EXPECT_EQ(run("COPY \\C.DAT", &st), "        1 file(s) copied\n");
    EXPECT_EQ(slurp(c + "/Out/C.DAT"), "gamma\n");
    const std::string self = run("COPY .", &st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(self.find("C.DAT\nFile cannot be copied onto itself\n        0 file(s) copied\n"),
              std::string::npos) << self;
    EXPECT_EQ(slurp(c + "/Out/A.TXT"), "alpha\n");
}

TEST_F(InterpreterTest, CopyToFilesAndItsRefusals) {
    struct Case {
        const char* line;
        const char* output;
        int status;
    };
    const Case cases[] = {
        {"COPY a.txt NEW.TXT", "        1 file(s) copied\n", 0},
        {"copy /y b.txt new.txt", "        1 file(s) copied\n", 0},  // overwrites, found in any case
        {"COPY NONE.* X", "File not found - NONE.*\n        0 file(s) copied\n", 1},
        {"COPY A.TXT a.txt", "File cannot be copied onto itself\n        0 file(s) copied\n", 1},
        {"COPY A.TXT \\NODIR\\X", "Invalid directory\n        0 file(s) copied\n", 1},
        {"COPY E:\\A.TXT X", "File not found - E:\\A.TXT\n        0 file(s) copied\n", 1},
        {"COPY *.TXT *.BAK", "A.TXT\nB.TXT\nNEW.TXT\n        3 file(s) copied\n", 0},
        {"COPY A.TXT + B.TXT AB", "A.TXT\nB.TXT\n        1 file(s) copied\n", 0},
        {"COPY", "Required parameter missing\n", 1},
    };
    for (const auto& k : cases) {
        int st = -1;
        EXPECT_EQ(run(k.line, &st), k.output) << k.line;
        EXPECT_EQ(st, k.status) << k.line;
    }
    EXPECT_EQ(slurp(c + "/NEW.TXT"), "beta\n");
    EXPECT_EQ(slurp(c + "/A.TXT"), "alpha\n");
    EXPECT_EQ(slurp(c + "/A.BAK"), "alpha\n");
    EXPECT_EQ(slurp(c + "/B.BAK"), "beta\n");
    EXPECT_EQ(slurp(c + "/AB"), "alpha\nbeta\n");
    EXPECT_FALSE(fs::exists(c + "/X"));
}

TEST_F(InterpreterTest, CopyOntoAFullDisk) {
    struct stat st{};
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    int status = -1;
    EXPECT_EQ(run("COPY A.TXT F:\\FULL", &status), "Insufficient disk space\n        0 file(s) copied\n");
    EXPECT_EQ(status, 1);
    // The partial target is removed only when it is a plain file.
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(run("COPY A.TXT+B.TXT F:\\FULL"), "A.TXT\nInsufficient disk space\n        0 file(s) copied\n");
}

TEST_F(InterpreterTest, AFailedWriteRemovesThePartialTarget) {
    spit(c + "/BIG", std::string(100000, 'x'));
    spit(c + "/OLD", "old");
    // A file size limit makes writes fail part way, as a full disk does.
    struct rlimit old{}, small{};
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 4096;
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string out = run("COPY BIG OLD");
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(out, "Write failure\n        0 file(s) copied\n");
    EXPECT_FALSE(fs::exists(c + "/OLD"));
    EXPECT_TRUE(fs::exists(c + "/BIG"));
}

TEST_F(InterpreterTest, DeleteWithWildcards) {
    fs::create_directory(c + "/Keep.TXT");
    int st = -1;
    EXPECT_EQ(run("DEL *.TXT", &st), "");
    EXPECT_EQ(st, 0);
    EXPECT_FALSE(fs::exists(c + "/A.TXT"));
    EXPECT_FALSE(fs::exists(c + "/B.TXT"));
    EXPECT_TRUE(fs::exists(c + "/C.DAT"));
    EXPECT_TRUE(fs::is_directory(c + "/Keep.TXT"));
    EXPECT_EQ(run("ERASE *.TXT", &st), "File not found\n");
    EXPECT_EQ(st, 1);
    EXPECT_EQ(run("DEL NUL"), "File not found\n");

    // All the files of a directory, however written, are asked for first;
    // the answer comes from standard input.
    for (const char* line : {"DEL *.* < NUL", "DEL * < NUL", "del c:\\* < NUL", "ERASE . < NUL"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), "All files in directory will be deleted!\nAre you sure (Y/N)? \n");
        EXPECT_TRUE(fs::exists(c + "/C.DAT"));
    }
    spit(base + "/yes", "y\n");
    platform::DosFs::instance().configure((drives + ";Y=" + base).c_str(), c);
    run("DEL . < Y:\\YES");
    EXPECT_FALSE(fs::exists(c + "/C.DAT"));
}

TEST_F(InterpreterTest, DirectoriesAndDrives) {
    struct Case {
        const char* line;
        const char* output;
    };
    const Case cases[] = {
        {"MD Sub", ""},
        {"MD SUB", "Unable to create directory\n"},
        {"MKDIR \\NO\\SUB", "Unable to create directory\n"},
        {"CD", "C:\\\n"},
        {"CD sub", ""},
        {"CD", "C:\\Sub\n"},
        {"RD \\SUB", "Attempt to remove current directory - \\SUB\n"},
        {"CD..", ""},
        {"CD \\NOPE", "Invalid directory\n"},
        {"CD C:", "C:\\\n"},
        {"RD SUB", ""},
        {"RD SUB", "Invalid path, not directory,\nor directory not empty\n"},
        {"F:", ""},
        {"CD", "F:\\\n"},
        {"Q:", "Invalid drive\n"},
        {"CD Q:", "Invalid drive\n"},
        {"c:", ""},
        {"MODE CO80", ""},
        {"REM COPY A.TXT B.TXT", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(run(k.line), k.output) << k.line;
    EXPECT_FALSE(fs::exists(c + "/Sub"));
    fs::create_directories(c + "/Full/x");
    EXPECT_EQ(run("RD FULL"), "Invalid path, not directory,\nor directory not empty\n");
}

TEST_F(InterpreterTest, Rename) {
    struct Case {
        const char* line;
        const char* output;
    };
    const Case cases[] = {
        {"REN A.TXT Z.TXT", ""},
        {"REN B.TXT z.txt", "Duplicate file name or file not found\n"},
        {"RENAME MISSING X", "Duplicate file name or file not found\n"},
        {"REN z.txt z.Txt", ""},  // a change of case is no duplicate
        {"REN *.DAT *.OLD", ""},
        {"REN B.TXT \\X\\Y", "Invalid parameter\n"},
    };
    for (const auto& k : cases) EXPECT_EQ(run(k.line), k.output) << k.line;
    EXPECT_EQ(slurp(c + "/z.Txt"), "alpha\n");
    EXPECT_EQ(slurp(c + "/B.TXT"), "beta\n");
    EXPECT_EQ(slurp(c + "/C.OLD"), "gamma\n");
}

TEST_F(InterpreterTest, TypeEchoAndRedirection) {
    EXPECT_EQ(run("TYPE A.TXT > OUT.TXT"), "");
    EXPECT_EQ(run("ECHO more text >> out.txt"), "");
    EXPECT_EQ(run("ECHO.>>OUT.TXT"), "");
    EXPECT_EQ(slurp(c + "/OUT.TXT"), "alpha\nmore text\n\n");
    EXPECT_EQ(run("TYPE A.TXT < NUL"), "alpha\n");
    EXPECT_EQ(run("TYPE NONE.TXT"), "File not found - NONE.TXT\n");
    EXPECT_EQ(run("ECHO gone > NUL"), "");
    EXPECT_EQ(run("ECHO"), "ECHO is on\n");
    EXPECT_EQ(run("ECHO < NONE.TXT"), "File not found\n");
    EXPECT_EQ(run("ECHO > E:\\X"), "File creation error\n");
    EXPECT_EQ(run("ECHO >"), "Syntax error\n");

    // Code page 437 on standard output becomes UTF-8; a DOS file that a
    // redirection writes keeps its bytes. Ctrl-Z ends a text file.
    spit(c + "/CP.TXT", "caf\x82 \xc9\xcd\xbb\n\x1a" "after");
    EXPECT_EQ(run("TYPE CP.TXT"), "caf\u00e9 \u2554\u2550\u2557\n");
    EXPECT_EQ(run("TYPE CP.TXT > COPY.TXT"), "");
    EXPECT_EQ(slurp(c + "/COPY.TXT"), "caf\x82 \xc9\xcd\xbb\n");
}

TEST_F(InterpreterTest, BatchFiles) {
    spit(c + "/T.BAT",
         "@ECHO OFF\r\n"
         "ECHO %0: %1-%2 100%%\r\n"
         "IF \"%3\"==\"\" GOTO nothird\r\n"
         "ECHO third %3\r\n"
         "GOTO end\r\n"
         ":nothird\r\n"
         "ECHO no third\r\n"
         ":end\r\n"
         "CALL sub %2\r\n"
         "ECHO back\r\n");
    spit(c + "/SUB.BAT", "@echo in sub %1\n@IF NOT EXIST %1 ECHO %1 absent\n");
    EXPECT_EQ(run("T one A.TXT"), "T: one-A.TXT 100%\nno third\nin sub A.TXT\nback\n");
    EXPECT_EQ(run("t.bat x y z"), "t.bat: x-y 100%\nthird z\nin sub y\ny absent\nback\n");
    EXPECT_EQ(run("T 1 2 > LOG"), "");
    EXPECT_EQ(slurp(c + "/LOG"), "T: 1-2 100%\nno third\nin sub 2\n2 absent\nback\n");

    // With ECHO on each line is shown after the prompt; a batch file named
    // without CALL takes over from the one that names it.
    spit(c + "/ON.BAT", "echo hi\n@SUB Q\necho never\n");
    EXPECT_EQ(run("ON"), "C:\\>echo hi\nhi\nin sub Q\nQ absent\n");

    // A Ctrl-Z ends a batch file.
    spit(c + "/Z.BAT", "@ECHO one\r\n\x1a\r\n@ECHO two\r\n");
    EXPECT_EQ(run("Z"), "one\n");
}

// IF ERRORLEVEL n holds for an exit status of n or more, as DOS had it.
TEST_F(InterpreterTest, IfErrorlevelHoldsForThatLevelOrMore) {
    spit(c + "/EL.BAT",
         "@ECHO OFF\r\n"
         "exit 3\r\n"
         "IF ERRORLEVEL 2 ECHO 2\r\n"
         "IF ERRORLEVEL 3 ECHO 3\r\n"
         "IF ERRORLEVEL 4 ECHO 4\r\n"
         "IF NOT ERRORLEVEL 3 ECHO not 3\r\n"
         "IF NOT ERRORLEVEL 4 ECHO not 4\r\n");
    EXPECT_EQ(run("EL"), "2\n3\nnot 4\n");
}

TEST_F(InterpreterTest, OtherLinesGoToTheShell) {
    int st = -1;
    EXPECT_EQ(run("printf x", &st), "x");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(run("printf '%s' y > SH.TXT"), "");
    EXPECT_EQ(slurp(c + "/SH.TXT"), "y");
    EXPECT_EQ(run("printf abc | tr a-c A-C"), "ABC");
    EXPECT_EQ(run("printf err 2>&1 >&2"), "err");
    run("exit 3", &st);
    EXPECT_EQ(st, 3);
    // Code page 437 text reaches the shell as UTF-8.
    EXPECT_EQ(run("printf '\x82'"), "\u00e9");
    // A line break ends the line: nothing after it runs.
    EXPECT_EQ(run("printf a\nprintf b"), "a");
}

TEST_F(InterpreterTest, Dir) {
    fs::create_directory(c + "/Sub");
    const std::string out = run("DIR");
    EXPECT_NE(out.find(" Directory of C:\\\n"), std::string::npos) << out;
    EXPECT_NE(out.find("         6 A.TXT\n"), std::string::npos) << out;
    EXPECT_NE(out.find("<DIR>          Sub\n"), std::string::npos) << out;
    EXPECT_NE(out.find("               3 file(s)             17 bytes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("               1 dir(s) "), std::string::npos) << out;

    const std::string one = run("DIR a");  // DIR X lists X.*
    EXPECT_NE(one.find("A.TXT"), std::string::npos);
    EXPECT_EQ(one.find("B.TXT"), std::string::npos);
    int st = -1;
    EXPECT_EQ(run("DIR *.NONE", &st), " Directory of C:\\\n\nFile not found\n");
    EXPECT_EQ(st, 1);
}

// Sizes get a comma before each group of three digits, none in front: a
// number of 3, 6 or 9 digits begins with its digits. The files are sparse.
TEST_F(InterpreterTest, DirGroupsTheDigitsOfSizes) {
    const struct {
        const char* name;
        std::uintmax_t size;
        const char* shown;
    } cases[] = {
        {"S0", 0, "0"},               {"S1", 7, "7"},
        {"S3", 123, "123"},           {"S4", 1234, "1,234"},
        {"S6", 123456, "123,456"},    {"S7", 1234567, "1,234,567"},
        {"S9", 123456789, "123,456,789"}, {"S10", 1234567890, "1,234,567,890"},
    };
    fs::create_directory(c + "/N");
    std::uintmax_t total = 0;
    for (const auto& f : cases) {
        spit(c + "/N/" + f.name, "");
        fs::resize_file(c + "/N/" + f.name, f.size);
        total += f.size;
    }
    const std::string out = run("DIR \\N");
    for (const auto& f : cases) {
        char want[64];
        std::snprintf(want, sizeof want, "%14s %s\n", f.shown, f.name);
        EXPECT_NE(out.find(want), std::string::npos) << want << out;
    }
    ASSERT_EQ(total, 1359384066u);
    EXPECT_NE(out.find("               8 file(s)  1,359,384,066 bytes\n"), std::string::npos) << out;
}

TEST_F(InterpreterTest, ComspecRunsTheLine) {
    const std::string sh = base + "/comspec";
    spit(sh, "#!/bin/sh\nprintf '[%s]' \"$@\"\nexit 4\n");
    ::chmod(sh.c_str(), 0755);
    setenv("COMSPEC", sh.c_str(), 1);
    int st = -1;
    EXPECT_EQ(run("COPY A.TXT B.TXT > X", &st), "[/C][COPY A.TXT B.TXT > X]");
    EXPECT_EQ(st, 4);
    unsetenv("COMSPEC");
    EXPECT_FALSE(fs::exists(c + "/X"));
}

TEST_F(InterpreterTest, CtrlCStopsWhatRunsInside) {
    // Each batch file runs until Ctrl-C stops it; the answer comes from
    // standard input.
    spit(c + "/LOOP.BAT", "@ECHO OFF\r\n:A\r\nGOTO A\r\nECHO never\r\n");
    spit(c + "/ZERO.BAT", "@ECHO OFF\r\nTYPE F:\\ZERO > NUL\r\nECHO next\r\n");
    spit(c + "/OUTER.BAT", "@ECHO OFF\r\nCALL LOOP\r\nECHO after\r\n");
    spit(c + "/Y", "y");
    spit(c + "/N", "xn");
    struct Case {
        const char* line;
        const char* output;
    };
    const Case cases[] = {
        {"LOOP < Y", "\nTerminate batch job (Y/N)? y\n"},
        // TYPE stops; N goes on with the next line. Redirected output gets
        // no line break for the ^C.
        {"ZERO < N", "Terminate batch job (Y/N)? n\nnext\n"},
        {"ZERO < Y", "Terminate batch job (Y/N)? y\n"},
        // Y ends the batch file that called the looping one as well.
        {"OUTER < Y", "\nTerminate batch job (Y/N)? y\n"},
        // End of input answers Y.
        {"LOOP < NUL", "\nTerminate batch job (Y/N)? \n"},
        // Outside a batch file a command just stops: no count of copies.
        {"COPY F:\\ZERO NUL", "\n"},
        {"TYPE F:\\ZERO > NUL", ""},
    };
    for (const auto& k : cases) {
        signal_soon(SIGINT);
        int status = 0;
        EXPECT_EQ(run(k.line, &status), k.output) << k.line;
        EXPECT_EQ(status, 1) << k.line;
    }
    // The Ctrl-C was the command's: the editor does not see it afterwards.
    EXPECT_FALSE(platform::take_interrupt_signal());
}

TEST_F(InterpreterTest, TerminationEndsABatchLoop) {
    spit(c + "/LOOP.BAT", ":A\r\nGOTO A\r\n");
    // SIGTERM stays requested for the rest of the process: a process of its own.
    EXPECT_EXIT(
        {
            signal_soon(SIGTERM);
            const std::string out = run("LOOP > NUL");
            std::fprintf(stderr, "output=[%s] ended=%d\n", out.c_str(), platform::termination_requested());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "output=\\[\\] ended=1");
}

}  // namespace

// A program of the current directory runs before the shell is asked, in
// that directory, with the rest of the line as its arguments; a DOS path
// names one directly. A file that cannot run goes to the shell as before.
TEST_F(InterpreterTest, AProgramOfTheCurrentDirectoryRuns) {
    fs::create_directories(c + "/Bin");
    spit(c + "/Bin/TOOL", "#!/bin/sh\npwd > out.txt\necho \"$@\" >> out.txt\nexit 3\n");
    ::chmod((c + "/Bin/TOOL").c_str(), 0755);
    spit(c + "/Bin/PLAIN", "not a program\n");
    int status = -1;
    run("CD \\BIN");
    run("tool one two", &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(slurp(c + "/Bin/out.txt"), c + "/Bin\none two\n");
    run("CD \\");
    run("C:\\BIN\\TOOL.EXE x", &status);  // no such file: the shell says so
    EXPECT_NE(status, 3);
    run("C:\\BIN\\TOOL x", &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(slurp(c + "/out.txt"), c + "\nx\n");
    run("CD \\BIN");
    run("PLAIN", &status);
    EXPECT_EQ(status, 127);
    // A bare word the shell finds on PATH stays the shell's: a file of that
    // name in the current directory never takes its place.
    spit(c + "/Bin/TRUE", "#!/bin/sh\nexit 5\n");
    ::chmod((c + "/Bin/TRUE").c_str(), 0755);
    run("true", &status);
    EXPECT_EQ(status, 0);
    run(".\\TRUE", &status);  // named as a DOS path, it runs
    EXPECT_EQ(status, 5);
}
