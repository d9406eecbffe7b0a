// "Changed since it was last saved or loaded": what counts as work that no
// file keeps, whoever wrote it, and the notice LOAD, INIT, SCRATCH and SETUP
// give when they replace such work (only once undo is there to bring it
// back).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "editor/activate/activation.h"
#include "editor/activate/edit_file.h"
#include "editor/base/edit_field.h"
#include "editor/base/field_changes.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;

namespace {

class FieldChanges : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{41, 30, 6, 23, 72}};
    void SetUp() override { fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR"); }
    // A command on line n, activated there.
    int run(const std::string& text, std::uint16_t n = 20) {
        dm::shm->first_line = 1;
        dm::shm->cur_row = n;
        dm::shm->first_col = dm::shm->cur_col = 1;
        ed.set_line(n, "*" + text);
        dm::shm->module_info[0] = 0;  // as the main loop leaves it
        dmtest::ModuleIo io("");
        return dm::activate();
    }
    std::string path(const char* name) const { return std::string(dm::shm->tempdisk) + name; }
    static std::string notice() { return dmtest::notice(); }
};

TEST_F(FieldChanges, WorkNoFileKeepsIsTold) {
    EXPECT_FALSE(dm::field_changed()) << "a new field";
    ed.text("typed");
    ed.run_keys();
    EXPECT_TRUE(dm::field_changed()) << "typing";
    ed.set_line(1, "*");
    EXPECT_FALSE(dm::field_changed()) << "typed and taken back";

    ed.set_line(3, "*kept in a file");
    dm::save_request(path("KEEP").c_str(), 1, 1);
    EXPECT_FALSE(dm::field_changed()) << "saved";
    dm::shadow_index[3] = 31;
    std::memset(dm::line_ptr(31), ' ', 41);
    dm::line_ptr(31)[2] = '4';
    EXPECT_TRUE(dm::field_changed()) << "a colour";
    dm::shadow_index[3] = 32;
    std::memcpy(dm::line_ptr(32), dm::line_ptr(31), 41);
    dm::line_ptr(31)[0] = 0;
    EXPECT_TRUE(dm::field_changed()) << "the colour, in another slot";
    dm::save_request(path("KEEP").c_str(), 1, 1);
    dm::shadow_index[3] = 31;
    std::memcpy(dm::line_ptr(31), dm::line_ptr(32), 41);
    dm::line_ptr(32)[0] = 0;
    EXPECT_FALSE(dm::field_changed()) << "which slot holds a shadow line is no change";

    // A module writes the field in the region: it counts too.
    run("CLEAR 3");
    EXPECT_TRUE(dm::field_changed(20)) << "a module (the command's own line not counted)";

    // The recovery file keeps nothing: its next save replaces it.
    ASSERT_EQ(dm::autosave(dm::recovery_name().c_str()), 1);
    EXPECT_TRUE(dm::field_changed()) << "autosaved";
    ASSERT_EQ(dm::load_edit_file(dm::recovery_path().c_str()), 1);
    EXPECT_TRUE(dm::field_changed()) << "loaded from the recovery file";
    ASSERT_EQ(dm::load_edit_file(path("KEEP").c_str()), 1);
    EXPECT_FALSE(dm::field_changed()) << "loaded from a file";

    // A command typed on a line is no work of its own.
    ed.set_line(9, "*LOAD SOMETHING");
    EXPECT_TRUE(dm::field_changed());
    EXPECT_FALSE(dm::field_changed(9));
    EXPECT_TRUE(dm::field_changed(8));
}

TEST_F(FieldChanges, ReplacingUnkeptWorkSaysUndoCanBringItBack) {
    ed.set_line(3, "*kept");
    dm::save_request(path("KEEP").c_str(), 1, 1);
    struct Case {
        const char* what;
        bool unkept;         // work no file keeps besides the command's line
        const char* command;
        std::uint16_t line;  // where the command stands
        bool told;
    } cases[] = {
        {"LOAD over unkept work", true, "LOAD KEEP", 20, true},
        {"LOAD over a kept field", false, "LOAD KEEP", 20, false},
        {"LOAD that finds no file", true, "LOAD NOSUCH", 20, false},
        {"INIT over unkept work", true, "INIT 30 40", 20, true},
        {"INIT over a kept field", false, "INIT 30 40", 20, false},
        {"SCRATCH over unkept work", true, "SCRATCH", 2, true},
        {"SCRATCH below the unkept work", true, "SCRATCH", 20, false},
        {"SCRATCH over a kept field", false, "SCRATCH", 2, false},
        {"SAVE is no replacement", true, "SAVE OTHER", 20, false},
    };
    for (const bool undo : {false, true}) {
        dm::field_changes.undo_available = undo;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (undo ? ", with undo" : ", without undo"));
            ASSERT_EQ(dm::load_edit_file(path("KEEP").c_str()), 1);
            dm::screen.notice_text = nullptr;
            if (c.unkept) ed.set_line(5, "*typed and not saved");
            if (std::strcmp(c.command, "LOAD NOSUCH") == 0) ed.key(' ');  // answers "not found"
            run(c.command, c.line);
            EXPECT_EQ(notice(), undo && c.told ? dm::kFieldReplacedNotice : "");
        }
    }
}

}  // namespace
