// The recovery file: the name a DM takes in tempdisk while other DMs hold
// theirs, the lock that goes with a DM that died, the field of the run
// before kept once as the backup (by DM's own saves and by the modules
// that write the file), and what the line on the terminal says at the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/activate/edit_file.h"
#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "platform/slot_lock.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;

namespace {

// --- the lock -----------------------------------------------------------

TEST(SlotLock, TakesTheLowestPlaceNobodyHolds) {
    const dmtest::TempDir dir;
    const std::string lock = dir.path() + "/DALMO.LCK";
    struct Case {
        const char* what;
        std::vector<int> held;  // places other holders have
        int want;
    } cases[] = {
        {"nobody holds any", {}, 0},
        {"the first is held", {0}, 1},
        {"the second is held too", {0, 1}, 2},
        {"a gap is taken", {0, 2}, 1},
        {"only a later one is held", {1}, 0},
        {"all are held", {0, 1, 2}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each holder an open file description of its own, as another DM
        // has: all places taken in turn, those not held let go again.
        std::vector<platform::SlotLock> others(3);
        for (int p = 0; p < 3; ++p) ASSERT_EQ(others[static_cast<std::size_t>(p)].claim(lock, 3), p);
        for (int p = 0; p < 3; ++p)
            if (std::find(c.held.begin(), c.held.end(), p) == c.held.end()) others[static_cast<std::size_t>(p)].release();
        platform::SlotLock mine;
        EXPECT_EQ(mine.claim(lock, 3), c.want);
        EXPECT_EQ(mine.held(), c.want >= 0);
    }
    // A lock file that cannot be made: no place.
    platform::SlotLock none;
    EXPECT_EQ(none.claim(dir.path() + "/NOSUCH/DALMO.LCK", 3), -1);
}

// The kernel lets a place go with its holder, however it ended; a child
// that kept the descriptor through exec would keep the place alive.
TEST(SlotLock, APlaceOfADeadHolderIsFreeAgain) {
    const dmtest::TempDir dir;
    const std::string lock = dir.path() + "/DALMO.LCK";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::SlotLock held;
        const char place = static_cast<char>('0' + held.claim(lock, 5));
        if (write(ready[1], &place, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    // The holder goes however the test ends.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    } holder{child};
    char place = 0;
    ASSERT_EQ(read(ready[0], &place, 1), 1);
    close(ready[0]);
    EXPECT_EQ(place, '0');
    platform::SlotLock mine;
    EXPECT_EQ(mine.claim(lock, 5), 1) << "held while the holder lives";
    mine.release();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    holder.pid = 0;
    EXPECT_EQ(mine.claim(lock, 5), 0) << "free once the holder was killed";
}

// A marker tells of a run that ended without its exit only while nobody
// else holds its place: a live DM's marker is its own, and the asker's own
// place is not another's.
TEST(RunMarker, EndedWithoutItsExitWhenNobodyElseHoldsItsPlace) {
    const dmtest::TempDir dir;
    const std::string lock = dir.path() + "/DALMO.LCK";
    platform::SlotLock other, mine;
    ASSERT_EQ(other.claim(lock, 5), 0);
    ASSERT_EQ(mine.claim(lock, 5), 1);
    for (const char* name : {"DALMO.RUN", "DALMO1.RUN", "DALMO2.RUN"}) std::ofstream(dir.path() + "/" + name) << "1\n";
    struct Case {
        const char* what;
        int place;
        const char* marker;
        bool unended;
    } cases[] = {
        {"a marker whose place nobody holds", 2, "DALMO2.RUN", true},
        {"a marker whose place another DM holds", 0, "DALMO.RUN", false},
        {"a marker in the asker's own place", 1, "DALMO1.RUN", true},
        {"no marker", 3, "DALMO3.RUN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dm::ended_without_exit(mine, lock, c.place, dir.path() + "/" + c.marker), c.unended);
    }
    // Asked without a place of one's own (a DM that shares DALMO.EDT).
    const platform::SlotLock none;
    EXPECT_FALSE(dm::ended_without_exit(none, lock, 0, dir.path() + "/DALMO.RUN"));
    EXPECT_TRUE(dm::ended_without_exit(none, lock, 2, dir.path() + "/DALMO2.RUN"));
    // The holder gone, however it went, its marker tells.
    other.release();
    EXPECT_TRUE(dm::ended_without_exit(none, lock, 0, dir.path() + "/DALMO.RUN"));
}

// --- the editor's name ----------------------------------------------------

class Recovery : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{41, 30, 6, 23, 72}};
    void SetUp() override { fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR"); }
    std::string file(const std::string& name) const { return ed.sysdir() + "/" + name; }
    std::string lock_file() const { return file("DALMO.LCK"); }
    // What an edit file holds on its third line (its text, blanks cut).
    std::string third_line_of(const std::string& name) {
        const std::string was = ed.line(3);
        if (dm::load_edit_file((std::string(dm::shm->tempdisk) + name).c_str()) != 1) return "(no file)";
        const std::string text = dmtest::trimmed(ed.line(3));
        ed.set_line(3, was);
        return text;
    }
    // As if DM ended and started again on the same tempdisk.
    void next_run() { dm::recovery = dm::RecoveryState{}; }
};

TEST_F(Recovery, ADmTakesTheFirstNameNoOtherDmHolds) {
    struct Case {
        const char* what;
        int others;  // places 0 .. others-1 held by other DMs
        const char* name;
        const char* notice;
    } cases[] = {
        {"alone", 0, "DALMO.EDT", ""},
        {"one other DM", 1, "DALMO1.EDT", "DALMO.EDT is in use by another DM: this one keeps its field in DALMO1.EDT"},
        {"DALMO1 taken too", 2, "DALMO2.EDT", "DALMO.EDT is in use by another DM: this one keeps its field in DALMO2.EDT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        next_run();  // lets this DM's place of the case before go
        std::vector<platform::SlotLock> others(static_cast<std::size_t>(c.others));
        for (int p = 0; p < c.others; ++p) ASSERT_EQ(others[static_cast<std::size_t>(p)].claim(lock_file(), 100), p);
        for (const char* f : {"DALMO.EDT", "DALMO1.EDT", "DALMO2.EDT"}) fs::remove(file(f));
        EXPECT_EQ(dm::recovery_name(), c.name);
        EXPECT_EQ(dm::recovery_notice(), c.notice);
        // The saves on the way out and the autosave go to that name alone.
        ed.set_line(3, std::string("*saved by ") + c.what);
        ASSERT_EQ(dm::autosave(dm::recovery_name().c_str()), 1);
        for (const char* f : {"DALMO.EDT", "DALMO1.EDT", "DALMO2.EDT"})
            EXPECT_EQ(fs::exists(file(f)), std::string(f) == c.name) << f;
        // Another DM would find this one's name held.
        platform::SlotLock late;
        EXPECT_EQ(late.claim(lock_file(), 100), c.others + 1);
    }
}

TEST_F(Recovery, TheNameOfADmThatDiedIsTakenAgain) {
    {
        platform::SlotLock dead;
        ASSERT_EQ(dead.claim(lock_file(), 100), 0);
        next_run();
        EXPECT_EQ(dm::recovery_name(), "DALMO1.EDT");
    }  // its holder gone
    next_run();
    EXPECT_EQ(dm::recovery_name(), "DALMO.EDT");
    EXPECT_EQ(dm::recovery_notice(), "");
}

TEST_F(Recovery, AnotherTempdiskIsAnotherChoice) {
    platform::SlotLock other;
    ASSERT_EQ(other.claim(lock_file(), 100), 0);
    EXPECT_EQ(dm::recovery_name(), "DALMO1.EDT");
    fs::create_directory(file("T"));
    dm::copy_text(dm::shm->tempdisk, (std::string(dm::shm->esysd) + "T\\").c_str());
    EXPECT_EQ(dm::recovery_path(), std::string(dm::shm->esysd) + "T\\DALMO.EDT");
    // The place in the first tempdisk was let go.
    platform::SlotLock late;
    EXPECT_EQ(late.claim(lock_file(), 100), 1);
}

// The field of the run before is kept once, before this run first replaces
// the file; the saves after it replace only this run's own field.
TEST_F(Recovery, TheFieldOfTheRunBeforeIsKeptOnceAsTheBackup) {
    ed.set_line(3, "*left by the run before");
    ASSERT_EQ(dm::autosave("DALMO.EDT"), 1);
    next_run();
    EXPECT_FALSE(dm::earlier_field_kept());
    EXPECT_EQ(third_line_of("DALMO.EDT"), "*left by the run before") << "not touched before a save";
    ed.set_line(3, "*first autosave of this run");
    ASSERT_EQ(dm::autosave(dm::recovery_name().c_str()), 1);
    EXPECT_TRUE(dm::earlier_field_kept());
    ed.set_line(3, "*second autosave of this run");
    ASSERT_EQ(dm::autosave(dm::recovery_name().c_str()), 1);
    EXPECT_EQ(third_line_of("DALMO.BAK"), "*left by the run before");
    EXPECT_EQ(third_line_of("DALMO.EDT"), "*second autosave of this run");

    // The exit names both.
    ed.set_line(3, "*at the exit");
    ed.ext(platform::scan::F8);
    ed.key('y');
    EXPECT_EQ(ed.leave(), 0);
    const std::string edt = std::string(dm::shm->tempdisk) + "DALMO.EDT";
    const std::string bak = std::string(dm::shm->tempdisk) + "DALMO.BAK";
    EXPECT_EQ(dm::startup.farewell, "DM: the edit field was saved to " + edt +
                                        "; LOAD .\\DALMO brings it back; the field it replaced is in " + bak +
                                        " (LOAD .\\DALMO.BAK)");
    EXPECT_EQ(third_line_of("DALMO.BAK"), "*left by the run before");

    // The run after keeps this run's exit field, one generation.
    next_run();
    ed.set_line(3, "*the run after");
    ASSERT_EQ(dm::autosave(dm::recovery_name().c_str()), 1);
    EXPECT_EQ(third_line_of("DALMO.BAK"), "*at the exit");
    EXPECT_FALSE(fs::exists(file("DALMO.BAK.tmp~")));
}

// A run that ended without its exit (next_run: nothing of the way out ran)
// is told at the next start in its place, with the LOAD of what it saved
// there after its start; a proper end takes the marker away.
TEST_F(Recovery, ARunThatEndedWithoutItsExitIsToldAtTheNextStart) {
    const std::string marker = file("DALMO.RUN");
    EXPECT_EQ(dm::recovery_name(), "DALMO.EDT");
    ASSERT_TRUE(fs::exists(marker)) << "a running DM has its marker";
    EXPECT_EQ(dm::unended_run_notice(), "");
    ed.set_line(3, "*autosaved before the crash");
    ASSERT_EQ(dm::autosave("DALMO.EDT"), 1);
    next_run();
    EXPECT_EQ(dm::unended_run_notice(), "The DM before ended without its exit; its last autosave: LOAD .\\DALMO");
    std::ifstream in(marker);
    long pid = 0;
    in >> pid;
    EXPECT_EQ(pid, static_cast<long>(getpid())) << "the marker is this run's now";

    // A run that saved nothing there after its start.
    next_run();
    EXPECT_EQ(dm::unended_run_notice(), "The DM before ended without its exit; it saved no field to DALMO.EDT");

    // In the place another DM's name leaves this one.
    {
        platform::SlotLock other;
        next_run();
        ASSERT_EQ(other.claim(lock_file(), 100), 0);
        std::ofstream(file("DALMO1.RUN")) << "1\n";
        EXPECT_EQ(dm::recovery_name(), "DALMO1.EDT");
        EXPECT_EQ(dm::unended_run_notice(), "The DM before ended without its exit; it saved no field to DALMO1.EDT");
        next_run();
    }
    ASSERT_EQ(dm::recovery_name(), "DALMO.EDT");

    // The way out takes the marker: the next start has nothing to tell.
    ed.ext(platform::scan::F8);
    ed.key('y');
    EXPECT_EQ(ed.leave(), 0);
    EXPECT_FALSE(fs::exists(marker));
    next_run();
    EXPECT_EQ(dm::unended_run_notice(), "");
}

TEST_F(Recovery, AFirstRunNamesNoBackup) {
    ed.set_line(3, "*typed");
    ed.ext(platform::scan::F8);
    ed.key('y');
    EXPECT_EQ(ed.leave(), 0);
    const std::string edt = std::string(dm::shm->tempdisk) + "DALMO.EDT";
    EXPECT_EQ(dm::startup.farewell, "DM: the edit field was saved to " + edt + "; LOAD .\\DALMO brings it back");
    EXPECT_FALSE(fs::exists(file("DALMO.BAK")));
}

// The modules that write the recovery file write this DM's, and keep the
// field of the run before first when DM asks for it.
TEST_F(Recovery, ReplaceAndRedimWriteThisDmsFile) {
    dmtest::link_module(ed, "CFIND");
    dmtest::link_module(ed, "!REDIM");
    platform::SlotLock other;
    ASSERT_EQ(other.claim(lock_file(), 100), 0);
    ed.set_line(3, "*another DM's field");
    ASSERT_EQ(dm::autosave("DALMO.EDT"), 1);
    ed.set_line(3, "*left in DALMO1 by the run before");
    ASSERT_EQ(dm::autosave("DALMO1.EDT"), 1);
    next_run();
    ASSERT_EQ(dm::recovery_name(), "DALMO1.EDT");

    auto activate = [&](const std::string& command) {
        ed.set_line(2, "*" + command);
        ed.place(1, 2, 1, 1);
        ed.key(27);
        dmtest::ModuleIo io("");
        ed.run_keys();
    };
    ed.set_line(3, "*old words");
    activate("REPLACE old new");
    EXPECT_EQ(dmtest::trimmed(ed.line(3)), "*new words");
    EXPECT_EQ(third_line_of("DALMO1.EDT"), "*old words");
    EXPECT_EQ(third_line_of("DALMO1.BAK"), "*left in DALMO1 by the run before");
    EXPECT_EQ(third_line_of("DALMO.EDT"), "*another DM's field");
    // The notice names the LOAD of this DM's file (tempdisk is the data
    // directory here: a plain name).
    ASSERT_STREQ(dm::shm->edisk, dm::shm->tempdisk);
    EXPECT_EQ(dmtest::notice(), "1 replaced, 0 refused; LOAD DALMO1 undoes it");

    activate("REDIM 40 50");
    EXPECT_EQ(dm::shm->ed2, 40);
    EXPECT_EQ(dmtest::trimmed(ed.line(3)), "*new words");
    EXPECT_EQ(third_line_of("DALMO1.EDT"), "*new words") << "REDIM wrote this DM's file";
    EXPECT_EQ(third_line_of("DALMO1.BAK"), "*left in DALMO1 by the run before") << "kept once";
    EXPECT_EQ(third_line_of("DALMO.EDT"), "*another DM's field");
}

}  // namespace
