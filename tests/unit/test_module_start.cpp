// Module starts from real child processes: the table, the result word, the
// key labels and the save request through CLEAR, and the failures.
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>

#include "editor/activate/edit_file.h"
#include "editor/activate/module_start.h"
#include "editor/core/edit_field.h"
#include "editor/core/key_input.h"
#include "editor/core/screen.h"
#include "editor/core/startup.h"
#include "editor/core/state.h"
#include "support/headless_editor.h"

namespace fs = std::filesystem;

namespace {

class ModuleStart : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{41, 30, 6, 23, 72}};
    void SetUp() override {
        fs::create_symlink(DALMO_BINARY_DIR "/test_modules/probe_module", ed.sysdir() + "/!PROBE");
        fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    }
    int probe(const char* request) {
        dm::copy_text(dm::shm->module_info, request);
        dm::set_module_name("PROBE");
        return dm::start_module("!");
    }
    // Runs the queued keys; the exit status when they end DM, else -1.
    int leave() {
        try {
            ed.run_keys();
        } catch (const dm::ProgramExit& e) {
            return e.status;
        }
        return -1;
    }
};

TEST_F(ModuleStart, ResultWordAndTable) {
    EXPECT_EQ(probe("nothing"), 1);  // untouched result word
    EXPECT_EQ(probe("RESULT 3"), 3);
    EXPECT_EQ(probe("RESULT -7"), -7);
    probe("SLOTS");
    std::string expect = "null30=1 field=1 ed1=41 argv0=" + std::string(dm::shm->esysd) + "!PROBE.EXE";
    EXPECT_STREQ(dm::shm->module_info, expect.c_str());
    probe("LINE 5 written by a module");
    EXPECT_EQ(ed.line(5).substr(0, 24), "*written by a module    ");
}

// Every slot of the table, read and written by a real child process.
TEST_F(ModuleStart, EverySlotReachesItsTarget) {
    auto& r = *dm::shm;
    dm::copy_text(r.apu_text, "x=1\nprobe=1\n");
    r.key_labels[144] = dalmo::offset_of(r, r.key_label_text[144]);
    dm::copy_text(r.key_label_text[144], "F1");
    dm::shadow_index[3] = 31;
    std::memset(dm::line_ptr(31), ' ', 41);
    EXPECT_EQ(probe("TABLE"), 7);
    EXPECT_STREQ(r.module_info,
                 "dims 41 30 6 30 40 23 72|null 1|empty ''|blanks 256|title 'RUZIDI EDITOR   '|apu 1|f1 'F1'|idx 31");
    EXPECT_EQ(r.cur_row, 2);
    EXPECT_EQ(r.first_line, 3);
    EXPECT_EQ(r.cur_col, 4);
    EXPECT_EQ(r.first_col, 1);
    EXPECT_EQ(r.demac_delay, 16);
    EXPECT_EQ(r.demac_display, 17);
    EXPECT_EQ(r.demac_module_flag, 18);
    EXPECT_EQ(r.demac_pos, 0x12345678);
    EXPECT_EQ(r.run_mode, 1);
    const std::int16_t want[] = {31, 32, 34, 35, 36, 37, '3', 2, 47, 48, 50, 52, 57};
    const std::int16_t got[] = {r.speclist, r.specmax, r.scale_check, r.accuracy, r.results,
                                r.display_type, r.msg_shadow, r.msg_top, r.block_line1,
                                r.block_line2, r.word50, r.speed_factor, r.alarm_given};
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_STREQ(r.edisk, "C:\\SLOT11\\");
    EXPECT_STREQ(r.sysdrive, "D:");
    EXPECT_STREQ(r.eout, "E:OUT");
    EXPECT_STREQ(r.demac_path, "C:\\D.TUT");
    EXPECT_STREQ(r.tempdisk, "C:\\T\\");
    EXPECT_STREQ(r.edit_file_name, "C:\\F.EDT");
    EXPECT_STREQ(r.crt_exit, "CRT");
    EXPECT_STREQ(r.tutstack, "a@b@");
    EXPECT_EQ(std::string(r.area360, 360), std::string(360, 'x'));
    EXPECT_EQ(std::string(r.area20, 20), std::string(20, 'y'));
    EXPECT_EQ(ed.line(2)[1], 'Z');
    EXPECT_EQ(r.attr_table['Q'], 0x5A);
    EXPECT_EQ(r.video.cells[0], '#');
    EXPECT_EQ(r.video.cells[1], 0x4E);
}

TEST_F(ModuleStart, FailuresAreReportedAndTheEditorLivesOn) {
    ed.key(' ');
    dm::set_module_name("ABSENT");
    EXPECT_EQ(dm::start_module("!"), -1);
    bool seen = false;
    for (int r = 1; r <= 25; ++r) seen |= ed.row(r).find("Operation not available!") != std::string::npos;
    EXPECT_TRUE(seen);

    ed.key(' ');
    EXPECT_EQ(probe("CRASH"), -1);

    ed.key(' ');
    EXPECT_EQ(probe("WILD"), 1);
    seen = false;
    for (int r = 1; r <= 25; ++r) seen |= ed.row(r).find("out of order; corrected!") != std::string::npos;
    EXPECT_TRUE(seen);
    auto& r = *dm::shm;
    EXPECT_EQ(r.ed1, 41);
    EXPECT_GE(r.er3, 1);
    EXPECT_LE(r.first_line + r.er3 - 1, r.ed2);
    EXPECT_LE(r.cur_row, r.er3);
    EXPECT_LE(r.cur_col, r.ec3);
    EXPECT_EQ(dm::shadow_index[1], 0);
}

