// Decimal arithmetic for the modules that compute on texts (ZUVOZER for the
// demacs, the data modules): numbers are decimal digits and a power of ten,
// never binary floating point, so 0.1 + 0.2 is 0.3.
//
// + - * % and ^ with a whole exponent of 0 or more are exact. / and sqrt
// give `accuracy` significant digits, rounded half away from zero, but never
// round away a digit of the integer part (100000000 / 3 is 33333333); ln,
// exp and ^ with a negative or fractional exponent give `accuracy`
// significant digits, the integer part included. A result is written plainly (no exponent, no trailing zeros of the
// fraction, no "-0"); when its exact text would be longer than kMaxText it is
// rounded to `accuracy` significant digits, and when it still does not fit,
// or an operand is no number, or a division by zero or a function outside
// its domain is asked for, the result is the text "ERR". A power or an
// exp whose value could not be written at all (10^100 or more, below about
// 10^-102) is refused before it is computed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace decimal {

inline constexpr const char* kError = "ERR";
// The longest operand and result text.
inline constexpr std::size_t kMaxText = 100;
// `accuracy` is taken within these bounds, as DM clamps the parameter.
inline constexpr int kMinAccuracy = 4, kMaxAccuracy = 16;

// One operation on two number texts. op's first character chooses: '+' sum,
// '-' difference a - b, '*' product, '/' quotient, '%' remainder of a
// divided by b (the sign of a, as a - b * trunc(a / b)), '^' power.
std::string arith(std::string_view a, std::string_view b, std::string_view op, int accuracy);

// An expression with + - * / % ^, parentheses, unary minus and plus and the
// functions sqrt, ln, exp, abs and round (round(x) to an integer, round(x, n)
// to n decimals). ^ binds tightest and to the right (2^3^2 is 2^9), and
// -2^2 is -4. Names of functions are matched without regard to case; blanks
// between tokens are allowed.
std::string evaluate(std::string_view expression, int accuracy);

// Why a computation gave no value.
enum class Fault {
    None,
    Syntax,          // no expression: a number, an operator, a parenthesis missing
    DivisionByZero,  // / or % by 0, 0 to a negative power
    Domain,          // sqrt of a negative, ln of 0 or less, round to -1 places ...
    TooLong,         // a number (combine: or the result) has more digits than `accuracy`
    Range,           // a value beyond 100 digits, or too small to write in 100
};

struct Computed {
    std::string text;  // the result, or "ERR"
    Fault fault = Fault::None;
    const char* why = "";  // lower case words for a message ("division by zero")
    // compute: the offset in the expression where it went wrong (the
    // operator of a failed operation, the start of a number too long);
    // combine: the index of the number (for a division by zero, the first
    // divisor that is 0).
    std::size_t at = 0;
};

// The arithmetic on a line (ARI): the expression as evaluate reads it, but
// a number in it with more than `accuracy` digits (leading zeros not
// counted: "0.0012" has 2) is refused (TooLong). + - * / % and ^ with a
// whole exponent are exact rationals (1/3*3 is 1, 1%(1/7) is 0); sqrt, ln,
// exp and other powers are computed with working digits enough to make
// the result's digits sure (more are taken when they are not), and a
// cancellation that leaves only their noise is 0 (sqrt(2)^2-2 is 0). The
// result is rounded to `accuracy` significant digits, half away from zero,
// and written plainly (1234567*10 is 12345670 at accuracy 7). A value of
// 10^100 or more, or below 10^-100 but not 0, and a result longer than
// kMaxText characters are refused (Range, "result too large" or "result
// too small"); a power so large or small is refused before it is computed.
Computed compute(std::string_view expression, int accuracy);

// Numbers down a column or across a line (PLUS), each a text is_number
// takes: '+' the sum, '-' the first less the others, '*' the product, '/'
// the first divided by the product of the others, '%' the mean. Numbers and
// result are held to `accuracy` digits as compute holds them.
Computed combine(const std::vector<std::string>& numbers, char op, int accuracy);

// True when the text is a number of the form both take: blanks around, an
// optional sign, digits with an optional point and fraction (at least one
// digit), at most kMaxText characters.
bool is_number(std::string_view text);

}  // namespace decimal
