// PLUS, started for real by activation on the headless editor: C down the
// column under the cursor, L across each line, the numbers as people write
// them, and the refusals that leave the field as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

using dmtest::field_bytes;
using dmtest::notice;

namespace {

class Plus : public testing::Test {
protected:
    // 60 text columns, 16 lines.
    dmtest::HeadlessEditor ed{{61, 16, 6, 10, 72}};

    void SetUp() override {
        dmtest::link_module(ed, "CPLUS");
        dm::shm->accuracy = 7;
    }
    // The command on line 2, the lines below it from line 3; Esc with the
    // cursor in column col of line 2.
    int exec(const std::string& command, std::uint16_t col, const std::vector<std::string>& below) {
        for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j) ed.set_line(j, "*");
        ed.set_line(2, "*" + command);
        for (std::size_t i = 0; i < below.size(); ++i) ed.set_line(static_cast<std::uint16_t>(3 + i), "*" + below[i]);
        ed.place(1, 2, 1, col);
        dm::screen.notice_text = nullptr;
        dmtest::ModuleIo io;
        return dm::activate();
    }
    // Lines from..to, text columns without trailing blanks.
    std::vector<std::string> lines(std::uint16_t from, std::uint16_t to) const {
        std::vector<std::string> v;
        for (std::uint16_t j = from; j <= to; ++j) {
            const std::string s = ed.line(j).substr(1);
            v.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
        }
        return v;
    }
    std::string message_row() const { return ed.row(dm::shm->er3 + 2); }
};

const std::vector<std::string> kColumn = {"    12.5", "       3", "  100.25"};

TEST_F(Plus, ColumnOperations) {
    struct Case {
        const char* command;
        std::vector<std::string> want;  // lines 3..7 after
        const char* notice;
    } cases[] = {
        {"C+", {"    12.5", "       3", "  100.25", "  115.75", ""}, "Sum of 3 numbers in column 3-8: 115.75"},
        {"C", {"    12.5", "       3", "  100.25", "  115.75", ""}, "Sum of 3 numbers in column 5-8: 115.75"},
        {"C-", {"    12.5", "       3", "  100.25", "  -90.75", ""}, "Difference of 3 numbers in column 5-8: -90.75"},
        {"C*", {"    12.5", "       3", "  100.25", "3759.375", ""}, "Product of 3 numbers in column 5-8: 3759.375"},
        {"C/", {"    12.5", "       3", "  100.25", "0.04156276", ""}, "Quotient of 3 numbers in column 5-8: 0.04156276"},
        {"C%", {"    12.5", "       3", "  100.25", "38.58333", ""}, "Mean of 3 numbers in column 5-8: 38.58333"},
    };
    for (const Case& c : cases) {
        // C+ with the cursor on the third line's wider number is found from
        // the first line all the same.
        const std::uint16_t col = std::string(c.command) == "C+" ? 3 : 6;
        if (col == 3) {
            std::vector<std::string> wide = kColumn;
            wide[0] = "  12.500";
            EXPECT_EQ(exec(c.command, col, wide), 1) << c.command;
            std::vector<std::string> want = c.want;
            want[0] = "  12.500";
            EXPECT_EQ(lines(3, 7), want) << c.command;
        } else {
            EXPECT_EQ(exec(c.command, col, kColumn), 1) << c.command;
            EXPECT_EQ(lines(3, 7), c.want) << c.command;
        }
        EXPECT_EQ(notice(), c.notice) << c.command;
    }
}

TEST_F(Plus, NumbersAsPeopleWriteThem) {
    // A decimal comma column gives a comma; thousands blanks join a number;
    // a sign, a point without a whole part.
    exec("C+", 6, {"   0,5", "  1,25", "  10,0"});
    EXPECT_EQ(lines(3, 6), (std::vector<std::string>{"   0,5", "  1,25", "  10,0", " 11,75"}));
    exec("C+", 8, {"   1 234", "     500", "  -1 000", "     +.5"});
    EXPECT_EQ(lines(7, 7), (std::vector<std::string>{"   734.5"}));
    EXPECT_EQ(notice(), "Sum of 4 numbers in column 4-8: 734.5");
}

TEST_F(Plus, TheRangeAndWhereTheResultGoes) {
    // The default range ends at the first line without a number there; a
    // label left of the result's cells keeps its line.
    exec("C+", 6, {"    10", "    20", "Sum", "other"});
    EXPECT_EQ(lines(3, 6), (std::vector<std::string>{"    10", "    20", "Sum 30", "other"}));
    // Text in the result's cells: a line of its own is inserted.
    exec("C+", 4, {"  10", "  20", "total", "other"});
    EXPECT_EQ(lines(3, 7), (std::vector<std::string>{"  10", "  20", "  30", "total", "other"}));
    // from and to: lines without a number are passed over and named.
    exec("C+ 3 6", 4, {"  10", "  --", "  20", "   5", "  99"});
    EXPECT_EQ(lines(3, 8), (std::vector<std::string>{"  10", "  --", "  20", "   5", "  35", "  99"}));
    EXPECT_EQ(notice(), "Sum of 3 numbers in column 3-4: 35; 1 line without a number (4)");
    // from alone: from there down; glued to the word.
    exec("C+4", 4, {"  10", "  20", "  30"});
    EXPECT_EQ(lines(3, 6), (std::vector<std::string>{"  10", "  20", "  30", "  50"}));
}

