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

TEST_F(ModuleStart, FailuresAreReportedAndTheEditorLivesOn) {
    ed.key(' ');
    dm::set_module_name("ABSENT");
    EXPECT_EQ(dm::start_module("!"), -1);
    bool seen = false;
    for (int r = 1; r <= 25; ++r) seen |= ed.row(r).find("Operation not available!") != std::string::npos;
    EXPECT_TRUE(seen);

    ed.key(' ');
    EXPECT_EQ(probe("CRASH"), -1);

    EXPECT_EQ(probe("WILD"), 1);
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

}  // namespace
