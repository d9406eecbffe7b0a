#include "platform/process.h"
#include "platform/keyboard.h"
#include "platform/shared_region.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::run_program;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/process-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const std::string p = dir + "/" + name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        chmod(p.c_str(), mode);
        return p;
    }

    std::string dir;
};

TEST_F(ProcessTest, ExitStatus) {
    auto t = run_program("/bin/true", {"/bin/true"});
    EXPECT_EQ(t.dos_error, 0);
    EXPECT_EQ(t.exit_status, 0);
    EXPECT_EQ(t.signal, 0);
    auto f = run_program("/bin/false", {"false"});
    EXPECT_EQ(f.dos_error, 0);
    EXPECT_EQ(f.exit_status, 1);
    EXPECT_EQ(run_program(script("seven", "exit 7"), {"x"}).exit_status, 7);
}

TEST_F(ProcessTest, StartFailuresCarryDosCodes) {
    std::ofstream(dir + "/garbage") << "\x01\x02 not a program";
    chmod((dir + "/garbage").c_str(), 0755);
    struct Case {
        std::string path;
        int dos_error;
    };
    const Case cases[] = {
        {dir + "/missing", 2},
        {dir + "/missing/deeper", 2},
        {"/etc/hostname/x", 2},                       // a file on the way: ENOTDIR
        {"", 2},
        {script("plain", "exit 0", 0644), 8},         // not executable (as root too)
        {dir, 8},                                      // a directory
        {dir + "/garbage", 8},                         // no known format
    };
    for (const auto& k : cases) {
        auto r = run_program(k.path, {k.path});
        EXPECT_EQ(r.dos_error, k.dos_error) << k.path;
        EXPECT_EQ(r.exit_status, 0) << k.path;
    }
}

TEST_F(ProcessTest, KilledBySignal) {
    auto r = run_program(script("killself", "kill -TERM $$\nsleep 5"), {"killself"});
    EXPECT_EQ(r.dos_error, 0);
    EXPECT_EQ(r.signal, SIGTERM);
}

TEST_F(ProcessTest, SignalDefaultsAndEmptyMaskInTheChild) {
    // The parent ignores SIGINT and blocks SIGTERM; the child must see
    // neither.
    struct sigaction ign{}, old{};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ign, &old);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &old_mask);

    auto r = run_program(script("kill", "kill -INT $$\nsleep 5"), {"kill"});
    EXPECT_EQ(r.signal, SIGINT);
    auto m = run_program(script("mask", "exec grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status"), {"mask"});
    EXPECT_EQ(m.exit_status, 0);

    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGINT, &old, nullptr);
}

TEST_F(ProcessTest, ArgvAndEnvironmentPassThrough) {
    const std::string out = dir + "/out";
    setenv("DOSFS_PROCESS_TEST", "inherited", 1);
    auto p = script("args", "printf '%s|' \"$0\" \"$@\" \"$DOSFS_PROCESS_TEST\" > " + out);
    auto r = run_program(p, {"C:\\X\\ARGS.EXE", "1234", "two words", ""});
    unsetenv("DOSFS_PROCESS_TEST");
    ASSERT_EQ(r.dos_error, 0);
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    // The kernel gives a script its path as $0; argv[0] itself is checked below.
    EXPECT_EQ(got, p + "|1234|two words||inherited|");
}

TEST_F(ProcessTest, Argv0AsGiven) {
    const std::string out = dir + "/argv0";
    // sh -c takes argv[0] as $0 for the command string.
    auto r = run_program("/bin/sh", {"C:\\DOS\\NAME", "-c", "printf %s \"$0\" > " + out});
    ASSERT_EQ(r.dos_error, 0);
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "C:\\DOS\\NAME");
}

TEST_F(ProcessTest, OnlyAModuleGetsTheRegion) {
    platform::SharedMemory mem;
    ASSERT_TRUE(platform::create_shared_memory(4096, mem));
    std::memcpy(mem.base, "REGION", 6);
    const std::string fd = std::to_string(mem.fd);
    setenv(platform::kShmEnv, fd.c_str(), 1);
    // A program sees neither the variable nor the descriptor; a module
    // finds the region under the name the variable gives.
    const std::string check = "[ -z \"$DALMO_SHM_FD\" ] && [ ! -e /proc/$$/fd/" + fd + " ]";
    EXPECT_EQ(run_program("/bin/sh", {"sh", "-c", check}).exit_status, 0);
    const std::string module =
        "[ \"$(head -c 6 /proc/$$/fd/$DALMO_SHM_FD)\" = REGION ] && printf x > /proc/$$/fd/$DALMO_SHM_FD";
    EXPECT_EQ(platform::run_module("/bin/sh", {"sh", "-c", module}).exit_status, 0);
    EXPECT_EQ(static_cast<char*>(mem.base)[0], 'x');
    unsetenv(platform::kShmEnv);
    platform::release_shared_memory(mem);
    ::close(std::stoi(fd));
}

// A SIGTERM to the editor while a program runs reaches the program; one
// that ignores it is killed after the grace. A termination stays requested
// for the rest of the process, so each case runs in a process of its own.
TEST_F(ProcessTest, TerminationIsPassedOnToTheChild) {
    platform::install_signal_handlers();
    struct Case {
        const char* body;
        const char* expect;
    };
    const Case cases[] = {
        {"kill -TERM $PPID\nexec sleep 100", "signal=15 ended=1"},
        {"trap '' TERM\nkill -TERM $PPID\nexec sleep 100", "signal=9 ended=1"},
        // SIGHUP is passed on as itself.
        {"kill -HUP $PPID\nexec sleep 100", "signal=1 ended=1"},
    };
    for (const auto& k : cases) {
        const std::string p = script("term", k.body);
        EXPECT_EXIT(
            {
                const auto r = run_program(p, {p});
                std::fprintf(stderr, "signal=%d ended=%d\n", r.signal, platform::termination_requested());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), k.expect)
            << k.body;
    }
}

TEST_F(ProcessTest, TheSaveOnTheWayOutFinishes) {
    platform::install_signal_handlers();
    // The terminal's last SIGHUP reaches the saving program too: it ignores it.
    const std::string late = script("late", "kill -TERM $PPID\nkill -HUP $$\nsleep 0.2\nexit 6");
    EXPECT_EXIT(
        {
            ::kill(::getpid(), SIGTERM);
            // A program started after the termination is not sent it ...
            const auto a = run_program("/bin/sh", {"sh", "-c", "sleep 0.2; exit 5"});
            // ... nor, once the editor saves on its way out, a new one.
            platform::let_children_finish();
            const auto b = run_program(late, {late});
            std::fprintf(stderr, "a=%d/%d b=%d/%d\n", a.exit_status, a.signal, b.exit_status, b.signal);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "a=5/0 b=6/0");
}

TEST_F(ProcessTest, QuitEndsAModuleNotTheEditor) {
    platform::install_signal_handlers();
    // The terminal sends SIGQUIT to both; the editor ignores it, and a
    // module that ignores it too is killed after the grace.
    const std::string p = script("quit", "trap '' QUIT\nkill -QUIT $PPID\nexec sleep 100");
    EXPECT_EQ(platform::run_module(p, {p}).signal, SIGKILL);
    const std::string q = script("quit2", "kill -QUIT $PPID\nsleep 0.2\nexit 4");
    EXPECT_EQ(run_program(q, {q}).exit_status, 4);
    ::kill(::getpid(), SIGQUIT);  // outside a child: nothing happens
    EXPECT_EQ(run_program("/bin/true", {"true"}).exit_status, 0);
}

}  // namespace
