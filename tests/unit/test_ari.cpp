// ARI, the "=" rule, started for real by activation on the headless editor:
// the expression left of the "=" is computed and written after it, errors
// write ERR and say why, the line keeps its colours and its room.
#include <gtest/gtest.h>

#include <string>

#include "editor/activate/activation.h"
#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/shadow_pool.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/module_io.h"

using dmtest::notice;

namespace {

class Ari : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{41, 20, 4, 10, 72}};

    void SetUp() override {
        dmtest::link_module(ed, "CARI");
        dm::shm->accuracy = 7;
    }
    // Writes the line as line 3 and presses Esc with the cursor just right
    // of the n-th "=" (1: the first).
    int exec(const std::string& text, int nth = 1) {
        ed.set_line(3, "*" + text);
        std::size_t at = 0;
        for (int k = 0; k < nth; ++k) at = text.find('=', k ? at + 1 : 0);
        ed.place(1, 3, 1, static_cast<std::uint16_t>(at + 2));
        dm::screen.notice_text = nullptr;
        dmtest::ModuleIo io;
        return dm::activate();
    }
    std::string text() const {
        const std::string s = ed.line(3).substr(1);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(Ari, WritesTheResultAfterTheEquals) {
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"1.5*(2+3)=", "1.5*(2+3)=7.5"},
        {"1.5 * ( 2 + 3 ) =", "1.5 * ( 2 + 3 ) =7.5"},
        {"2+3=99 rest", "2+3=5 rest"},              // the old word goes, the rest stays
        {"2+3=123456 rest", "2+3=5 rest"},          // shorter: the rest moves left
        {"1/3= x", "1/3=0.3333333 x"},              // longer: the rest moves right
        {"Price 12.5*4=", "Price 12.5*4=50"},       // words before the expression are text
        {"2^10-24=", "2^10-24=1000"},
        {"-2^2=", "-2^2=-4"},
        {"sqrt(2)=", "sqrt(2)=1.414214"},
        {"round(2.449, 1)+abs(-1)=", "round(2.449, 1)+abs(-1)=3.4"},
        {"exp(ln(5))=", "exp(ln(5))=5"},
        {"7%3=", "7%3=1"},
        {"1/3*3=", "1/3*3=1"},                     // guard digits inside
        {"0.1+0.2=", "0.1+0.2=0.3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.line), 2) << c.line << ": only the line changed";
        EXPECT_EQ(text(), c.want) << c.line;
        EXPECT_EQ(notice(), "") << c.line;
    }
}

// The value of a remainder is that of the exact quotient's integer part:
// 1 / (1/7) is 7, so nothing is left.
TEST_F(Ari, RemaindersTakeTheExactQuotient) {
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"1%(1/7)=", "1%(1/7)=0"},
        {"1000000%(1/7)=", "1000000%(1/7)=0"},
        {"10%(1/3)=", "10%(1/3)=0"},
        {"1%(2/7)=", "1%(2/7)=0.1428571"},   // 1 - 3 * 2/7 = 1/7
        {"-7.5%2=", "-7.5%2=-1.5"},          // the sign of the dividend
        {"10%sqrt(2)=", "10%sqrt(2)=0.1005051"},
        {"sqrt(2)^2%2=", "sqrt(2)^2%2=0"},   // a quotient of 1 within its rounding noise
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.line), 2) << c.line;
        EXPECT_EQ(text(), c.want) << c.line;
        EXPECT_EQ(notice(), "") << c.line;
    }
}

// What rounding inside leaves over is no result: rational values are
// exact, and a cancellation of the functions' values leaves 0, not their
// noise; what is left of a cancellation that is real keeps its digits.
TEST_F(Ari, CancellationLeavesNoRoundingNoise) {
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"1/3+1/3+1/3-1=", "1/3+1/3+1/3-1=0"},
        {"2/3*3-2=", "2/3*3-2=0"},
        {"(1/7)*7-1=", "(1/7)*7-1=0"},
        {"(1/3*3-1)*1000000=", "(1/3*3-1)*1000000=0"},
        {"sqrt(2)^2-2=", "sqrt(2)^2-2=0"},
        {"exp(ln(7))-7=", "exp(ln(7))-7=0"},
        {"(sqrt(2)^2-2)*10^50+5=", "(sqrt(2)^2-2)*10^50+5=5"},
        {"sqrt(2)-1.414214=", "sqrt(2)-1.414214=-0.0000004376269"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.line), 2) << c.line;
        EXPECT_EQ(text(), c.want) << c.line;
    }
}

// A result with more digits than the accuracy is rounded to it and
// written without exponent; it is refused only when it cannot be written.
TEST_F(Ari, LongResultsAreRoundedToTheAccuracy) {
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"1234567*10=", "1234567*10=12345670"},
        {"9999999+1=", "9999999+1=10000000"},
        {"1234567*1234567=", "1234567*1234567=1524156000000"},
        {"0.0001234*0.0001=", "0.0001234*0.0001=0.00000001234"},
        {"2^64=", "2^64=18446740000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.line), 2) << c.line;
        EXPECT_EQ(text(), c.want) << c.line;
        EXPECT_EQ(notice(), "") << c.line;
    }
    // 31 digits leave the line no room for the word after the "=".
    const std::string full = "10^30=" + std::string(30, ' ') + "ab";
    EXPECT_EQ(exec(full), 1);
    EXPECT_EQ(text(), full);
    EXPECT_NE(ed.row(dm::shm->er3 + 2).find("No room for 1" + std::string(30, '0') + " on the line!"), std::string::npos);
}

