// The SDK's field editing, line ranges and number reading on the region of a
// headless editor, attached in-process as a module attaches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/base/edit_field.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/number_text.h"
#include "support/headless_editor.h"

namespace {

// The module works on the same region as the editor. The tests prepare lines through dm, change
// them through dalmo_sdk and read the outcome through dm again, so both sides must agree on the
// layout.
class FieldLinesTest : public testing::Test {
protected:
    // 12 columns, 8 lines, 3 shadow slots.
    dmtest::HeadlessEditor ed{{13, 8, 3, 8, 72}};
    dalmo_sdk::Module m;

    // The order matters: the table offset is stored and the table filled before the module
    // attaches, because the module gets that offset as decimal text in its second argument. The
    // null at the end of argv is not counted in the 2.
    void SetUp() override {
        dm::shm->table_offset = dalmo::offset_of(*dm::shm, dm::shm->table);
        dalmo::fill_module_table(*dm::shm);
        std::string prog = "C:\\SYS\\!TEST.EXE", off = std::to_string(dm::shm->table_offset);
        std::vector<char*> argv{prog.data(), off.data(), nullptr};
        ASSERT_TRUE(m.attach(2, argv.data()));
        for (std::uint16_t j = 1; j <= 8; ++j) ed.set_line(j, "*");
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void colour(std::uint16_t n, std::uint16_t col, std::uint8_t sh) {
        ASSERT_EQ(dm::attach_shadow_line(n), 1);
        dm::line_ptr(dm::shadow_index[n])[col] = sh;
    }
    // Text columns without trailing blanks.
    static std::string text(std::uint16_t n) {
        // Column 0 is the marker, so the text starts one byte on. For a blank line the search
        // gives npos, and npos + 1 wraps to 0, which yields an empty string.
        std::string s = dm::line_ptr(n) ? std::string(reinterpret_cast<const char*>(dm::line_ptr(n)) + 1, 12) : "";
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The slots are rows 9 to 11, behind the 8 lines. A slot counts as taken when its column 0 is
    // not zero.
    static int taken_slots() {
        int n = 0;
        for (int s = 1; s <= 3; ++s) n += dm::line_ptr(static_cast<std::uint16_t>(8 + s))[0] != 0;
        return n;
    }
    void activate_on(std::uint16_t n) { ed.place(1, n, 1, 1); }
};

TEST_F(FieldLinesTest, InsertMovesTheLinesBelowWithTheirShadows) {
    ed.set_line(2, "*two");
    ed.set_line(3, "*three");
    colour(3, 2, '5');
    dalmo_sdk::FieldLines f(m);
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.room_after(1), 5);
    std::vector<dalmo_sdk::Line> lines{f.text_line("new a"), f.text_line("new b", 'X')};
    lines[1].cells[1].sh = '3';
    ASSERT_EQ(f.insert(1, lines), dalmo_sdk::Outcome::Done);
    EXPECT_EQ(text(2), "new a");
    EXPECT_EQ(text(3), "new b");
    EXPECT_EQ(dm::line_ptr(3)[0], 'X');
    EXPECT_EQ(text(4), "two");
    EXPECT_EQ(text(5), "three");
    ASSERT_NE(dm::shadow_index[5], 0);
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[5])[2], '5') << "the shadow moved with its line";
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[3])[1], '3');
    EXPECT_EQ(dm::shadow_index[4], 0);
    // One slot moved along with its line and one is new for the inserted line.
    EXPECT_EQ(taken_slots(), 2);
}

TEST_F(FieldLinesTest, InsertThatWouldPushTextOffTheEndChangesNothing) {
    ed.set_line(7, "*seven");
    dalmo_sdk::FieldLines f(m);
    EXPECT_EQ(f.room_after(2), 1);
    std::vector<dalmo_sdk::Line> two{f.text_line("a"), f.text_line("b")};
    EXPECT_EQ(f.insert(2, two), dalmo_sdk::Outcome::PastLine);
    EXPECT_EQ(text(3), "");
    EXPECT_EQ(text(7), "seven");
    // A shadow alone holds something too.
    colour(8, 1, '2');
    EXPECT_EQ(f.room_after(2), 0);
    std::vector<dalmo_sdk::Line> one{f.text_line("a")};
    EXPECT_EQ(f.insert(2, one), dalmo_sdk::Outcome::PastLine);
    EXPECT_EQ(text(3), "");
    // Too long a line is refused before anything moves.
    dm::line_ptr(dm::shadow_index[8])[0] = 0;
    // The slot's first byte is cleared before this entry, because the entry is what leads to the
    // slot.
    dm::shadow_index[8] = 0;
    ed.set_line(7, "*");
    ed.set_line(3, "*three");
    std::vector<dalmo_sdk::Line> wide{f.text_line("w")};
    wide[0].cells.resize(20);
    wide[0].cells[15].ch = 'x';
    EXPECT_EQ(f.insert(2, wide), dalmo_sdk::Outcome::PastColumn);
    EXPECT_EQ(text(3), "three");
}

