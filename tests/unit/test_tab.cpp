// TAB, the module of tables of counts, started for real through activation
// (TAB in the directory .\TAB\ of the system directory): the order of the
// values and their shares, the specmax "other" row and the results marks,
// cross tables and their cut, the block below the command, and the bad
// ranges that leave the field as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

using dmtest::field_bytes;
using dmtest::notice;

namespace {

class Tab : public testing::Test {
protected:
    explicit Tab(dmtest::Shape shape = {61, 60, 6, 10, 60}) : ed(shape) {}
    dmtest::HeadlessEditor ed;

    void SetUp() override {
        dmtest::link_module(ed, "TAB/TAB");
        dm::shm->specmax = 100;
        dm::shm->speclist = 2000;
        dm::shm->results = 70;
    }
    // Writes the command on line n and activates it.
    int run(std::uint16_t n, const std::string& command) {
        ed.set_line(n, "*" + command);
        const std::uint16_t er3 = dm::shm->er3;
        dm::shm->first_line = n > er3 ? static_cast<std::uint16_t>(n - er3 + 1) : 1;
        dm::shm->cur_row = static_cast<std::uint16_t>(n - dm::shm->first_line + 1);
        dm::shm->module_info[0] = 0;
        dmtest::ModuleIo io;
        return dm::activate();
    }
    // Lines from..from+k-1 as "text" of their text columns, blanks at the end cut.
    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n).substr(1)); }
    std::vector<std::string> lines(std::uint16_t from, std::uint16_t to) const {
        std::vector<std::string> v;
        for (std::uint16_t j = from; j <= to; ++j) v.push_back(text(j));
        return v;
    }
    // Data lines from line `first` on; each value stands in columns 3-8.
    void data(std::uint16_t first, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string v = values[i];
            v.resize(6, ' ');
            ed.set_line(static_cast<std::uint16_t>(first + i), "*" + std::to_string(i % 10) + " " + v + " end");
        }
    }
    std::string message_row() const { return dmtest::message(ed); }
};

// Counts, the order (more often first, equal counts by value: numbers by
// size before texts), blank values, shares, the results marks; the table
// goes right below the command, a blank line after it, and the lines below
// move down.
TEST_F(Tab, CountsValuesInOrderBelowTheCommand) {
    data(3, {"b", "10", "a", "9", "", "b", "a", "10", "b", "9"});
    ed.set_line(13, "*after the data");
    ASSERT_EQ(run(1, "TAB 3-8 3 12"), 1);
    const std::vector<std::string> want = {
        "TAB 3-8: 10 lines, 5 values",
        "value   count     % cum %",
        "b           3  30.0  30.0 *",
        "9           2  20.0  50.0 *",
        "10          2  20.0  70.0 *",
        "a           2  20.0  90.0",
        "(blank)     1  10.0 100.0",
        "total      10 100.0",
        "* 3 values hold 70.0% of the lines (results=70)",
        "",
    };
    EXPECT_EQ(lines(2, 11), want);
    EXPECT_EQ(text(13), "0 b      end");  // the data moved down whole
    EXPECT_EQ(text(23), "after the data");
    EXPECT_EQ(notice(), "TAB 3-8: 5 values in 10 lines");

    // A single column; results 0 marks nothing.
    dm::shm->results = 0;
    ASSERT_EQ(run(30, "TAB 1 13 22"), 1);
    EXPECT_EQ(lines(31, 33), (std::vector<std::string>{"TAB 1: 10 lines, 10 values", "value count     % cum %",
                                                        "0         1  10.0  10.0"}));
    EXPECT_EQ(text(43), "total    10 100.0");
    EXPECT_EQ(text(44), "");  // no marks: no footnote, the blank line follows the total
}

// Equal counts go by value: numbers by size (however they are written,
// thousands set apart or a decimal comma), the same number written two ways
// byte by byte, numbers before texts, the blank value first of the texts.
TEST_F(Tab, EqualCountsInTheOrderOfTheValues) {
    data(3, {"b", "10", "1.5", "-2", "a", "1 000", "", "1,5", "+3", "9", "003", "-0,25", "B", "12a"});
    ASSERT_EQ(run(1, "TAB 3-8 3 16"), 1);
    std::vector<std::string> order;
    for (std::uint16_t j = 4; j <= 17; ++j) order.push_back(text(j).substr(0, 7));
    EXPECT_EQ(order, (std::vector<std::string>{"-2     ", "-0,25  ", "1,5    ", "1.5    ", "+3     ", "003    ",
                                                "9      ", "10     ", "1 000  ", "(blank)", "12a    ", "B      ",
                                                "a      ", "b      "}));
}