TEST_F(Plus, ColumnRefusalsLeaveTheFieldAsItWas) {
    struct Case {
        const char* command;
        std::uint16_t col;
        std::vector<std::string> below;
        const char* message;
    } cases[] = {
        {"C+", 6, {"  10", "  20"}, "No number in column 6 of line 3!"},
        {"C+", 2, {"2025-01-01", "2025-01-02"}, "No number in column 2 of line 3!"},
        {"C+", 2, {"18:00", "19:00"}, "No number in column 2 of line 3!"},
        {"C+", 61, {"  10"}, "Column 61 is past the end of the lines (60)!"},
        {"C+", 8, {"12345678", "       1"}, "Number in line 3 too long for accuracy 7!"},
        {"C+", 7, {"9999999", "      1"}, "Result too long for accuracy 7!"},
        {"C/", 2, {"10", " 0", " 5"}, "Division by zero: the number in line 4 is 0!"},
        {"C+ 99", 2, {"10"}, "Line '99' not found!"},
        {"C+ 1 2 3", 2, {"10"}, "Use: C+ [from [to]]"},
    };
    for (const Case& c : cases) {
        exec("", 1, {});
        exec(c.command, c.col, c.below);
        const std::string before = field_bytes();
        // Again, to compare with the field as it stood before.
        EXPECT_EQ(exec(c.command, c.col, c.below), -1) << c.command << " " << c.col;
        EXPECT_EQ(field_bytes(), before) << c.command;
        EXPECT_NE(message_row().find(c.message), std::string::npos) << c.command << ": " << message_row();
    }
}

TEST_F(Plus, AResultThatFitsNowhereIsRefused) {
    std::vector<std::string> full(14, "  1");  // lines 3..16, the last line of the field
    EXPECT_EQ(exec("C+", 3, full), -1);
    EXPECT_NE(message_row().find("Not room for 1 line! (Use REDIM, please!)"), std::string::npos);
    EXPECT_EQ(lines(16, 16), (std::vector<std::string>{"  1"}));
}

TEST_F(Plus, LineOperations) {
    struct Case {
        const char* command;
        std::vector<std::string> below, want;
        const char* notice;
    } cases[] = {
        {"L+", {"12 30 4,5", "1.5  2.5", "x 7 y"}, {"12 30 4,5 46,5", "1.5  2.5 4", "x 7 y 7"}, "Sums written on 3 lines"},
        {"L", {"1 234  66"}, {"1 234  66 1300"}, "Sums written on 1 line"},
        {"L-", {"10  3  2"}, {"10  3  2 5"}, "Differences written on 1 line"},
        {"L*", {"2 3 4"}, {"2 3 4 24"}, "Products written on 1 line"},
        {"L/", {"100 4 5", "1 0"}, {"100 4 5 5", "1 0 ERR"},
         "Quotients written on 2 lines; ERR on line 4: division by zero"},
        {"L%", {"1 2 3 4", "no numbers", "6"}, {"1 2 3 4 2.5", "no numbers", "6 6"},
         "Means written on 2 lines; 1 line without numbers (4)"},
        {"L+ 4", {"1 2", "3 4", "5 6"}, {"1 2", "3 4 7", "5 6"}, "Sums written on 1 line"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.command, 1, c.below), 1) << c.command;
        EXPECT_EQ(lines(3, static_cast<std::uint16_t>(2 + c.want.size())), c.want) << c.command;
        EXPECT_EQ(notice(), c.notice) << c.command;
    }
}

TEST_F(Plus, LineRefusalsLeaveTheFieldAsItWas) {
    const std::string long_line = std::string(56, 'x') + " 1 2";  // 60 columns: no room for " 3"
    struct Case {
        const char* command;
        std::vector<std::string> below;
        const char* message;
    } cases[] = {
        {"L+", {"1 2", long_line}, "No room for 3 at the end of line 4!"},
        {"L+", {"no", "numbers"}, "No numbers on lines 3-4!"},
        {"L+", {}, "No lines below the command!"},
        {"L+ 3 Q", {"1"}, "Line 'Q' not found!"},
    };
    for (const Case& c : cases) {
        exec("", 1, {});
        exec(c.command, 1, c.below);
        const std::string before = field_bytes();
        EXPECT_EQ(exec(c.command, 1, c.below), -1) << c.command;
        EXPECT_EQ(field_bytes(), before) << c.command;
        EXPECT_NE(message_row().find(c.message), std::string::npos) << c.command << ": " << message_row();
    }
}

// The shipped data set's columns: temperature (32-36, a decimal point) and
// rain (47-51, a decimal comma), and the numbers of a whole line.
TEST_F(Plus, MeasurementLines) {
    const std::vector<std::string> data = {
        "   1 2025-01-01 18:00 HELSINKI   1.4 100  4.4   0,0",
        "   2 2025-01-02 12:00 HELSINKI   3.9  78  8.1   2,4",
        "   3 2025-01-03 18:00 KUOPIO    -6.8  92  1.5   1,3",
    };
    exec("C+", 36, data);
    EXPECT_EQ(lines(6, 6), (std::vector<std::string>{std::string(31, ' ') + " -1.5"}));
    EXPECT_EQ(notice(), "Sum of 3 numbers in column 34-36: -1.5");
    exec("C%", 39, data);
    EXPECT_EQ(lines(6, 6), (std::vector<std::string>{std::string(38, ' ') + "90"}));
    exec("C+", 51, data);
    EXPECT_EQ(lines(6, 6), (std::vector<std::string>{std::string(46, ' ') + "  3,7"}));
    exec("L+", 1, data);
    EXPECT_EQ(lines(3, 3), (std::vector<std::string>{data[0] + " 106.8"}));
}

}  // namespace