// A power whose value could not be written is refused before anything is
// computed, however large its exponent.
TEST_F(Ari, PowersThatCannotBeWrittenAreRefused) {
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"(0.1^9999999)^9999999=", "Result too small!"},
        {"0.5^9999999=", "Result too small!"},
        {"2^9999999=", "Result too large!"},
        {"(2^99)^-9999999=", "Result too small!"},
        {"exp(300)=", "Result too large!"},
        {"1.000001^1000000000=", "Result too large!"},
    };
    dm::shm->accuracy = 16;
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.line), 2) << c.line;
        EXPECT_EQ(text(), std::string(c.line) + "ERR") << c.line;
        EXPECT_EQ(notice(), c.why) << c.line;
    }
}

TEST_F(Ari, ASecondEqualsComputesItsOwnPart) {
    exec("2+3=5 4*2=", 2);
    EXPECT_EQ(text(), "2+3=5 4*2=8");
    exec("2+3=5 4*2=8", 1);
    EXPECT_EQ(text(), "2+3=5 4*2=8");
}

TEST_F(Ari, ErrorsWriteErrAndSayWhy) {
    struct Case {
        const char* line;
        const char* want;
        const char* why;
    } cases[] = {
        {"1/0=", "1/0=ERR", "Division by zero at column 2!"},
        {"1/(2-2)=5", "1/(2-2)=ERR", "Division by zero at column 2!"},
        {"1.5*(2+3=", "1.5*(2+3=ERR", "Syntax error at column 9: ')' missing!"},
        {"Sum 2+*3=", "Sum 2+*3=ERR", "Syntax error at column 7: number expected!"},
        {"2+=", "2+=ERR", "Syntax error at column 3: number missing at the end!"},
        {"cos(1)=", "cos(1)=ERR", "Syntax error at column 1: unknown function!"},
        {"sqrt(-1)=", "sqrt(-1)=ERR", "Square root of a negative number at column 1!"},
        {"ln(0)=", "ln(0)=ERR", "Logarithm of a number not above 0 at column 1!"},
        {"12345678+1=", "12345678+1=ERR", "Number at column 1 too long for accuracy 7!"},
        {"10^99*10=", "10^99*10=ERR", "Result too large!"},
        {"0.1^60*0.1^50=", "0.1^60*0.1^50=ERR", "Result too small!"},
        {"10^99%(sqrt(2)*0.1^50)=", "10^99%(sqrt(2)*0.1^50)=ERR", "Quotient too long for the remainder at column 6!"},
        {"=", "=ERR", "No expression left of the '='!"},
        {"   =", "   =ERR", "No expression left of the '='!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.line), 2) << c.line;
        EXPECT_EQ(text(), c.want) << c.line;
        EXPECT_EQ(notice(), c.why) << c.line;
    }
}

TEST_F(Ari, AccuracyDecidesTheDigits) {
    dm::shm->accuracy = 4;
    exec("2/3=");
    EXPECT_EQ(text(), "2/3=0.6667");
    exec("12345+1=");
    EXPECT_EQ(notice(), "Number at column 1 too long for accuracy 4!");
    dm::shm->accuracy = 16;
    exec("2/3=");
    EXPECT_EQ(text(), "2/3=0.6666666666666667");
    exec("12345678+1=");
    EXPECT_EQ(text(), "12345678+1=12345679");
}

// The text after the result moves with its colours; a result that would
// push text past the last column is refused and the line stays.
TEST_F(Ari, TheRestOfTheLineMovesWithItsShadowsOrNothingChanges) {
    ed.set_line(3, "*1/3= tail");
    ASSERT_EQ(dm::attach_shadow_line(3), 1);
    dm::line_ptr(dm::shadow_index[3])[6] = '5';  // the 't' of "tail"
    ed.place(1, 3, 1, 5);
    {
        dmtest::ModuleIo io;
        EXPECT_EQ(dm::activate(), 2);
    }
    EXPECT_EQ(text(), "1/3=0.3333333 tail");
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[3])[15], '5') << "the shadow moved with its 't'";
    EXPECT_EQ(dm::line_ptr(dm::shadow_index[3])[6], ' ');

    const std::string full = "1/3=" + std::string(30, ' ') + "abcdef";  // 'f' in the last column
    ASSERT_EQ(full.size(), 40u);
    const std::string before = "*" + full;
    EXPECT_EQ(exec(full), 1);
    EXPECT_EQ(ed.line(3), before) << "no room: nothing changes";
    EXPECT_NE(ed.row(dm::shm->er3 + 2).find("No room for 0.3333333 on the line!"), std::string::npos);
}

// With a 0xFE mark the expression is the command part after it, and the
// "=" is where activation looks for it: the cursor column counted from the
// mark.
TEST_F(Ari, AfterTheMarkTheCommandPartCounts) {
    const std::string line = "12+1 \xFE" "2*3=";  // mark in column 6, "=" in column 10
    ed.set_line(3, "*" + line);
    ed.place(1, 3, 1, 5);  // 6 + 5 - 1 = 10
    {
        dmtest::ModuleIo io;
        EXPECT_EQ(dm::activate(), 2);
    }
    EXPECT_EQ(text(), "12+1 \xFE" "2*3=6");
}

}  // namespace
