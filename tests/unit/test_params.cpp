// The parameter file: comment removal, lookup, numeric conversion, limits
// and the take-over by the initialisation.
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>

#include "editor/activate/setup.h"
#include "editor/base/params.h"
#include "editor/app/startup.h"
#include "editor/base/state.h"
#include "support/headless_editor.h"

namespace {

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct LookupCase {
    const char* file;
    const char* name;
    int found;
    const char* value;
};

TEST(Params, LookupAfterCommentRemoval) {
    const LookupCase cases[] = {
        {"ed1=81\n", "ed1", 1, "81"},
        {"ed1 = 81\n", "ed1", 0, ""},
        {"qpath=C:\\HELP\\  / the help texts\n", "qpath", 1, "C:\\HELP\\"},
        {"paths=A:/B:\n", "paths", 1, "A:/B:"},
        {"ed1=60\ned1=81\n", "ed1", 1, "60"},
        {"xed1=5\ned1=81\n", "ed1", 1, "5"},
        {"a=1\r\nb=two words  \r\n", "b", 1, "two words  "},
        {"c=x / comment at the end", "c", 1, "x"},
        {"/ whole line comment\nd=4\n", "d", 1, "4"},
        {"e=//net/share\n", "e", 1, "//net/share"},
        // A Ctrl-Z ends the file, in a value, a comment or a line of its own.
        {"f=1\x1a" "g=2\n", "f", 1, "1"},
        {"f=1 / c\x1a" "g=2\n", "g", 0, ""},
        {"f=1\r\n\x1a\r\ng=2\r\n", "g", 0, ""},
    };
    dmtest::HeadlessEditor ed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(ed.sysdir() + "/P.APU", c.file);
        ASSERT_EQ(dm::read_params("P.APU"), 1);
        char v[64] = "";
        EXPECT_EQ(dm::get_param(c.name, v, sizeof v), c.found);
        if (c.found) {
            EXPECT_STREQ(v, c.value);
        }
    }
}

TEST(Params, NumbersAndTheSizeLimit) {
    EXPECT_EQ(dm::parse_number("  -12x"), -12);
    EXPECT_EQ(dm::parse_number("many"), 0);
    EXPECT_EQ(dm::parse_number("+7"), 7);
    // A 16-bit value: longer runs of digits stay at the end of the range.
    EXPECT_EQ(dm::parse_number("99999999999999999999999"), 32767);
    EXPECT_EQ(dm::parse_number("-40000"), -32768);
    dmtest::HeadlessEditor ed;
    // ed1=65617 would wrap to 81 in 16 bits and be taken; it stays too large.
    write_file(ed.sysdir() + "/P.APU", "ed1=65617\ned2=" + std::string(80, '0') + "30\n");
    ASSERT_EQ(dm::read_params("P.APU"), 1);
    EXPECT_EQ(dm::param_number("ed1", 101), 32767);
    EXPECT_EQ(dm::param_number("ed2", 100), 30);  // the whole value is read
    std::string exact = "z=" + std::string(1021, 'a');  // 1023 characters
    write_file(ed.sysdir() + "/P.APU", exact);
    EXPECT_EQ(dm::read_params("P.APU"), 1);
    // 1024 characters fail; the message waits for a key.
    write_file(ed.sysdir() + "/P.APU", exact + "b");
    ed.key(' ');
    EXPECT_EQ(dm::read_params("P.APU"), -1);
    EXPECT_EQ(std::strlen(dm::shm->apu_text), 1023u);
}

TEST(Params, LongValuesAreCutToTheirBuffer) {
    dmtest::HeadlessEditor ed;
    write_file(ed.sysdir() + "/P.APU", "last_disk=" + std::string(100, 'Q') + "\n");
    ASSERT_EQ(dm::read_params("P.APU"), 1);
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(dm::get_param("last_disk", small, sizeof small), 1);
    EXPECT_EQ(std::string(small), std::string(7, 'Q'));
}

TEST(Params, MissingFileIsReported) {
    dmtest::HeadlessEditor ed;
    ed.key(' ');
    EXPECT_EQ(dm::read_params("NONE.APU"), -1);
    EXPECT_EQ(dm::shm->apu_text[0], 0);
}

// The initialisation takes space_break from the file and makes it 1 when
// the file does not name it, whatever it was before (SETUP).
TEST(Params, SpaceBreakIsOnUnlessTheFileSaysOtherwise) {
    struct Case {
        const char* file;
        int before, want;
    } cases[] = {
        {"ed1=81\n", 0, 1}, {"ed1=81\n", 5, 1}, {"space_break=0\n", 1, 0}, {"space_break=2\n", 0, 2},
    };
    dmtest::HeadlessEditor ed;
    std::filesystem::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
    std::filesystem::copy_file(DALMO_SYSTEM_DIR "/DALMO.LAB", ed.sysdir() + "/DALMO.LAB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(ed.sysdir() + "/P.APU", c.file);
        dm::settings.space_break = static_cast<std::int16_t>(c.before);
        ASSERT_EQ(dm::init_editor("P.APU", false), 1);
        EXPECT_EQ(dm::settings.space_break, c.want);
    }
}

}  // namespace
