// The plotting modules: their library (modules/plot: round steps and
// scales, bins, tick labels, the scale_check rule, the numbers read from a
// piece of a line), then P (PLOT, HISTO: plots in the field) and GP (GPLOT,
// GHISTO, HISTOG: SVG files) run for real on the headless editor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "modules/plot/plot_input.h"
#include "modules/plot/plot_scale.h"
#include "platform/dosfs.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

namespace fs = std::filesystem;
using dmtest::field_bytes;
using dmtest::notice;

namespace {

// The step is the smallest 1, 2 or 5 times a power of ten that covers the span in at most `most`
// steps. With 5 steps allowed, 11 needs at least 2.2 a step and gets 5, while 10 needs exactly 2
// and keeps it. A span of zero or less has no such answer and gives 1, so a caller never divides
// by a zero step.
TEST(PlotScale, NiceStepIsOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double span;
        int most;
        double step;
    } cases[] = {{10, 5, 2}, {9, 5, 2}, {11, 5, 5}, {32.3, 5, 10}, {0.7, 5, 0.2}, {1, 10, 0.1},
                 {1000, 4, 500}, {3, 6, 0.5}, {0, 5, 1}, {-4, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_DOUBLE_EQ(plot::nice_step(c.span, c.most), c.step);
    }
}

// Ends are moved outward to multiples of the step: -8.2 to 24.1 spans 32.3, takes steps of 10 and
// becomes -10 to 30. The zero flag stretches the range to 0 before the step is chosen, which is
// why 21 to 30 goes from steps of 2 to steps of 10.
TEST(PlotScale, ScalesHoldTheDataOnRoundEnds) {
    struct Case {
        double min, max;
        bool zero;
        double lo, hi, step;
    } cases[] = {
        {-8.2, 24.1, false, -10, 30, 10},
        {21, 30, false, 20, 30, 2},
        {21, 30, true, 0, 30, 10},
        {-30, -21, true, -30, 0, 10},
        {0.31, 0.38, false, 0.3, 0.38, 0.02},
        // Equal values: one unit of their magnitude on either side.
        {5, 5, false, 4, 6, 0.5},
        {0, 0, false, -1, 1, 0.5},
        {-250, -250, false, -350, -150, 50},
        {93, 93, false, 83, 103, 5},
    };
    // Equal values keep their ends as they come out, not rounded to the step: 93 gives 83 to 103
    // with a step of 5, so the ticks run 83, 88, 93, 98, 103 and the value sits in the middle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        const plot::Scale s = plot::nice_scale(c.min, c.max, 5, c.zero);
        EXPECT_NEAR(s.lo, c.lo, 1e-12);
        EXPECT_NEAR(s.hi, c.hi, 1e-12);
        EXPECT_NEAR(s.step, c.step, 1e-12);
        const std::vector<double> t = s.ticks();
        // An empty tick list would make front() and back() undefined, so this check has to stop
        // the test. The ticks must include both ends, or an axis would begin or stop without a
        // label.
        ASSERT_FALSE(t.empty());
        EXPECT_NEAR(t.front(), s.lo, 1e-12);
        EXPECT_NEAR(t.back(), s.hi, 1e-12);
    }
}

TEST(PlotScale, TickLabelsHaveTheDecimalsOfTheStep) {
    EXPECT_EQ(plot::decimals_for(10), 0);
    EXPECT_EQ(plot::decimals_for(0.5), 1);
    EXPECT_EQ(plot::decimals_for(0.25), 2);
    EXPECT_EQ(plot::decimals_for(2.5), 1);
    // A third has no finite decimal form, so the search for enough decimals has to give up
    // somewhere; three is where this result settles.
    EXPECT_EQ(plot::decimals_for(1.0 / 3), 3);  // not exact: a few digits
    // The ticks are computed in binary floating point and may lie a hair off the tenths. Printing
    // them with the single decimal that the step of 0.1 needs hides this, and "0.6" does not turn
    // into a long fraction.
    const plot::Scale s = plot::nice_scale(0.3, 0.7, 4, false);
    std::vector<std::string> labels;
    for (double t : s.ticks()) labels.push_back(plot::format_number(t, s.decimals()));
    EXPECT_EQ(labels, (std::vector<std::string>{"0.3", "0.4", "0.5", "0.6", "0.7"}));
    // A negative number that rounds to zero loses its sign, so an axis through zero is not
    // labelled "-0.0". A number that keeps a nonzero digit, as -2.5 does, keeps its minus.
    EXPECT_EQ(plot::format_number(-0.00001, 1), "0.0");
    EXPECT_EQ(plot::format_number(-2.5, 1), "-2.5");
    // Very large numbers change to the exponent form even when no decimals are asked for, which
    // keeps labels short.
    EXPECT_EQ(plot::format_number(3e15, 0), "3e+15");
}

