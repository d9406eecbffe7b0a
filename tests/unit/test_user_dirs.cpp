// The per-user directories of a shared (installed or unwritable) system
// directory: where the XDG variables put them, when a system directory is
// shared, their creation, and the defaults of edisk, tempdisk and eout that
// the initialisation takes from them (DALMO.APU still wins).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/activate/setup.h"
#include "editor/base/params.h"
#include "editor/base/state.h"
#include "platform/user_dirs.h"
#include "support/headless_editor.h"
#include "support/temp_dir.h"

namespace {

TEST(UserDirs, FromTheXdgVariablesOrTheHome) {
    struct Case {
        const char *data, *state, *home;
        const char *want_data, *want_state;  // null: no directories
    } cases[] = {
        {nullptr, nullptr, "/h", "/h/.local/share/dalmo/", "/h/.local/state/dalmo/"},
        {nullptr, nullptr, "/h/", "/h/.local/share/dalmo/", "/h/.local/state/dalmo/"},
        {"/d", "/s/", nullptr, "/d/dalmo/", "/s/dalmo/"},
        {"/d", nullptr, "/h", "/d/dalmo/", "/h/.local/state/dalmo/"},
        // Relative and empty values are ignored, as the XDG rules say.
        {"rel", "", "/h", "/h/.local/share/dalmo/", "/h/.local/state/dalmo/"},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
        {nullptr, nullptr, "", nullptr, nullptr},
        {nullptr, nullptr, "home", nullptr, nullptr},
        {"/d", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data ? c.data : "-") + " " + (c.state ? c.state : "-") + " " +
                     (c.home ? c.home : "-"));
        const auto dirs = platform::user_dirs(c.data, c.state, c.home);
        ASSERT_EQ(dirs.has_value(), c.want_data != nullptr);
        if (dirs) {
            EXPECT_EQ(dirs->data, c.want_data);
            EXPECT_EQ(dirs->state, c.want_state);
        }
    }
}

// Whether another user than root finds the directory shared: root may write
// anything, so a child of root asks as nobody.
bool shared_for_a_user(const std::string& dir) {
    if (geteuid() != 0) return platform::system_directory_shared(dir);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(platform::system_directory_shared(dir) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(UserDirs, AMarkedOrUnwritableSystemDirectoryIsShared) {
    dmtest::TempDir tmp;
    const std::string dir = tmp.path() + "/";
    chmod(tmp.path().c_str(), 0777);
    EXPECT_FALSE(shared_for_a_user(dir));
    EXPECT_FALSE(platform::system_directory_shared(dir));
    std::ofstream(dir + platform::kInstalledMarker) << "installed\n";
    EXPECT_TRUE(shared_for_a_user(dir));
    EXPECT_TRUE(platform::system_directory_shared(dir));
    std::filesystem::remove(dir + platform::kInstalledMarker);
    chmod(tmp.path().c_str(), 0555);
    EXPECT_TRUE(shared_for_a_user(dir));
    chmod(tmp.path().c_str(), 0700);
}

TEST(UserDirs, MadePrivateWithTheDirectoriesAbove) {
    dmtest::TempDir tmp;
    const std::string top = tmp.path() + "/a";
    ASSERT_TRUE(platform::make_private_dir(top + "/b/dalmo/"));
    for (const std::string& d : {top, top + "/b", top + "/b/dalmo"}) {
        struct stat st;
        ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    // An existing directory is taken as it is.
    chmod(top.c_str(), 0755);
    EXPECT_TRUE(platform::make_private_dir(top + "/"));
    struct stat st;
    ASSERT_EQ(stat(top.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // A file in the way.
    std::ofstream(top + "/file") << "x";
    errno = 0;
    EXPECT_FALSE(platform::make_private_dir(top + "/file/dalmo/"));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(platform::make_private_dir(top + "/file"));
}

// The initialisation (start-up and SETUP) takes edisk, tempdisk and eout
// from the user's directories when DM found them, unless the parameter file
// names its own.
TEST(UserDirs, DefaultsOfTheInitialisation) {
    struct Case {
        const char* file;
        const char *edisk, *tempdisk, *eout;
    } cases[] = {
        {"ed1=81\n", "C:\\U\\DATA\\", "C:\\U\\STATE\\", "C:\\U\\DATA\\RESULTS"},
        {"edisk=D:\\E\\\ntempdisk=D:\\T\\\neout=D:OUT\n", "D:\\E\\", "D:\\T\\", "D:OUT"},
        {"tempdisk=D:\\T\\\n", "C:\\U\\DATA\\", "D:\\T\\", "C:\\U\\DATA\\RESULTS"},
    };
    dmtest::HeadlessEditor ed;
    std::filesystem::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    std::filesystem::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    dm::settings.user_edisk = "C:\\U\\DATA\\";
    dm::settings.user_tempdisk = "C:\\U\\STATE\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(ed.sysdir() + "/P.APU", std::ios::binary) << c.file;
        ASSERT_EQ(dm::init_editor("P.APU", false), 1);
        EXPECT_STREQ(dm::shm->edisk, c.edisk);
        EXPECT_STREQ(dm::shm->tempdisk, c.tempdisk);
        EXPECT_STREQ(dm::shm->eout, c.eout);
    }
    // Without them, the system directory's defaults.
    dm::settings.user_edisk.clear();
    dm::settings.user_tempdisk.clear();
    std::ofstream(ed.sysdir() + "/P.APU", std::ios::binary) << "ed1=81\n";
    ASSERT_EQ(dm::init_editor("P.APU", false), 1);
    EXPECT_EQ(std::string(dm::shm->edisk), std::string(dm::shm->esysd) + "D\\");
    EXPECT_STREQ(dm::shm->tempdisk, dm::shm->esysd);
    // The results directory the build makes, whatever directory DM runs in.
    EXPECT_EQ(std::string(dm::shm->eout), std::string(dm::shm->esysd) + "RESULTS");
}

}  // namespace
