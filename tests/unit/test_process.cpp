#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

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

}  // namespace