// An asked count of 0 leaves the number of bins to make_bins. For 1 to 10 it takes round edges 0,
// 2, 4, 6, 8, 10: the first bin holds only 1, the next three hold two values each, and the last
// holds 8, 9 and 10.
TEST(PlotBins, RoundBinsCountEveryValueOnce) {
    std::vector<double> v;
    for (int i = 1; i <= 10; ++i) v.push_back(i);
    const plot::Bins b = plot::make_bins(v, 0, false);
    EXPECT_DOUBLE_EQ(b.lo, 0);
    EXPECT_DOUBLE_EQ(b.width, 2);
    // A value on an edge belongs to the bin above it; the last bin holds
    // its upper edge.
    EXPECT_EQ(b.counts, (std::vector<std::size_t>{1, 2, 2, 2, 3}));
    EXPECT_EQ(b.decimals(), 0);

    // Floating point edges: 0.3 / 0.1 is a hair below 3, yet 0.3 is in the
    // bin from 0.3 on; no value is lost or counted twice.
    std::vector<double> tenths;
    for (int i = 0; i <= 30; ++i) tenths.push_back(i / 10.0);
    const plot::Bins t = plot::make_bins(tenths, 30, false);
    std::vector<std::size_t> ones(30, 1);
    // 31 values from 0.0 to 3.0 go into 30 bins of 0.1. Each bin gets the value on its lower edge,
    // and the last one also takes 3.0, its upper edge.
    ones.back() = 2;
    EXPECT_EQ(t.counts, ones);
    const plot::Bins r = plot::make_bins(tenths, 0, false);
    // With automatic bins the edges are not spelled out here; the sum alone shows that no value
    // fell outside the bins or into two of them.
    EXPECT_EQ(std::accumulate(r.counts.begin(), r.counts.end(), std::size_t{0}), tenths.size());
}

// When a count is asked for, the bins divide the data's own range and the edges need not be round:
// 1 to 10 in 2 bins gives a width of 4.5 and edges 1, 5.5 and 10, which need one decimal. With the
// zero flag the range starts at 0, so 5 bins are 2 wide.
TEST(PlotBins, AskedBinsAreExactlyThatMany) {
    const std::vector<double> v{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const plot::Bins b = plot::make_bins(v, 2, false);
    EXPECT_DOUBLE_EQ(b.lo, 1);
    EXPECT_DOUBLE_EQ(b.width, 4.5);
    EXPECT_EQ(b.counts, (std::vector<std::size_t>{5, 5}));
    EXPECT_EQ(b.decimals(), 1);
    const plot::Bins z = plot::make_bins(v, 5, true);
    EXPECT_DOUBLE_EQ(z.lo, 0);
    EXPECT_EQ(z.counts, (std::vector<std::size_t>{1, 2, 2, 2, 3}));
    EXPECT_EQ(plot::make_bins(v, plot::kMostBins, false).counts.size(), std::size_t(plot::kMostBins));
}

// Data without any spread cannot be divided, so one bin is made whatever count was asked; 12 still
// gives one. The expected widths fit a tenth of the magnitude rounded up to 1, 2 or 5 times a
// power of ten: 21.5 gives 2.15 and so 5, with the bin starting at 20. Negative values round
// downward: -3.2 with width 0.5 starts at -3.5.
TEST(PlotBins, EqualValuesAndOneValueMakeOneBinAroundThem) {
    struct Case {
        std::vector<double> v;
        int asked;
        double lo, width;
    } cases[] = {
        {{7, 7, 7}, 0, 7, 1},
        {{7, 7, 7}, 12, 7, 1},
        {{21.5}, 0, 20, 5},
        {{0, 0}, 0, 0, 1},
        {{-3}, 0, -3, 0.5},
        {{-3.2}, 0, -3.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v[0]);
        const plot::Bins b = plot::make_bins(c.v, c.asked, false);
        ASSERT_EQ(b.counts.size(), 1u);
        EXPECT_EQ(b.counts[0], c.v.size());
        EXPECT_DOUBLE_EQ(b.lo, c.lo);
        EXPECT_DOUBLE_EQ(b.width, c.width);
        // Whatever the rounding does, the bin must still enclose its value, on both sides.
        EXPECT_LE(b.lo, c.v[0]);
        EXPECT_GE(b.hi(), c.v[0]);
    }
    // No values give no bins at all, so callers have to deal with an empty count list before they
    // look at a first or last bin.
    EXPECT_TRUE(plot::make_bins({}, 0, false).counts.empty());
}

// Settings of 0 and below let the axis fit the data, 1 marks an axis that leaves out zero and 2
// refuses it. A range that merely touches zero, such as 0 to 30, counts as reaching it and is
// neither marked nor refused.
TEST(PlotRule, ScaleCheckFitsMarksOrRefuses) {
    EXPECT_EQ(plot::zero_rule(0), plot::ZeroRule::Fit);
    EXPECT_EQ(plot::zero_rule(-3), plot::ZeroRule::Fit);
    EXPECT_EQ(plot::zero_rule(1), plot::ZeroRule::Mark);
    EXPECT_EQ(plot::zero_rule(2), plot::ZeroRule::Refuse);
    EXPECT_TRUE(plot::away_from_zero(20, 30));
    EXPECT_TRUE(plot::away_from_zero(-30, -20));
    EXPECT_FALSE(plot::away_from_zero(0, 30));
    EXPECT_FALSE(plot::away_from_zero(-30, 0));
    EXPECT_FALSE(plot::away_from_zero(-1, 1));
}

// One blank inside a number can only be a thousands separator, so a group of three digits must
// follow it: "-1 234,5" is -1234.5, but "1 2" is refused. Two or more blanks part one number from
// the next. Point and comma both serve as the decimal sign.
TEST(PlotInput, NumbersAsPeopleWriteThemTwoBlanksApart) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<double> numbers;
    } cases[] = {
        {"  12.5 ", true, {12.5}},
        {"12,5", true, {12.5}},
        {"-1 234,5", true, {-1234.5}},
        {"1  2   -3", true, {1, 2, -3}},
        {"        ", true, {}},
        {"", true, {}},
        {"12a", false, {}},
        {"1 2", false, {}},  // a thousands group of one digit
        {"3  x", false, {}},
        {"-", false, {}},
        {std::string(400, '9'), false, {}},  // too large to compute with
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<double> out;
        // Blank text succeeds with an empty list, so success alone does not mean that a number was
        // found. After a failure the contents of the list are not checked, and a caller should not
        // rely on them.
        EXPECT_EQ(plot::numbers_in(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.numbers);
        }
    }
}

