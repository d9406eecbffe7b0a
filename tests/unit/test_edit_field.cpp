// The edit field: allocation, fresh lines, the shadow area, line access and
// the mending of a module's values.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "support/headless_editor.h"
#include "support/screen_cells.h"

namespace {

TEST(EditField, FreshFieldWithDefaults) {
    dmtest::HeadlessEditor ed;
    auto& r = *dm::shm;
    EXPECT_EQ(r.last_col, 100);
    EXPECT_EQ(r.last_line, 100);
    EXPECT_EQ(r.shadow_max, 20);
    for (int n = 1; n <= 100; ++n) {
        ASSERT_EQ(ed.line(n), "*" + std::string(100, ' '));
        ASSERT_EQ(dm::shadow_index[n], 0);
    }
    for (int s = 1; s <= 20; ++s) ASSERT_EQ(dm::line_ptr(100 + s)[0], 0);
    EXPECT_EQ(r.first_line + r.cur_row + r.first_col + r.cur_col, 4);
}

TEST(EditField, MoreSlotsThanLines) {
    dmtest::HeadlessEditor ed({101, 30, 50, 23, 72});
    EXPECT_EQ(dm::shm->shadow_max, 30);
}

// The allocator only refuses: the field stays as it was and the user hears
// nothing of it (the caller reports).
TEST(EditField, ARefusedAllocationChangesNothingAndSaysNothing) {
    dmtest::HeadlessEditor ed;
    ed.set_line(1, "*kept");
    std::uint8_t* const before = dm::field;
    const std::uint32_t offset = dm::shm->field_offset;
    const std::size_t printed = std::strlen(dm::printed_log());
    const std::string row = ed.row(dm::shm->er3 + 2);
    for (auto size : {std::array<int, 3>{101, 700, 0}, {101, 600, 100}, {0, 10, 0}}) {
        EXPECT_EQ(dm::alloc_field(size[0], size[1], size[2]), -1);
        EXPECT_EQ(dm::field, before);
        EXPECT_EQ(dm::shm->field_offset, offset);
    }
    EXPECT_EQ(ed.line(1), dmtest::pad("*kept"));
    EXPECT_EQ(std::strlen(dm::printed_log()), printed);
    EXPECT_EQ(ed.row(dm::shm->er3 + 2), row);
}

TEST(EditField, ReadAndWriteLine) {
    dmtest::HeadlessEditor ed({11, 30, 5, 23, 72});
    char buf[256];
    dm::read_line(buf, 31);  // a free slot reads as an empty text
    EXPECT_STREQ(buf, "");
    dm::read_line(buf, 3);
    EXPECT_EQ(std::string(buf), "*" + std::string(10, ' '));
    dm::write_line("abcdefghijklmnop", 3, 4);  // cut at the end of the line
    EXPECT_EQ(ed.line(3), "*   abcdefg");
    dm::write_line("XY", 3, 1);  // the rest of the line stays
    EXPECT_EQ(ed.line(3), "*XY abcdefg");
    dm::write_line("last", 35, 0);  // the last shadow slot
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::line_ptr(35)), 4), "last");
    std::string before(reinterpret_cast<char*>(dm::field), 35 * 11);
    for (int bad : {0, 36}) {
        ed.key(' ');
        dm::write_line("zz", static_cast<std::uint16_t>(bad), 0);
        EXPECT_NE(ed.row(dmtest::screen().cursor_row - 1).find("Line number error! (" + std::to_string(bad) + ")"),
                  std::string::npos);
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm::field), 35 * 11), before);
}

TEST(EditField, LimitsOfTheField) {
    struct Case { long ed1, ed2, ed3, er3; bool ok; } cases[] = {
        {101, 100, 20, 23, true}, {253, 259, 0, 23, true}, {254, 100, 0, 23, false},
        {101, 600, 48, 23, true}, {101, 600, 49, 23, false}, {2, 32000, 0, 23, true},
        {1, 100, 0, 23, false},   {101, 22, 0, 23, false},  {81, 200, 20, 23, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ed1 << "x" << c.ed2 << "+" << c.ed3);
        EXPECT_EQ(dm::dimensions_valid(c.ed1, c.ed2, c.ed3, c.er3), c.ok);
    }
}

TEST(EditField, ModuleValuesAreBroughtBack) {
    dmtest::HeadlessEditor ed({41, 50, 10, 23, 72});
    auto& r = *dm::shm;
    r.first_line = 40;   // window past the last line
    r.cur_row = 99;
    r.first_col = 2;
    r.cur_col = 0;       // the control column while scrolled
    r.ed1 = 9999;        // a field that is not there
    dm::shadow_index[3] = 7;      // points into the edit lines
    dm::shadow_index[4] = 51;     // a free slot
    EXPECT_TRUE(dm::restore_invariants(41, 50, 10));
    EXPECT_EQ(r.ed1, 41);
    EXPECT_EQ(r.first_line + r.er3 - 1, r.ed2);
    EXPECT_LE(r.cur_row, r.er3);
    EXPECT_EQ(r.first_col, 1);  // a line narrower than the window starts at 1
    EXPECT_EQ(r.cur_col, 0);    // so the control column is allowed again
    EXPECT_EQ(dm::shadow_index[3], 0);
    EXPECT_EQ(dm::shadow_index[4], 0);
    EXPECT_FALSE(dm::restore_invariants(41, 50, 10));
}

}  // namespace
