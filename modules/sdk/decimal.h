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
// its domain is asked for, the result is the text "ERR".
#pragma once
#include <string>
#include <string_view>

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

// True when the text is a number of the form both take: blanks around, an
// optional sign, digits with an optional point and fraction (at least one
// digit), at most kMaxText characters.
bool is_number(std::string_view text);

}  // namespace decimal