// Columns count from 1 and both ends belong to the range; a single number stands for a range of
// one column. A malformed word and a range past the line's end give different messages, and the
// second names one column or a range to match what was written.
TEST(PlotInput, ColumnsAreARangeWithinTheLine) {
    std::string error;
    const auto c = plot::parse_columns("32-36", 100, error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->first, 32);
    EXPECT_EQ(c->last, 36);
    const auto one = plot::parse_columns("7", 100, error);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->first, 7);
    EXPECT_EQ(one->last, 7);
    struct Bad {
        const char* word;
        const char* error;
    } bad[] = {
        {"36-32", "Columns are written as 10-14, not '36-32'!"},
        {"0-3", "Columns are written as 10-14, not '0-3'!"},
        {"a-b", "Columns are written as 10-14, not 'a-b'!"},
        {"5-", "Columns are written as 10-14, not '5-'!"},
        {"95-105", "Columns 95-105 past the line's end (column 100)!"},
        {"101", "Column 101 past the line's end (column 100)!"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.word);
        EXPECT_FALSE(plot::parse_columns(b.word, 100, error));
        EXPECT_EQ(error, b.error);
    }
}

// The slash counts only when it stands as a word of its own, with blanks or commas around it, so
// "a/b" is no remark. On a line with the \xFE character, the text before it is passed over,
// including a slash there: the last case gives "title", not "not this".
TEST(PlotInput, TheRemarkAfterALoneSlashIsTheTitle) {
    EXPECT_EQ(plot::remark("*GHISTO 32-36 / Temperatures, all stations  "), "Temperatures, all stations");
    EXPECT_EQ(plot::remark("*GHISTO 32-36 a/b"), "");
    EXPECT_EQ(plot::remark("*GHISTO 32-36 /"), "");
    EXPECT_EQ(plot::remark("*text / not this\xFEGHISTO 1-4,/,title"), "title");
}

// --- The modules on the headless editor --------------------------------

// Code page 437 characters of the plots.
const std::string kFull = "\xDB", kHalf = "\xDD", kBar = "\xB3", kTickLeft = "\xB4", kCorner = "\xC0",
                  kLine = "\xC4", kTickDown = "\xC2", kBreak = "\xF7";

