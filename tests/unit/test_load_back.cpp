// The command a message names to bring a field back: LOAD with a word that
// the editor's own composition (data path and default extension) turns into
// that very file, the shortest such word, or none.
#include <gtest/gtest.h>

#include <string>
#include <strings.h>

#include "editor/activate/edit_file.h"
#include "editor/base/state.h"
#include "modules/sdk/load_back.h"
#include "support/headless_editor.h"

namespace {

// What LOAD makes of the command's word in a DM with these directories.
std::string loaded_path(const std::string& command, const char* esysd, const char* edisk) {
    dm::copy_text(dm::shm->esysd, esysd);
    dm::copy_text(dm::shm->edisk, edisk);
    char p[128];
    dm::compose_data_path(p, sizeof p, command.substr(5).c_str());
    dm::default_extension(p, sizeof p, ".EDT");
    return p;
}

// DOS paths name the same file without regard to case.
bool same_path(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

TEST(LoadBack, TheShortestWordThatLoadTurnsIntoTheFile) {
    dmtest::HeadlessEditor ed;
    const char* sys = "C:\\WORK\\BUILD\\SYSTEM\\";
    struct Case {
        const char *file, *edisk, *want;  // edisk "": none to count on
    } cases[] = {
        // The build tree: tempdisk is the system directory.
        {"C:\\WORK\\BUILD\\SYSTEM\\DALMO.EDT", "", "LOAD .\\DALMO"},
        {"c:\\work\\build\\system\\DALMO1.EDT", "", "LOAD .\\DALMO1"},
        // An installed DM: the state directory is nobody's relative.
        {"C:\\home\\ann\\.local\\state\\dalmo\\DALMO.EDT", "", "LOAD C:\\home\\ann\\.local\\state\\dalmo\\DALMO"},
        {"C:\\home\\ann\\.local\\state\\dalmo\\DALMO.EDT", "C:\\home\\ann\\.local\\share\\dalmo\\",
         "LOAD C:\\home\\ann\\.local\\state\\dalmo\\DALMO"},
        // tempdisk set to the data directory: the plain name, while that
        // data directory is in force.
        {"C:\\DATA\\DALMO.EDT", "C:\\DATA\\", "LOAD DALMO"},
        {"C:\\DATA\\DALMO.EDT", "", "LOAD C:\\DATA\\DALMO"},
        // A data directory of a drive alone.
        {"D:\\T\\DALMO.EDT", "D:", "LOAD \\T\\DALMO"},
        // Extensions LOAD would not add stay; a name without one cannot be
        // reached (LOAD would add ".EDT"), nor one LOAD would split.
        {"C:\\DATA\\X.BAK", "", "LOAD C:\\DATA\\X.BAK"},
        {"C:\\DATA\\X.edt", "", "LOAD C:\\DATA\\X.edt"},
        {"C:\\DATA\\A.B.EDT", "", "LOAD C:\\DATA\\A.B.EDT"},
        {"C:\\MY.DIR\\DALMO.EDT", "", "LOAD C:\\MY.DIR\\DALMO"},
        {"C:\\DATA\\NOTE", "", ""},
        {"C:\\MY DATA\\DALMO.EDT", "", ""},
        {"C:\\A,B\\DALMO.EDT", "", ""},
        // Under the system directory a blank of the system's own path does
        // not matter.
        {"C:\\WORK\\BUILD\\SYSTEM\\T\\DALMO.EDT", "C:\\MY DATA\\", "LOAD .\\T\\DALMO"},
        // Without a drive only a directory of the DM reaches the file.
        {"\\TMP\\DALMO.EDT", "", ""},
        {"D:\\DATA\\.HIDDEN.EDT", "D:\\DATA\\", "LOAD D:\\DATA\\.HIDDEN.EDT"},
        // Longer than the system's composed paths.
        {"C:\\1234567890\\1234567890\\1234567890\\1234567890\\1234567890\\123.EDT", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with edisk '" + c.edisk + "'");
        const std::string got = load_back::command(c.file, sys, c.edisk);
        EXPECT_EQ(got, c.want);
        if (got.empty()) continue;
        // LOAD in that DM reaches the file; a command made without a data
        // directory holds under any other one too.
        EXPECT_TRUE(same_path(loaded_path(got, sys, c.edisk), c.file)) << loaded_path(got, sys, c.edisk);
        if (!*c.edisk) {
            EXPECT_TRUE(same_path(loaded_path(got, sys, "E:\\OTHER\\"), c.file));
        }
    }
}

}  // namespace
