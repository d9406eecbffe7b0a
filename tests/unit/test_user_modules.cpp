// The user's own modules directory (user_modules): a first word the system
// has no module for runs "!" + word from there, confined to it as the
// system's modules are to theirs, and never from a directory or a program
// that others may write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "editor/activate/activation.h"
#include "editor/activate/setup.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "platform/dosfs.h"
#include "support/headless_editor.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class UserModules : public testing::Test {
protected:
    dmtest::HeadlessEditor ed;
    dmtest::TempDir home;  // the user's, outside the system directory
    std::string mine;      // host path of the user's modules directory

    void SetUp() override {
        mine = home.path() + "/modules";
        fs::create_directories(mine);
        chmod(mine.c_str(), 0700);
        dm::copy_text(dm::settings.user_modules, dos(mine + "/").c_str());
    }
    static std::string dos(const std::string& host) { return *platform::DosFs::instance().dos_path(host); }
    // A probe as a host file below the user's home or, for "sys/...", the
    // system directory.
    void program(const std::string& rel) {
        const fs::path p = rel.rfind("sys/", 0) == 0 ? fs::path(ed.sysdir()) / rel.substr(4) : fs::path(home.path()) / rel;
        fs::create_directories(p.parent_path());
        fs::copy_file(DALMO_BINARY_DIR "/test_modules/probe_module", p);
    }
    // The line activated; the probe leaves its argv[0] in the area of slot 33.
    int activate(const std::string& text) {
        ed.set_line(5, "*" + text);
        dm::shm->cur_row = 5;
        dm::shm->cur_col = 1;
        dm::shm->area64[0] = 0;
        dm::clear_screen(' ');
        ed.key(' ');
        return dm::activate();
    }
    std::string ran() const { return dm::shm->area64; }
};

TEST_F(UserModules, AWordTheSystemHasNoModuleForRunsFromTheUsersDirectory) {
    program("modules/!MINE");
    program("modules/!SAME");
    program("sys/!SAME");
    program("modules/CTRIM");
    program("outside");
    fs::create_symlink(home.path() + "/outside", mine + "/!LINKED");
    fs::create_directory_symlink(home.path(), mine + "/!UP");
    struct Case {
        std::string line;
        std::string runs;  // the DOS path of argv[0]; empty: none starts
    } cases[] = {
        {"mine some words", dos(mine + "/") + "!mine.EXE"},
        // The system's module of a word comes first.
        {"SAME", std::string(dm::shm->esysd) + "!SAME.EXE"},
        // Only ordinary module names: mapped words and paths of their own
        // stay with the system.
        {"T", ""},
        {dos(mine + "/!MINE"), ""},
        // Confined as the system's modules are: a word reaches no program
        // through a directory link out of it; a program file the user
        // linked there is his own choice, as in the system directory.
        {"UP/outside", ""},
        {"LINKED", dos(mine + "/") + "!LINKED.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int result = activate(c.line);
        if (c.runs.empty()) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(ed.screen_shows("Operation not available!"));
            EXPECT_EQ(ran(), "");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(ran(), c.runs);
        }
    }
    // Without a directory of the user's own nothing is looked for there.
    dm::settings.user_modules[0] = 0;
    EXPECT_EQ(activate("MINE"), -1);
    EXPECT_EQ(ran(), "");
}

TEST_F(UserModules, ADirectoryOrProgramOthersMayWriteIsNotUsed) {
    program("modules/!MINE");
    struct Case {
        const char* what;
        mode_t dir, file;
        const char* says;  // empty: it runs
    } cases[] = {
        {"private", 0700, 0700, ""},
        {"readable by all", 0755, 0755, ""},
        {"group may write the directory", 0770, 0700, "Module directory not used (others may write it):"},
        {"all may write the directory", 0707, 0700, "Module directory not used (others may write it):"},
        {"group may write the program", 0700, 0720, "Module not used (others may write it):"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chmod(mine.c_str(), c.dir);
        chmod((mine + "/!MINE").c_str(), c.file);
        const int result = activate("MINE");
        if (!*c.says) {
            EXPECT_EQ(result, 1);
            EXPECT_NE(ran(), "");
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(ran(), "");
            EXPECT_TRUE(ed.screen_shows(c.says));
            EXPECT_TRUE(ed.screen_shows("Operation not available!"));
        }
    }
    chmod(mine.c_str(), 0700);
}

// The initialisation takes the directory from user_modules, else the
// default a shared system gives (the modules directory of the user's data).
TEST_F(UserModules, TheParameterOrTheDefault) {
    fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    dm::settings.user_modules_default = "C:\\U\\DATA\\modules\\";
    struct Case {
        const char *file, *want;
    } cases[] = {
        {"ed1=81\n", "C:\\U\\DATA\\modules\\"},
        {"user_modules=D:\\MINE\\\n", "D:\\MINE\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(ed.sysdir() + "/P.APU", std::ios::binary) << c.file;
        ASSERT_EQ(dm::init_editor("P.APU", false), 1);
        EXPECT_STREQ(dm::settings.user_modules, c.want);
    }
    dm::settings.user_modules_default.clear();
    std::ofstream(ed.sysdir() + "/P.APU", std::ios::binary) << "ed1=81\n";
    ASSERT_EQ(dm::init_editor("P.APU", false), 1);
    EXPECT_STREQ(dm::settings.user_modules, "");
}

}  // namespace