// The plot characters are held as strings, so the std::string(count, char) constructor cannot
// repeat them. A count of zero or less gives an empty string.
std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Shared ground for the module tests. SetUp links both modules into the headless editor's system
// directory and points eout at an empty results directory; run() then activates a command line as
// a user would, and the other helpers read back the field, the message line and the files.
class PlotModules : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{101, 60, 10, 23, 72}};
    std::string results;

    void SetUp() override {
        for (const char* p : {"P/P", "G/GP"}) dmtest::link_module(ed, p);
        // The same directory is needed under two names: `results` is the host path for the checks
        // made here, while eout gets the DOS form that the modules read.
        results = ed.sysdir() + "/RESULTS";
        fs::create_directory(results);
        set_eout(std::string(dm::shm->esysd) + "RESULTS");
    }
    void set_eout(const std::string& dos) { dm::copy_text(dm::shm->eout, dos.c_str()); }

    // Writes the command on line n and presses Esc there.
    int run(std::uint16_t n, const std::string& command) {
        // run() writes the command into the field itself. A test that compares field_bytes()
        // before and after must therefore put the same command on the line before it takes the
        // first copy.
        ed.set_line(n, command);
        // Clearing the notice keeps one left by an earlier run from being taken for the result of
        // this one.
        dm::screen.notice_text = nullptr;
        ed.place(1, n, 1, 1);  // drawn as the editor leaves it, not an earlier message
        dmtest::ModuleIo io;
        return dm::activate();
    }
    // Lines from `first` on, one a text ("*" in front).
    void lines(std::uint16_t first, const std::vector<std::string>& texts) {
        // The "*" fills the control column, so the first character of a text lands in column 1. In
        // " 1   10" the 1 is in column 2 and the 10 in columns 6-7.
        for (std::size_t i = 0; i < texts.size(); ++i) ed.set_line(static_cast<std::uint16_t>(first + i), "*" + texts[i]);
    }
    // Drops the control column and trailing blanks. Leading blanks stay, so the comparisons also
    // check where a text begins.
    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n).substr(1)); }
    std::string message() const { return dmtest::message(ed); }
    // The values 1 .. 10 in columns 2-5 of lines 3-12, a blank line, then
    // a line of text.
    void one_to_ten() {
        for (int i = 1; i <= 10; ++i) lines(static_cast<std::uint16_t>(2 + i), {"  " + std::to_string(i)});
        lines(14, {"after"});
    }
    std::vector<std::string> results_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(results)) names.push_back(e.path().filename().string());
        // A directory iterator gives names in no fixed order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(PlotModules, HistoDrawsItsBarsAfterTheBlockAndABlankLine) {
    one_to_ten();
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(text(static_cast<std::uint16_t>(2 + i)), "  " + std::to_string(i));
    EXPECT_EQ(text(13), "");
    // 1..10 in round bins of 2 (the last one holds 10); the count axis runs
    // 0..3 over 51 columns, so a count of 1 is 17 blocks.
    const std::string axis(19, ' ');
    const std::vector<std::string> want = {
        "HISTO columns 2-5, lines 3-12",
        "10 numbers, least 1, largest 10, mean 5.5; 5 bins",
        " from    to  count",
        "    0     2      1 " + kBar + times(kFull, 17),
        "    2     4      2 " + kBar + times(kFull, 34),
        "    4     6      2 " + kBar + times(kFull, 34),
        "    6     8      2 " + kBar + times(kFull, 34),
        "    8    10      3 " + kBar + times(kFull, 51),
        axis + kCorner + times(kLine, 16) + kTickDown + times(kLine, 16) + kTickDown + times(kLine, 16) + kTickDown,
        axis + "0" + std::string(16, ' ') + "1" + std::string(16, ' ') + "2" + std::string(16, ' ') + "3",
    };
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(text(static_cast<std::uint16_t>(14 + i)), want[i]) << i;
    EXPECT_EQ(text(24), "");
    EXPECT_EQ(text(25), "after");
    // Run again: the same data, a second histogram above the first.
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    EXPECT_EQ(text(14), want[0]);
    EXPECT_EQ(text(25), want[0]);
    EXPECT_EQ(text(36), "after");
}

TEST_F(PlotModules, HistoWithNamedLinesAndBinsGoesBelowTheCommand) {
    one_to_ten();
    ASSERT_EQ(run(2, "*HISTO 2-5 3 12 2 / Ten numbers"), 1);
    EXPECT_EQ(text(3), "Ten numbers");
    EXPECT_EQ(text(5), " from    to  count");
    // The longest bar fills the 51 columns whatever its count is. Both bins hold 5 numbers, so
    // both bars are full.
    EXPECT_EQ(text(6), "  1.0   5.5      5 " + kBar + times(kFull, 51));
    EXPECT_EQ(text(7), "  5.5  10.0      5 " + kBar + times(kFull, 51));
    // The data moved down under the histogram, whole.
    EXPECT_EQ(text(10), "  1");
    EXPECT_EQ(text(19), "  10");
    EXPECT_EQ(text(21), "after");
}