// Shares are rounded to tenths that add up to 100.0; the cumulative column
// ends at 100.0 and the results marks stop at the row that reaches them.
TEST_F(Tab, SharesAddUpAndMarksReachResults) {
    struct Case {
        std::vector<std::string> values;
        unsigned results;
        std::vector<std::string> shares;  // the % column
        int marked;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, 70, {"33.4", "33.3", "33.3"}, 3},
        {{"a", "a", "b", "c", "d", "e", "f"}, 50, {"28.5", "14.3", "14.3", "14.3", "14.3", "14.3"}, 3},
        {{"x", "x", "x", "y"}, 75, {"75.0", "25.0"}, 1},
        {{"x", "x", "x", "y"}, 100, {"75.0", "25.0"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j) ed.set_line(j, "*");
        dm::shm->results = static_cast<std::int16_t>(c.results);
        data(20, c.values);
        ASSERT_EQ(run(1, "TAB 3-8 20 " + std::to_string(19 + c.values.size())), 1);
        int tenths = 0, marked = 0;
        std::string last_cum;
        for (std::size_t i = 0; i < c.shares.size(); ++i) {
            std::istringstream row(text(static_cast<std::uint16_t>(4 + i)));
            std::string value, count, share, cum, mark;
            row >> value >> count >> share >> cum >> mark;
            EXPECT_EQ(share, c.shares[i]) << text(static_cast<std::uint16_t>(4 + i));
            tenths += static_cast<int>(std::lround(std::stod(share) * 10));
            marked += mark == "*";
            last_cum = cum;
        }
        EXPECT_EQ(tenths, 1000);
        EXPECT_EQ(last_cum, "100.0");
        EXPECT_EQ(marked, c.marked);
    }
}

// cum % is the share of the lines down to the row, from their counts: the
// running sum of the rounded shares drifts (66.6, 79.9 here) and would mark
// a fourth row for results=80, which the first three reach exactly.
TEST_F(Tab, CumulativeShareAndMarksFromTheCounts) {
    data(3, {"a", "b", "a", "c", "a", "a", "d", "a", "b", "e", "a", "c", "a", "f", "a"});
    dm::shm->results = 80;
    ASSERT_EQ(run(1, "TAB 3-8 3 17"), 1);
    EXPECT_EQ(lines(2, 12), (std::vector<std::string>{"TAB 3-8: 15 lines, 6 values",
                                                       "value count     % cum %",
                                                       "a         8  53.3  53.3 *",
                                                       "b         2  13.3  66.7 *",
                                                       "c         2  13.3  80.0 *",
                                                       "d         1   6.7  86.7",
                                                       "e         1   6.7  93.3",
                                                       "f         1   6.7 100.0",
                                                       "total    15 100.0",
                                                       "* 3 values hold 80.0% of the lines (results=80)",
                                                       ""}));
}

// specmax values are listed, the rest is one row; speclist bounds the lines
// read and both say so.
TEST_F(Tab, SpecmaxOtherRowAndSpeclist) {
    data(3, {"a", "a", "a", "b", "b", "c", "d", "e"});
    dm::shm->specmax = 2;
    ASSERT_EQ(run(1, "TAB 3-8 3 10"), 1);
    EXPECT_EQ(lines(2, 7), (std::vector<std::string>{"TAB 3-8: 8 lines, 5 values", "value      count     % cum %",
                                                      "a              3  37.5  37.5 *", "b              2  25.0  62.5 *",
                                                      "(3 others)     3  37.5 100.0", "total          8 100.0"}));
    EXPECT_NE(notice().find("3 of them in one row (specmax=2)"), std::string::npos) << notice();

    for (std::uint16_t j = 2; j <= 10; ++j) ed.set_line(j, "*");
    data(3, {"a", "a", "a", "b", "b", "c", "d", "e"});
    dm::shm->specmax = 100;
    dm::shm->speclist = 4;
    ASSERT_EQ(run(1, "TAB 3-8 3 10"), 1);
    EXPECT_EQ(text(2), "TAB 3-8: first 4 of 8 lines (speclist=4), 2 values");
    EXPECT_EQ(text(6), "total     4 100.0");
}

// With a second range: rows by count, columns by value, totals; a table too
// wide for the line keeps the row totals and says how many columns it left
// out.
TEST_F(Tab, CrossTable) {
    for (int i = 0; i < 6; ++i) {
        const char* row = i < 4 ? "north" : "south";
        const std::string col = i % 3 == 0 ? "10" : i % 3 == 1 ? "9" : "x";
        ed.set_line(static_cast<std::uint16_t>(3 + i), std::string("*") + row + " " + col);
    }
    ASSERT_EQ(run(1, "TAB 1-5 7-8 3 8"), 1);
    EXPECT_EQ(lines(2, 7), (std::vector<std::string>{"TAB 1-5 x 7-8: 6 lines, 2 x 3 values",
                                                      "      9 10 x total",
                                                      "north 1  2 1     4",
                                                      "south 1  0 1     2",
                                                      "total 2  2 2     6",
                                                      ""}));
    EXPECT_EQ(notice(), "TAB 1-5 x 7-8: 2 x 3 values in 6 lines");
}

