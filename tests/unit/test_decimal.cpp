// The decimal arithmetic of ZUVOZER and the data modules: exact where it
// can be, `accuracy` digits where it cannot, "ERR" for what has no value.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "modules/sdk/decimal.h"

namespace {

// Results are compared as text, so 1.50 + 1.50 must give "3" and not "3.00". The accuracy counts
// significant digits, not decimals: 2 ^ 0.5 at 7 gives 1.414214.
struct Op {
    const char *a, *b, *op;
    int accuracy;
    const char* want;
};

TEST(Decimal, OperationsOnTwoTexts) {
    // A remainder takes the sign of the left operand: -7 % 3 is -1 and 7 % -3 is 1. The accuracy
    // is held between 4 and 16, so 1 / 3 at 99 gives sixteen threes. A quotient may have more
    // digits than the accuracy, but only in its integer part.
    const Op cases[] = {
        {"0.1", "0.2", "+", 7, "0.3"},
        {"2.5", "1", "+", 7, "3.5"},
        {"1.50", "1.50", "+", 7, "3"},
        {"0.3", "0.1", "-", 7, "0.2"},
        {"1", "1.000", "-", 7, "0"},
        {"-0.5", "0.5", "+", 7, "0"},
        {" 12 ", "+3", "*", 7, "36"},
        {"1.1", "1.1", "*", 7, "1.21"},
        {"123456789.123", "1000000", "*", 4, "123456789123000"},  // exact, whatever the accuracy
        {"0.0001", "0.0001", "*", 7, "0.00000001"},
        {"1", "3", "/", 7, "0.3333333"},
        {"2", "3", "/", 7, "0.6666667"},
        {"2", "3", "/", 16, "0.6666666666666667"},
        {"-2", "3", "/", 4, "-0.6667"},
        {"10", "4", "/", 7, "2.5"},
        {"1", "8", "/", 4, "0.125"},
        {"100000000", "3", "/", 4, "33333333"},  // the integer part stays whole
        {"200000000", "3", "/", 4, "66666667"},
        {"1", "0", "/", 7, "ERR"},
        {"0", "0.000", "/", 7, "ERR"},
        {"7", "3", "%", 7, "1"},
        {"-7", "3", "%", 7, "-1"},
        {"7.5", "2", "%", 7, "1.5"},
        {"7", "-3", "%", 7, "1"},
        {"7", "0", "%", 7, "ERR"},
        {"2", "10", "^", 7, "1024"},
        {"-2", "3", "^", 7, "-8"},
        {"1.5", "2", "^", 7, "2.25"},
        {"2", "-2", "^", 7, "0.25"},
        {"2", "0.5", "^", 7, "1.414214"},
        {"0", "-1", "^", 7, "ERR"},
        {"-8", "0.5", "^", 7, "ERR"},
        {"10", "100", "^", 7, "ERR"},  // 101 digits
        {"AB", "1", "+", 7, "ERR"},
        {"1", "", "+", 7, "ERR"},
        {"1.2.3", "1", "+", 7, "ERR"},
        {"-", "1", "+", 7, "ERR"},
        {"1", "2", "?", 7, "ERR"},
        {"1", "2", "", 7, "ERR"},
        {"1", "3", "/", 1, "0.3333"},    // accuracy below 4 counts as 4
        {"1", "3", "/", 99, "0.3333333333333333"},
    };
    for (const Op& c : cases)
        EXPECT_EQ(decimal::arith(c.a, c.b, c.op, c.accuracy), c.want)
            << c.a << " " << c.op << " " << c.b << " at " << c.accuracy;
}

TEST(Decimal, OperandsAndResultsHaveALimit) {
    // The longest integer accepted: 100 digits pass unchanged, even at accuracy 7, because
    // addition is exact.
    const std::string hundred_nines(100, '9');
    EXPECT_EQ(decimal::arith(hundred_nines, "0", "+", 7), hundred_nines);
    EXPECT_EQ(decimal::arith(hundred_nines, "1", "+", 7), "ERR");   // 10^100
    // Here the operand itself has 101 digits, so adding 0 does not help.
    EXPECT_EQ(decimal::arith("1" + std::string(100, '0'), "0", "+", 7), "ERR");
    // An exact result too long to write is rounded to the accuracy.
    EXPECT_EQ(decimal::arith("0." + std::string(60, '3'), "0." + std::string(60, '3'), "*", 7),
              "0.1111111");
    // A value too small to write in 100 characters has no text.
    EXPECT_EQ(decimal::arith("0.1", "200", "^", 7), "ERR");
    // Nor has a power that could not be written, however far beyond.
    EXPECT_EQ(decimal::arith("0.5", "999999999", "^", 16), "ERR");
    EXPECT_EQ(decimal::arith("1.5", "-999999999", "^", 16), "ERR");
    // The inner power is already far too small to write, and the outer one multiplies its exponent
    // again. The answer must still be ERR, not a wrapped exponent or a zero.
    EXPECT_EQ(decimal::evaluate("(0.1^9999999)^9999999", 16), "ERR");
    EXPECT_EQ(decimal::evaluate("(2^99)^9999999", 16), "ERR");
}

struct Expr {
    const char* text;
    int accuracy;
    const char* want;
};

// Power binds tighter than a leading minus, so -2^2 is -4, and it groups from the right: 2^3^2 is
// 2^9 = 512. The other operators group from the left: 7%3*2 is 1*2 = 2, where 7%(3*2) would be 1.
// There is no implied multiplication, so 2(3) is refused.
TEST(Decimal, Expressions) {
    // Division rounds at its own step: 1/3 becomes 0.3333333 at accuracy 7, and times 3 that is
    // 0.9999999, not 1. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Function
    // names may be in either case.
    const Expr cases[] = {
        {"1+2*3", 7, "7"},
        {"(1+2)*3", 7, "9"},
        {" ( 1 + 2 ) * ( 3 - 1 ) ", 7, "6"},
        {"0.1+0.2-0.3", 7, "0"},
        {"10-4-3", 7, "3"},
        {"100/10/5", 7, "2"},
        {"-2^2", 7, "-4"},
        {"(-2)^2", 7, "4"},
        {"2^3^2", 7, "512"},
        {"2^-1", 7, "0.5"},
        {"--3", 7, "3"},
        {"+4", 7, "4"},
        {"7%3*2", 7, "2"},
        {"1/3*3", 7, "0.9999999"},
        {"sqrt(2)", 7, "1.414214"},
        {"SQRT(16)", 7, "4"},
        {"sqrt(0.0001)", 7, "0.01"},
        {"sqrt(2)", 16, "1.414213562373095"},
        {"ln(1)", 7, "0"},
        {"ln(10)", 7, "2.302585"},
        {"ln(2)", 16, "0.6931471805599453"},
        {"ln(0.5)", 7, "-0.6931472"},
        {"Exp(1)", 16, "2.718281828459045"},
        {"exp(0)", 7, "1"},
        {"exp(-1)", 7, "0.3678794"},
        {"exp(ln(5))", 7, "5"},
        {"exp(100)", 4, "26880000000000000000000000000000000000000000"},
        {"abs(-2.5)", 7, "2.5"},
        {"round(2.5)", 7, "3"},
        {"round(-2.5)", 7, "-3"},
        {"round(2.449, 1)", 7, "2.4"},
        {"round(1/3, 2)", 7, "0.33"},
        {"round(0.4)", 7, "0"},
        {"1.5^2", 7, "2.25"},
        {"", 7, "ERR"},
        {"1+", 7, "ERR"},
        {"(1+2", 7, "ERR"},
        {"1+2)", 7, "ERR"},
        {"2(3)", 7, "ERR"},
        {"sqrt(-1)", 7, "ERR"},
        {"ln(0)", 7, "ERR"},
        {"exp(300)", 7, "ERR"},
        {"cos(1)", 7, "ERR"},
        {"1/(2-2)", 7, "ERR"},
        {"abc", 7, "ERR"},
        {"round(1, -1)", 7, "ERR"},
    };
    for (const Expr& c : cases) EXPECT_EQ(decimal::evaluate(c.text, c.accuracy), c.want) << c.text;
}

TEST(Decimal, DeepParenthesesAreRefusedNotOverflowed) {
    // Fifty levels must still work, so the depth limit cannot be set below that.
    EXPECT_EQ(decimal::evaluate(std::string(50, '(') + "1" + std::string(50, ')'), 7), "1");
    EXPECT_EQ(decimal::evaluate(std::string(5000, '(') + "1" + std::string(5000, ')'), 7), "ERR");
    // Signs nest as well: 5000 minus signs would cancel out to 1, but the chain is refused for its
    // depth.
    EXPECT_EQ(decimal::evaluate(std::string(5000, '-') + "1", 7), "ERR");
}

// compute where a line could not hold the text: the digits that a
// cancellation leaves, a power taken at working digits, a remainder of a
// quotient of 99 digits, and the refusals by kind.
TEST(Decimal, ComputeBeyondWhatALineHolds) {
    // The first two rows subtract the 16-digit result from the function itself. A function value
    // rounded to 16 digits before the subtraction would leave 0; the digits expected here show
    // that more are carried inside.
    const Expr values[] = {
        {"exp(1)-2.718281828459045", 16, "0.0000000000000002353602874713527"},
        {"sqrt(2)-1.414213562373095", 16, "0.0000000000000000488016887242097"},
        {"1.000001^100000000", 16, "26879827394087340000000000000000000000000000"},
        {"10^99%sqrt(2)", 16, "0.5197332749358844"},
        {"0.1^50", 7, "0.00000000000000000000000000000000000000000000000001"},
        {"2^-100", 4, "0.0000000000000000000000000000007889"},
    };
    for (const Expr& c : values) EXPECT_EQ(decimal::compute(c.text, c.accuracy).text, c.want) << c.text;
    // All of these give the same text "ERR", so only the fault and the reason tell them apart. In
    // the last row sqrt(2)^2 - 2 has to count as zero although the root is not exact.
    const struct {
        const char* text;
        decimal::Fault fault;
        const char* why;
    } refused[] = {
        {"(0.1^9999999)^9999999", decimal::Fault::Range, "result too small"},
        {"0.5^999999999", decimal::Fault::Range, "result too small"},
        {"10^100", decimal::Fault::Range, "result too large"},
        {"10^99%(sqrt(2)*0.1^50)", decimal::Fault::Range, "quotient too long for the remainder"},
        {"1/(sqrt(2)^2-2)", decimal::Fault::DivisionByZero, "division by zero"},
    };
    for (const auto& c : refused) {
        const decimal::Computed r = decimal::compute(c.text, 16);
        EXPECT_EQ(r.text, "ERR") << c.text;
        EXPECT_EQ(r.fault, c.fault) << c.text;
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(r.why, c.why) << c.text;
    }
}

// Random decimals with up to 12 digits and up to 6 decimals against exact
// integer arithmetic on the same values scaled by 10^6 (+ - %) or 10^12 (*).
std::string scaled_text(__int128 v, int places) {
    // The value is v / 10^places. For v = -1500000 and 6 places the digits "1500000" become
    // "1.500000", then "1.5", and the sign is put back last.
    const bool negative = v < 0;
    if (negative) v = -v;
    std::string digits;
    // Runs at least once, so that 0 yields the digit "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v);
    // Pads until one digit stands before the point: 25 with 6 places gets five zeros, "0000025",
    // and ends as 0.000025.
    if (digits.size() <= static_cast<std::size_t>(places)) digits.insert(0, places + 1 - digits.size(), '0');
    std::string s = digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
    while (s.back() == '0') s.pop_back();
    // Stripping zeros stops at the point at the latest, so a whole number is left as "3." and
    // loses the point here.
    if (s.back() == '.') s.pop_back();
    return negative && s != "0" ? "-" + s : s;
}

TEST(Decimal, ExactOperationsAgreeWithIntegers) {
    // A fixed seed repeats the same operands on every run, so a failure can be reproduced.
    std::mt19937_64 rng(3);
    for (int round = 0; round < 3000; ++round) {
        const auto pick = [&] {
            const long long v = static_cast<long long>(rng() % 1000000000000ULL);
            // Dividing by 10^0 to 10^6 varies the size of the operands. For example 123456789012 /
            // 10^4 is cut to 12345678, which at scale 10^6 stands for 12.345678.
            return static_cast<__int128>(rng() % 2 ? v : -v) / static_cast<long long>(std::pow(10, rng() % 7));
        };
        const __int128 a = pick(), b = pick();
        const std::string ta = scaled_text(a, 6), tb = scaled_text(b, 6);
        EXPECT_EQ(decimal::arith(ta, tb, "+", 7), scaled_text(a + b, 6)) << ta << " + " << tb;
        EXPECT_EQ(decimal::arith(ta, tb, "-", 7), scaled_text(a - b, 6)) << ta << " - " << tb;
        // Both factors carry 10^6, so the product carries 10^12 and needs 12 places. It stays
        // below 10^24, well within __int128.
        EXPECT_EQ(decimal::arith(ta, tb, "*", 7), scaled_text(a * b, 12)) << ta << " * " << tb;
        // The integer remainder by zero is undefined in C++, so the comparison value could not be
        // computed.
        if (b != 0) {
            // Both operands have the same scale, so the integer remainder keeps it. C++ also gives
            // it the sign of the left operand, as arith does.
            EXPECT_EQ(decimal::arith(ta, tb, "%", 7), scaled_text(a % b, 6)) << ta << " % " << tb;
        }
        // The product is at scale 10^12 while a is at 10^6, so a is multiplied by 1000000 before
        // the subtraction. Only exact operations occur, so accuracy 7 must not shorten the result.
        EXPECT_EQ(decimal::evaluate("(" + ta + ")*(" + tb + ")-(" + ta + ")", 7), scaled_text(a * b - a * 1000000, 12));
    }
}

// Token soup never crashes or hangs; it gives a number or ERR.
TEST(Decimal, RandomExpressionsGiveANumberOrErr) {
    std::mt19937 rng(5);
    const char* tokens[] = {"1", "0", "2.5", "-", "+", "*", "/", "%", "^", "(", ")", "sqrt(", "ln(", "exp(",
                            "abs(", "round(", ",", " ", "99", ".", "0.001", "x"};
    for (int round = 0; round < 3000; ++round) {
        std::string e;
        // Up to 29 tokens, and none at all when the draw is 0, so the empty expression is covered
        // too.
        for (int k = rng() % 30; k > 0; --k) e += tokens[rng() % std::size(tokens)];
        // Gives accuracies from 4 to 16, the range in which the value is not clamped.
        const std::string r = decimal::evaluate(e, 4 + static_cast<int>(rng() % 13));
        EXPECT_TRUE(r == "ERR" || decimal::is_number(r)) << e << " -> " << r;
    }
}

TEST(Decimal, NumberSyntax) {
    // A point needs a digit on only one side, and blanks around the number and leading zeros are
    // accepted.
    for (const char* yes : {"1", "-1", "+1", ".5", "5.", " 0.25 ", "007"}) EXPECT_TRUE(decimal::is_number(yes)) << yes;
    // Stricter than an expression: evaluate accepts "--3", but a number has at most one sign, no
    // exponent, no comma and no blank inside.
    for (const char* no : {"", ".", "-", "1e5", "1,5", "1 2", "0x10", "--1"}) EXPECT_FALSE(decimal::is_number(no)) << no;
}

}  // namespace