// "7,0" is the same number as "7", so the summary says that all are 7 and the one bin runs from 7
// to 8. The single -3 gets a bin 0.5 wide, and its labels take a decimal from that width.
TEST_F(PlotModules, HistoOfEqualValuesOrOneValueIsOneBar) {
    lines(3, {" 7", " 7,0", " 7"});
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    EXPECT_EQ(text(8), "3 numbers, all 7; 1 bin");
    EXPECT_EQ(text(10), "    7     8      3 " + kBar + times(kFull, 51));
    ed.set_line(2, "*");
    // The first histogram and the old data have to go, or the second run would find them below its
    // command.
    for (std::uint16_t j = 3; j <= 30; ++j) ed.set_line(j, "*");
    lines(3, {" -3"});
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    EXPECT_EQ(text(6), "1 number, -3; 1 bin");
    EXPECT_EQ(text(8), " -3.0  -2.5      1 " + kBar + times(kFull, 51));
}

TEST_F(PlotModules, HistoSaysWhichLinesHeldNoNumber) {
    lines(3, {" 1", " x", " 2", "", " 3"});
    ed.set_line(6, "*         text elsewhere");
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    EXPECT_EQ(text(9), "HISTO columns 2-5, lines 3-7");
    // the block's lines 4 (no number) and 6 (blank in the columns)
    EXPECT_EQ(text(10), "3 numbers, least 1, largest 3, mean 2; 2 bins");
    bool found = false;
    // The remark on skipped lines is looked for in a range, so the test does not depend on how
    // many lines the bars and the axis take.
    for (std::uint16_t j = 11; j < 25; ++j) found |= text(j) == "2 lines without a number skipped (the first: line 4)";
    EXPECT_TRUE(found);
}

// The value axis here is the one the bins lie on, from 20 to 30; the counts start at 0 in any
// case. The same data runs under settings 0, 1 and 2 in turn, and then with ZERO on the line.
TEST_F(PlotModules, ScaleCheckMarksOrRefusesAValueAxisAwayFromZero) {
    for (int i = 21; i <= 30; ++i) lines(static_cast<std::uint16_t>(i - 18), {" " + std::to_string(i)});
    const std::string data = field_bytes();
    dm::shm->scale_check = 0;
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    EXPECT_EQ(text(16), " from    to  count");
    EXPECT_EQ(text(17).substr(0, 6), "   20 ");
    for (std::uint16_t j = 14; j < 30; ++j) EXPECT_EQ(text(j).find(kBreak), std::string::npos) << j;

    // The earlier output is wiped first. A new run goes in above it, and its lines would otherwise
    // still stand in the range being checked.
    for (std::uint16_t j = 14; j <= 40; ++j) ed.set_line(j, "*");
    dm::shm->scale_check = 1;
    ASSERT_EQ(run(2, "*HISTO 2-5"), 1);
    // The mark appears twice: at the head of the bar column and in front of the note below the
    // count labels, which gives the value where the axis starts.
    EXPECT_EQ(text(16), " from    to  count " + kBreak);
    EXPECT_EQ(text(24), kBreak + " value axis starts at 20, not at 0 (scale_check=1)");

    for (std::uint16_t j = 14; j <= 40; ++j) ed.set_line(j, "*");
    dm::shm->scale_check = 2;
    ed.set_line(2, "*HISTO 2-5");
    const std::string before = field_bytes();
    EXPECT_EQ(run(2, "*HISTO 2-5"), -1);
    EXPECT_EQ(message(), "The value axis starts at 20, not at 0! (Write ZERO on the line.)  Press any key!");
    EXPECT_EQ(field_bytes(), before);

    // ZERO: bins from 0, so the axis reaches zero and nothing is refused.
    ASSERT_EQ(run(2, "*HISTO 2-5 ZERO"), 1);
    // From 0 to 30 the bins are 10 wide. The first two are empty and the third holds all ten
    // numbers, 30 included, as it is the last bin's upper edge.
    EXPECT_EQ(text(17).substr(0, 16), "    0    10     ");
    EXPECT_EQ(text(19).substr(0, 19), "   20    30     10 ");
}