class NarrowTab : public Tab {
protected:
    NarrowTab() : Tab({25, 40, 6, 10, 24}) {}
};

// Two columns fit: the two most frequent (dddd 3 times, then cccc before
// eeee, both twice), in the order of their values.
TEST_F(NarrowTab, CrossTableCutToTheLineKeepsTheMostFrequent) {
    const char* cols[] = {"eeee", "dddd", "aaaa", "cccc", "dddd", "bbbb", "eeee", "cccc", "dddd"};
    for (int i = 0; i < 9; ++i) ed.set_line(static_cast<std::uint16_t>(3 + i), std::string("*r ") + cols[i]);
    ASSERT_EQ(run(1, "TAB 1 3-6 3 11"), 1);
    EXPECT_EQ(text(3), "      cccc dddd total");
    EXPECT_EQ(text(4), "r        2    3     9");
    EXPECT_EQ(text(5), "total    2    3     9");
    EXPECT_EQ(text(6), "(3 of 5 columns cut)");
    EXPECT_EQ(notice().substr(0, 32), "TAB 1 x 3-6: only 2 of 5 columns");
}

// The shipped data set D/MEASURE.TXT (360 lines) on a field of 100 columns.
class MeasureTab : public Tab {
protected:
    MeasureTab() : Tab({101, 500, 6, 10, 60}) {}
    void SetUp() override {
        Tab::SetUp();
        std::ifstream in(DALMO_SYSTEM_DIR "/D/MEASURE.TXT");
        for (std::string l; std::getline(in, l);) measure.push_back(l);
        ASSERT_EQ(measure.size(), 360u);
        load();
    }
    // The field blank, the data on lines 2 to 361.
    void load() {
        for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j)
            ed.set_line(j, j >= 2 && j <= 361 ? "*" + measure[j - 2] : "*");
    }
    // The row of the table below line 1 that begins with the value.
    std::string row_of(const std::string& value) const {
        for (std::uint16_t j = 2; j < 140; ++j) {
            const std::string t = text(j);
            if (t.compare(0, value.size() + 1, value + " ") == 0) return t;
        }
        return "(no row " + value + ")";
    }
    std::vector<std::string> measure;
};

// The temperatures down to 18.1 hold 117 of the 360 lines, 32.5%; the 24
// most frequent humidities hold 252, 70.0%, so they are the result rows.
TEST_F(MeasureTab, CumulativeSharesOfTheDataSet) {
    ASSERT_EQ(run(1, "TAB 32-36 2 361"), 1);
    EXPECT_EQ(row_of("18.1"), "18.1             3   0.8  32.5 *");
    load();
    ASSERT_EQ(run(1, "TAB 38-40 2 361"), 1);
    EXPECT_EQ(row_of("87"), "87        7   1.9  70.0 *");
    EXPECT_EQ(row_of("89"), "89        7   1.9  71.9");
    EXPECT_EQ(row_of("*"), "* 24 values hold 70.0% of the lines (results=70)");
}

// Stations by humidity: 49 humidities do not fit 100 columns; those shown
// are the most frequent, in the order of their values.
TEST_F(MeasureTab, WideCrossTableKeepsTheMostFrequentColumns) {
    std::map<int, int> count;
    for (const std::string& l : measure) ++count[std::stoi(l.substr(37, 3))];
    ASSERT_EQ(count.size(), 49u);
    ASSERT_EQ(run(1, "TAB 23-30 38-40 2 361"), 1);
    std::istringstream head(text(3));
    std::vector<int> shown;
    for (std::string w; head >> w && w != "total";) shown.push_back(std::stoi(w));
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << text(3);
    int least_shown = 360, most_cut = 0;
    for (const auto& [value, n] : count) {
        if (std::find(shown.begin(), shown.end(), value) != shown.end())
            least_shown = std::min(least_shown, n);
        else
            most_cut = std::max(most_cut, n);
    }
    EXPECT_GE(least_shown, most_cut) << text(3);
    for (int frequent : {83, 100, 90, 91, 84}) 
        EXPECT_NE(std::find(shown.begin(), shown.end(), frequent), shown.end()) << frequent;
    EXPECT_EQ(text(11), "(" + std::to_string(49 - shown.size()) + " of 49 columns cut)");
}