TEST_F(ModuleStart, KeyLabelsThroughClear) {
    fs::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    ASSERT_EQ(dm::load_key_labels(), 1);
    char label[32];
    dm::key_label(144, label);
    EXPECT_STREQ(label, "F1");
    dm::key_label(177, label);
    EXPECT_STREQ(label, "alt-F3");
    dm::key_label('A', label);
    EXPECT_STREQ(label, "A");  // a blank label stands for the character

    fs::remove(ed.sysdir() + "/DALMO.LAB");
    ed.key(' ');
    EXPECT_EQ(dm::load_key_labels(), -1);
}

TEST_F(ModuleStart, SaveRequestWritesWhatTheLoaderReads) {
    ed.set_line(3, "*some text");
    ed.set_line(30, "_last line");
    dm::shadow_index[3] = 31;
    std::memset(dm::line_ptr(31), ' ', 41);
    dm::line_ptr(31)[2] = '4';
    std::string before(reinterpret_cast<char*>(dm::field), 30 * 41);
    EXPECT_EQ(dm::autosave("DALMO.EDT"), 1);
    ASSERT_TRUE(fs::exists(ed.sysdir() + "/DALMO.EDT"));
    ed.set_line(3, "*changed");
    ASSERT_EQ(dm::load_edit_file((std::string(dm::shm->tempdisk) + "DALMO.EDT").c_str()), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::field), 30 * 41), before);
    ASSERT_NE(dm::shadow_index[3], 0);
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[3])[2], '4');
}


// A confirmed exit writes the field to DALMO.EDT in tempdisk, and LOAD of
// that file brings back what was typed; the line on standard error says so.
TEST_F(ModuleStart, AConfirmedExitSavesTheFieldForLoad) {
    ed.set_line(3, "*typed and never saved");
    ed.ext(platform::scan::F8);
    ed.key('y');
    EXPECT_EQ(leave(), 0);
    const std::string saved = std::string(dm::shm->tempdisk) + "DALMO.EDT";
    EXPECT_EQ(dm::startup.farewell, "DM: the edit field was saved to " + saved + "; LOAD " + saved +
                                        " brings it back");
    ed.set_line(3, "*");
    dm::copy_text(dm::shm->module_info, "");
    ASSERT_EQ(dm::load_edit_file(saved.c_str()), 1);
    EXPECT_EQ(ed.line(3).substr(0, 23), "*typed and never saved ");
}

// "Continue operation (Y/N)?" answered N ends DM too, and saves the same way.
TEST_F(ModuleStart, EndingAtASpaceBreakSavesTheField) {
    ed.set_line(3, "*typed before the break");
    dm::shm->space_break_flag = 1;
    ed.key(' ');
    ed.key('n');
    int status = -1;
    try {
        dm::show_message("\nsome output");
    } catch (const dm::ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    const std::string saved = std::string(dm::shm->tempdisk) + "DALMO.EDT";
    EXPECT_NE(dm::startup.farewell.find("saved to " + saved), std::string::npos) << dm::startup.farewell;
    ed.set_line(3, "*");
    ASSERT_EQ(dm::load_edit_file(saved.c_str()), 1);
    EXPECT_EQ(ed.line(3).substr(0, 24), "*typed before the break ");
}

// A save that fails at the exit is told, and the user chooses: N keeps the
// editor running with the field as it was, Y leaves without it.
TEST_F(ModuleStart, AFailedSaveAtTheExitAsksBeforeTheFieldIsLost) {
    struct Case {
        const char* what;
        bool clear_missing;      // else tempdisk names no directory
        std::string answers;     // keys after F8 y
        int status;              // -1: DM goes on
    } cases[] = {
        {"no directory, stay", false, "n", -1},
        {"no directory, leave", false, "y", 0},
        {"no module, stay", true, " n", -1},   // ' ' answers the start failure
        {"no module, leave", true, " Y", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm::startup.farewell.clear();
        dm::copy_text(dm::shm->tempdisk, (std::string(dm::shm->esysd) + "NOWHERE\\").c_str());
        if (c.clear_missing) {
            dm::copy_text(dm::shm->tempdisk, dm::shm->esysd);
            fs::remove(ed.sysdir() + "/!CLEAR");
        }
        ed.set_line(4, "*unsaved work");
        ed.ext(platform::scan::F8);
        ed.key('y');
        ed.text(c.answers);
        EXPECT_EQ(leave(), c.status);
        EXPECT_FALSE(fs::exists(ed.sysdir() + "/DALMO.EDT"));
        if (c.status < 0) {
            EXPECT_EQ(ed.line(4).substr(0, 14), "*unsaved work ");
            EXPECT_EQ(ed.diff_with_redraw(), "") << "back in the editor";
            EXPECT_EQ(dm::startup.farewell, "");
            EXPECT_FALSE(dm::keys.in_exit_confirm);
        } else {
            EXPECT_EQ(dm::startup.farewell, "DM: the edit field was not saved");
        }
        if (c.clear_missing) fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    }
    // A hang-up has nobody to ask: the line on standard error says it.
    dm::copy_text(dm::shm->tempdisk, (std::string(dm::shm->esysd) + "NOWHERE\\").c_str());
    int status = -1;
    try {
        dm::read_key();  // the input has ended
    } catch (const dm::ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(dm::startup.farewell, "DM: terminal gone; the edit field could not be saved to " +
                                        std::string(dm::shm->tempdisk) + "DALMO.EDT");
}

}  // namespace