// Each case must end with -1, its own message and a field that is the same byte for byte. Note the
// bin count of 0: make_bins takes it as "choose for me", but on a command line it is refused, and
// leaving the word out is the way to have the bins chosen.
TEST_F(PlotModules, BadInputIsReportedAndChangesNothing) {
    struct Case {
        std::vector<std::string> data;  // from line 3
        std::string command;
        std::string message;
    } cases[] = {
        {{"abc", "def"}, "*HISTO 2-5", "No numbers in columns 2-5 of lines 3-4!"},
        {{" 1"}, "*HISTO 99-105", "Columns 99-105 past the line's end (column 100)!"},
        {{" 1"}, "*PLOT 2-5 101", "Column 101 past the line's end (column 100)!"},
        {{" 1"}, "*HISTO x", "Columns are written as 10-14, not 'x'!"},
        {{}, "*HISTO 2-5", "No data below the command line!"},
        {{" 1"}, "*HISTO 2-5 3 4 0", "Bins must be 1 to 200, not '0'!"},
        {{" 1"}, "*HISTO 2-5 3 4 201", "Bins must be 1 to 200, not '201'!"},
        {{" 1"}, "*HISTO 2-5 3 99999", "Line '99999' not found!"},
        {{" 1"}, "*HISTO", "Use: HISTO cols [from [to [bins]]] [ZERO]"},
        {{" 1"}, "*HISTO 2-5 1 2 3 4", "Use: HISTO cols [from [to [bins]]] [ZERO]"},
        {{" 1 2"}, "*PLOT 2-3", "Use: PLOT xcols ycols [from [to]] [ZERO]"},
        {{" 1 x"}, "*PLOT 2 4", "No pairs of numbers in column 2 and column 4 of line 3!"},
        {{" 1"}, "*GHISTO 2-5 TO", "Use: GHISTO cols [from [to [bins]]] [ZERO] [TO name]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        // Every line is cleared between cases, because data left from the case before would
        // lengthen the block and change the line numbers in the messages.
        for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j) ed.set_line(j, "*");
        lines(3, k.data);
        ed.set_line(2, k.command);
        const std::string before = field_bytes();
        EXPECT_EQ(run(2, k.command), -1);
        EXPECT_EQ(message(), k.message + "  Press any key!");
        EXPECT_EQ(field_bytes(), before);
    }
    // The GHISTO case failed as well, and a refused command must leave no file behind.
    EXPECT_TRUE(results_files().empty());
}

TEST_F(PlotModules, OutputThatWouldPushTextOffTheFieldIsRefused) {
    one_to_ten();
    lines(60, {"the last line"});
    ed.set_line(2, "*HISTO 2-5");
    const std::string before = field_bytes();
    EXPECT_EQ(run(2, "*HISTO 2-5"), -1);
    EXPECT_EQ(message(), "Not room for 11 lines! (Use REDIM, please!)  Press any key!");
    EXPECT_EQ(field_bytes(), before);
    ed.set_line(2, "*GHISTO 2-5");
    const std::string before_g = field_bytes();
    EXPECT_EQ(run(2, "*GHISTO 2-5"), -1);
    EXPECT_EQ(message(), "Not room for 2 lines! (Use REDIM, please!)  Press any key!");
    EXPECT_EQ(field_bytes(), before_g);
    EXPECT_TRUE(results_files().empty());
}

// A point's cell is its share of the axis, rounded: x = 2 on 1 to 5 is a quarter of 59, 14.75, so
// column 15; y = 20 on 50 down to 10 is three quarters of 19, 14.25, so row 14. Points that share
// a cell are counted there, as a digit up to 9 and as '#' from ten on.
TEST_F(PlotModules, PlotPutsEachPointInItsCellOnLabelledAxes) {
    // x in columns 2-3, y in 6-8: (1,10), (2,20) ten times, (3,30) three
    // times, (4,40), (5,50).
    std::vector<std::string> data = {" 1   10"};
    for (int i = 0; i < 10; ++i) data.push_back(" 2   20");
    for (int i = 0; i < 3; ++i) data.push_back(" 3   30");
    data.push_back(" 4   40");
    data.push_back(" 5   50");
    lines(3, data);
    ASSERT_EQ(run(2, "*PLOT 2-3 6-8"), 1);
    const std::uint16_t top = 3 + 16 + 1;  // after the data and a blank line
    EXPECT_EQ(text(top), "PLOT x columns 2-3, y columns 6-8, lines 3-18");
    EXPECT_EQ(text(top + 1), "16 points; '*' one point, 2-9 that many in one place, '#' ten or more");
    // y 10..50 over rows 19..0, x 1..5 over columns 0..59.
    std::vector<std::string> grid(20, "  " + kBar);
    grid[0] = "50" + kTickLeft + std::string(59, ' ') + "*";
    grid[5] = "40" + kTickLeft + std::string(44, ' ') + "*";
    grid[10] = "30" + kTickLeft + std::string(30, ' ') + "3";
    grid[14] = "20" + kTickLeft + std::string(15, ' ') + "#";
    grid[19] = "10" + kTickLeft + "*";
    for (int r = 0; r < 20; ++r) EXPECT_EQ(text(static_cast<std::uint16_t>(top + 2 + r)), grid[r]) << r;
    std::string axis = "  " + kCorner;
    // The ticks stand in the columns that the points 1 to 5 fall in, since ticks and points are
    // placed by the same rounding. That makes the gap between 3 and 4 one column narrower than the
    // others: 30 to 44.
    for (int c = 0; c < 60; ++c) axis += c == 0 || c == 15 || c == 30 || c == 44 || c == 59 ? kTickDown : kLine;
    EXPECT_EQ(text(top + 22), axis);
    EXPECT_EQ(text(top + 23), "   1" + std::string(14, ' ') + "2" + std::string(14, ' ') + "3" +
                                  std::string(13, ' ') + "4" + std::string(14, ' ') + "5");
    EXPECT_EQ(text(top + 24), "");
}