TEST_F(FieldLinesTest, RemoveClosesUpAndGivesTheSlotsBack) {
    for (std::uint16_t j = 1; j <= 6; ++j) ed.set_line(j, "*line " + std::to_string(j));
    colour(2, 1, '5');
    colour(5, 3, '3');
    dalmo_sdk::FieldLines f(m);
    f.remove(2, 3);
    EXPECT_EQ(text(1), "line 1");
    EXPECT_EQ(text(2), "line 4");
    EXPECT_EQ(text(3), "line 5");
    EXPECT_EQ(text(4), "line 6");
    EXPECT_EQ(text(7), "");
    EXPECT_EQ(text(8), "");
    EXPECT_EQ(dm::line_ptr(8)[0], '*');
    ASSERT_NE(dm::shadow_index[3], 0);
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[3])[3], '3');
    EXPECT_EQ(taken_slots(), 1) << "line 2's slot went back";
    f.remove(7, 9);  // past the field: nothing
    EXPECT_EQ(text(4), "line 6");
    EXPECT_EQ(f.last_text_line(), 4);
}

TEST_F(FieldLinesTest, RangesAndTheBlockBelowTheActivatedLine) {
    ed.set_line(2, "*TAB 1-3");
    ed.set_line(3, "*a");
    ed.set_line(4, "*b");
    ed.set_line(6, "Xc");
    activate_on(2);
    dalmo_sdk::LineRange r = dalmo_sdk::block_below(m);
    EXPECT_EQ(r.from, 3);
    EXPECT_EQ(r.to, 4);
    struct Case { std::vector<std::string> words; bool ok; int from, to; } cases[] = {
        {{"TAB", "1-3"}, true, 3, 4},          // no range: the block below
        {{"TAB", "1-3", "3"}, true, 3, 3},     // from alone
        {{"TAB", "1-3", "X", "END"}, true, 6, 6},
        {{"TAB", "1-3", "CUR+1", "5"}, true, 3, 5},
        {{"TAB", "1-3", "9"}, false, 0, 0},
        {{"TAB", "1-3", "5", "3"}, false, 0, 0},  // to above from
    };
    for (const auto& c : cases) {
        dalmo_sdk::LineRange got;
        // Starts from a value other than -1, so that a -1 afterwards must come from the refused
        // range.
        m.set_result(1);
        EXPECT_EQ(dalmo_sdk::range_from_words(m, c.words, 2, got), c.ok) << c.words.size();
        if (!c.ok) {
            EXPECT_EQ(dm::shm->result_word, -1);
            continue;
        }
        EXPECT_EQ(got.from, c.from);
        EXPECT_EQ(got.to, c.to);
    }
    activate_on(4);  // the line below holds no text
    EXPECT_TRUE(dalmo_sdk::block_below(m).empty());
}

// Comma and point both serve as the decimal sign, and single blanks may separate groups of three
// digits. The result drops a plus sign and needless leading zeros but keeps the decimals as
// written; a zero loses its minus, so -0,00 gives 0.00.
TEST(NumberText, ReadsNumbersAsPeopleWriteThem) {
    struct Case { const char* text; const char* canonical; } cases[] = {
        {"42", "42"}, {"  -3.5 ", "-3.5"}, {"+7", "7"}, {"3,25", "3.25"}, {"0,4", "0.4"},
        {"12 345", "12345"}, {"1 234 567,5", "1234567.5"}, {".5", "0.5"}, {"5.", "5"},
        {"007", "7"}, {"-0", "0"}, {"-0,00", "0.00"}, {"-000.10", "-0.10"},
    };
    for (const auto& c : cases) {
        const auto got = number_text::read(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.canonical) << c.text;
    }
    // Among the near misses, 12 34 has a group of two digits, 1234 567 a first group of four, and
    // 12  345 two blanks in a row.
    for (const char* bad : {"", "   ", "-", "+", ".", "1.2.3", "1,2.3", "12 34", "1234 567", "1 2",
                            "12  345", "1 234,5 6", "3a", "a3", "1e5", "--1", "1-", "- 1"})
        EXPECT_FALSE(number_text::read(bad).has_value()) << '"' << bad << '"';
}

}  // namespace