// Without lines named: the block below the command, the table after it and
// a blank line; a second run reads the same data and puts its table first.
TEST_F(Tab, DefaultBlockStaysUnderItsCommand) {
    data(2, {"p", "q", "p"});
    ed.set_line(6, "*other text");
    ASSERT_EQ(run(1, "TAB 3-8"), 1);
    EXPECT_EQ(lines(2, 11), (std::vector<std::string>{"0 p      end", "1 q      end", "2 p      end", "",
                                                       "TAB 3-8: 3 lines, 2 values", "value count     % cum %",
                                                       "p         2  66.7  66.7 *", "q         1  33.3 100.0 *",
                                                       "total     3 100.0", "* 2 values hold 100.0% of the lines (results=70)"}));
    EXPECT_EQ(text(12), "");
    EXPECT_EQ(text(13), "other text");
    ASSERT_EQ(run(1, "TAB 3-8"), 1);
    EXPECT_EQ(text(6), "TAB 3-8: 3 lines, 2 values");
    EXPECT_EQ(text(12), "");
    EXPECT_EQ(text(13), "TAB 3-8: 3 lines, 2 values");
}

// A table that goes in below the window is not left unseen: the window
// moves as GOTO would to its first line, the cursor onto it. One that the
// window shows leaves the window alone.
TEST_F(Tab, ATableBelowTheWindowIsBroughtIntoIt) {
    data(2, {"p", "q", "p"});
    ASSERT_EQ(run(1, "TAB 3-8"), 1);
    EXPECT_EQ(dm::shm->first_line, 1);
    EXPECT_EQ(dm::shm->cur_row, 1);
    data(2, std::vector<std::string>(19, "p"));
    ASSERT_EQ(run(1, "TAB 3-8 2 20"), 1);  // below the command: in the window
    EXPECT_EQ(dm::shm->first_line, 1);
    for (std::uint16_t j = 2; j <= 29; ++j) ed.set_line(j, "*");
    data(2, std::vector<std::string>(19, "p"));
    ASSERT_EQ(run(1, "TAB 3-8"), 1);  // after the block: line 22 on
    EXPECT_EQ(text(22), "TAB 3-8: 19 lines, 1 value");
    EXPECT_EQ(dm::shm->first_line, 22);
    EXPECT_EQ(dm::shm->cur_row, 1);
    // Near the end of the field the window is the last full one.
    for (std::uint16_t j = 2; j <= 60; ++j) ed.set_line(j, "*");
    data(40, std::vector<std::string>(12, "p"));
    ASSERT_EQ(run(39, "TAB 3-8"), 1);  // the table from line 53 on
    EXPECT_EQ(text(53), "TAB 3-8: 12 lines, 1 value");
    EXPECT_EQ(dm::shm->first_line, 51);
    EXPECT_EQ(dm::shm->cur_row, 3);
}

// Bad words, ranges and a full field: the system's message, the result -1,
// the field as it was.
TEST_F(Tab, BadInputChangesNothing) {
    data(3, {"a", "b"});
    struct Case {
        std::string command, message;
    };
    const std::vector<Case> cases = {
        {"TAB", "Use: TAB cols [cols2] [from [to]]"},
        {"TAB x-y 3 4", "Columns 'x-y'?"},
        {"TAB 3-", "Columns '3-'?"},
        {"TAB 0-4 3 4", "Columns 0-4: the text columns begin at 1!"},
        {"TAB 8-3 3 4", "Columns 8-3 are reversed: write 3-8!"},
        {"TAB 50-61 3 4", "Columns 50-61 run past the end of the line (column 60)!"},
        {"TAB 3-8 1-70 3 4", "Columns 1-70 run past the end of the line (column 60)!"},
        {"TAB 3-8 Q", "Line 'Q' not found!"},
        {"TAB 3-8 4 3", "Line '3' not found!"},
        {"TAB 3-8 3 99", "Line '99' not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ed.set_line(1, "*" + c.command);
        const std::string before = field_bytes();
        EXPECT_EQ(run(1, c.command), -1);
        EXPECT_EQ(field_bytes(), before);
        EXPECT_NE(message_row().find(c.message), std::string::npos) << message_row();
    }
    // Nothing below the command to read.
    ed.set_line(30, "*TAB 3-8");
    const std::string before = field_bytes();
    EXPECT_EQ(run(30, "TAB 3-8"), -1);
    EXPECT_EQ(field_bytes(), before);
    EXPECT_NE(message_row().find("No lines to count"), std::string::npos) << message_row();
}

TEST_F(Tab, NotRoomLeavesTheFieldAlone) {
    for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j) ed.set_line(j, "*v" + std::to_string(j % 3));
    const std::string before = field_bytes();
    EXPECT_EQ(run(1, "TAB 1-2 2 10"), -1);
    ed.set_line(1, "*v1");
    EXPECT_EQ(field_bytes(), before);
    EXPECT_NE(message_row().find("Not room for 8 lines! (Use REDIM, please!)"), std::string::npos) << message_row();
}

}  // namespace