TEST_F(PlotModules, PlotOfOnePointPutsItInTheMiddle) {
    lines(3, {" 3   7"});
    ASSERT_EQ(run(2, "*PLOT 2-3 6-8"), 1);
    EXPECT_EQ(text(6), "1 point; '*' one point, 2-9 that many in one place, '#' ten or more");
    // y 6.0..8.0 in steps of 0.5, x 2..4: the point at row 10, column 30.
    EXPECT_EQ(text(7), "8.0" + kTickLeft);
    EXPECT_EQ(text(17), "7.0" + kTickLeft + std::string(30, ' ') + "*");
    EXPECT_EQ(text(26), "6.0" + kTickLeft);
    EXPECT_EQ(text(28).substr(0, 7), "   2.0 ");  // centred under its tick
}

TEST_F(PlotModules, PlotMarksAxesAwayFromZeroUnderScaleCheck) {
    lines(3, {" 11  21", " 15  29"});
    dm::shm->scale_check = 1;
    ASSERT_EQ(run(2, "*PLOT 2-3 6-8"), 1);
    // Each axis is judged by itself: x runs from 11 and y from 20, so both get a mark near their
    // lower end and a note of their own below the labels.
    EXPECT_EQ(text(6 + 2 + 18).substr(0, 3), "  " + kBreak);  // the y axis above its lowest tick
    EXPECT_EQ(text(6 + 22).substr(0, 5), "  " + kCorner + kTickDown + kBreak);
    EXPECT_EQ(text(6 + 24), kBreak + " x axis starts at 11, not at 0 (scale_check=1)");
    EXPECT_EQ(text(6 + 25), kBreak + " y axis starts at 20, not at 0 (scale_check=1)");
}

// --- GP ------------------------------------------------------------------

TEST_F(PlotModules, GhistoWritesANumberedSvgFileAndItsPathBelowTheBlock) {
    one_to_ten();
    // The remark holds characters that have a meaning in XML. The title in the file must show them
    // escaped, or the SVG would not be well formed.
    ASSERT_EQ(run(2, "*GHISTO 2-5 / Ten & <more>"), 1);
    ASSERT_EQ(results_files(), std::vector<std::string>{"PLOT0001.SVG"});
    // The field shows the host path with links resolved, so the expected text has to be made
    // canonical too; a temporary directory may be reached through a link.
    const std::string host = fs::canonical(results).string() + "/PLOT0001.SVG";
    EXPECT_EQ(text(13), "");
    EXPECT_EQ(text(14), host);
    EXPECT_EQ(text(15), "");
    EXPECT_EQ(text(16), "after");
    EXPECT_EQ(notice(), "PLOT0001.SVG written: 10 numbers");
    const std::string svg = read_file(host);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find(">Ten &amp; &lt;more&gt;</text>"), std::string::npos);
    EXPECT_EQ(count(svg, "<rect x="), 1 + 5u);  // the ground and one bar a bin
    EXPECT_NE(svg.find("<title>8 to 10: 3</title>"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos);  // nothing from elsewhere
    // The check for well-formed XML runs only where xmllint is installed; elsewhere the test goes
    // on without it.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + host + "'").c_str()), 0);
    }

    // The next one gets the number after the highest there.
    std::ofstream(results + "/plot0007.svg") << "x";
    ASSERT_EQ(run(2, "*HISTOG 2-5"), 1);
    EXPECT_TRUE(fs::exists(results + "/PLOT0008.SVG"));
    EXPECT_EQ(text(14), fs::canonical(results).string() + "/PLOT0008.SVG");
}

// The name after TO keeps its case and gets the extension .SVG. Two points lie on the same spot,
// but each has its own circle, so four are expected, where PLOT would show one cell with a 2.
TEST_F(PlotModules, GplotWritesOneDotAPointToTheNamedFile) {
    lines(3, {" 1   10", " 2   20", " 2   20", " 5   50"});
    ASSERT_EQ(run(2, "*GPLOT 2-3 6-8 TO scatter"), 1);
    ASSERT_EQ(results_files(), std::vector<std::string>{"scatter.SVG"});
    const std::string svg = read_file(results + "/scatter.SVG");
    EXPECT_EQ(count(svg, "<circle "), 4u);
    EXPECT_NE(svg.find(">GPLOT: x columns 2-3, y columns 6-8</text>"), std::string::npos);
    // Written again under the same name: replaced.
    ASSERT_EQ(run(2, "*GPLOT 2-3 6-8 3 4 to scatter"), 1);
    EXPECT_EQ(count(read_file(results + "/scatter.SVG"), "<circle "), 2u);
    EXPECT_EQ(results_files(), std::vector<std::string>{"scatter.SVG"});
}

TEST_F(PlotModules, GpDrawsEqualValuesAndOnePointSensibly) {
    lines(3, {" 7", " 7", " 7"});
    ASSERT_EQ(run(2, "*GHISTO 2-5 TO equal"), 1);
    // Two rectangles are the ground and the single bar; the empty bins beside it draw none but
    // still have their tick labels, 6 to 9.
    const std::string bars = read_file(results + "/equal.SVG");
    // One bar from 7 to 8, with the empty bins 6-7 and 8-9 either side.
    EXPECT_EQ(count(bars, "<rect x="), 2u);
    EXPECT_NE(bars.find("<title>7 to 8: 3</title>"), std::string::npos);
    for (const char* tick : {">6</text>", ">7</text>", ">8</text>", ">9</text>"}) EXPECT_NE(bars.find(tick), std::string::npos) << tick;
    for (std::uint16_t j = 1; j <= dm::shm->ed2; ++j) ed.set_line(j, "*");
    lines(3, {" 3   7"});
    ASSERT_EQ(run(2, "*GPLOT 2-3 6-8 TO one"), 1);
    // In the middle of the plot area (x 92..682, y 388..72).
    EXPECT_NE(read_file(results + "/one.SVG").find("<circle cx=\"387.0\" cy=\"230.0\""), std::string::npos);
}

// A results directory that is not there yet is made, for the user alone,
// when a file is first written into it.
TEST_F(PlotModules, GhistoMakesTheResultsDirectoryOnFirstUse) {
    one_to_ten();
    // fs::remove takes away a directory only when it is empty, as it is here before the first
    // plot.
    fs::remove(results);
    ASSERT_EQ(run(2, "*GHISTO 2-5"), 1);
    ASSERT_EQ(results_files(), std::vector<std::string>{"PLOT0001.SVG"});
    // Owner may read, write and enter; group and others get nothing. The mask leaves the special
    // bits out of the comparison.
    EXPECT_EQ(fs::status(results).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(notice(), "Made the results directory, for you only; PLOT0001.SVG written: 10 numbers");
    EXPECT_EQ(text(14), fs::canonical(results).string() + "/PLOT0001.SVG");
    // Made once: the next file is numbered on, with the plain notice.
    ASSERT_EQ(run(2, "*GHISTO 2-5"), 1);
    EXPECT_EQ(notice(), "PLOT0002.SVG written: 10 numbers");
}

// A results directory is made only when its parent exists, so NOWHERE\SUB is refused. Where the
// path names a plain file, the message adds the host path. The name after TO may not lead out of
// the directory, which is why "..\x" is turned down.
TEST_F(PlotModules, GpRefusesAMissingOrUnwritableResultsDirectory) {
    one_to_ten();
    std::ofstream(ed.sysdir() + "/AFILE") << "x";
    struct Case {
        std::string eout, command, message;
    } cases[] = {
        // Made only in a directory that is there, and not over a file.
        {std::string(dm::shm->esysd) + "NOWHERE\\SUB", "*GHISTO 2-5",
         "Results directory not found: " + std::string(dm::shm->esysd) + "NOWHERE\\SUB!"},
        {std::string(dm::shm->esysd) + "AFILE", "*GHISTO 2-5",
         "Results directory not found: " + std::string(dm::shm->esysd) + "AFILE (" +
             fs::canonical(ed.sysdir()).string() + "/AFILE)!"},
        {"", "*GHISTO 2-5", "No results directory! (Set eout in DALMO.APU.)"},
        {std::string(dm::shm->esysd) + "RESULTS", "*GHISTO 2-5 TO ..\\x", "After TO a plain file name, not '..\\x'!"},
        // A directory nobody may create files in, root included.
        {"C:\\proc", "*GHISTO 2-5 TO X", "File C:\\proc\\X.SVG cannot be written!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        set_eout(k.eout);
        ed.set_line(2, k.command);
        // Taken after eout and the command are set, so that a difference can only come from the
        // run itself.
        const std::string before = field_bytes();
        EXPECT_EQ(run(2, k.command), -1);
        EXPECT_EQ(message(), k.message + "  Press any key!");
        EXPECT_EQ(field_bytes(), before);
    }
    EXPECT_TRUE(results_files().empty());
}

}  // namespace
