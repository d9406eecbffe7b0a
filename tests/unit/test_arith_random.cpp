// Random texts for the number reader (number_text) and the arithmetic of
// ARI and PLUS (decimal::compute, decimal::combine), each checked against a
// second way of getting the same answer: a pattern for the numbers people
// write, exact integers and long double with an error bound for the
// expressions, scaled integers for the sums. And nothing crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "modules/sdk/decimal.h"
#include "modules/sdk/number_text.h"

namespace {

std::string digits_of(unsigned long long v) { return std::to_string(v); }

// --- the number reader ---------------------------------------------------

// A number in canonical form and as a person might write it.
struct Written {
    std::string canonical, text;
};

Written random_number(std::mt19937_64& rng) {
    const bool negative = rng() % 2;
    const int whole_digits = static_cast<int>(rng() % 10);
    const int fraction_digits = static_cast<int>(rng() % 5);
    std::string whole;
    for (int i = 0; i < whole_digits; ++i) whole += static_cast<char>('0' + (i == 0 ? 1 + rng() % 9 : rng() % 10));
    std::string fraction;
    for (int i = 0; i < fraction_digits; ++i) fraction += static_cast<char>('0' + rng() % 10);
    if (whole.empty() && fraction.empty()) whole = "0";
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    Written w;
    w.canonical = (negative && !zero ? "-" : "") + (whole.empty() ? std::string("0") : whole) +
                  (fraction.empty() ? "" : "." + fraction);
    // Thousands blanks now and then, a point or a comma, a plus sign, no
    // zero before the mark, blanks around.
    std::string shown = whole;
    if (whole.size() > 3 && rng() % 2)
        for (long at = static_cast<long>(whole.size()) - 3; at > 0; at -= 3) shown.insert(static_cast<std::size_t>(at), " ");
    if (shown == "0" && !fraction.empty() && rng() % 2) shown.clear();
    std::string sign = negative ? "-" : (rng() % 3 == 0 ? "+" : "");
    w.text = std::string(rng() % 3, ' ') + sign + shown;
    if (!fraction.empty() || rng() % 5 == 0) w.text += (rng() % 2 ? "," : ".") + fraction;
    w.text += std::string(rng() % 3, ' ');
    return w;
}

TEST(RandomNumbers, WrittenNumbersReadAsTheirValue) {
    std::mt19937_64 rng(11);
    for (int round = 0; round < 20000; ++round) {
        const Written w = random_number(rng);
        const std::optional<std::string> got = number_text::read(w.text);
        ASSERT_TRUE(got.has_value()) << "'" << w.text << "'";
        EXPECT_EQ(*got, w.canonical) << "'" << w.text << "'";
        EXPECT_TRUE(decimal::is_number(*got)) << *got;
        // strtod reads the canonical text as the same value.
        std::string plain;
        for (char c : w.text)
            if (c != ' ') plain += c == ',' ? '.' : c;
        EXPECT_DOUBLE_EQ(std::strtod(got->c_str(), nullptr), std::strtod(plain.c_str(), nullptr)) << w.text;
    }
}

// Soup of the characters of numbers: what the reader takes is what the
// pattern of numbers as people write them takes, and the value agrees.
TEST(RandomNumbers, SoupIsTakenExactlyWhenThePatternTakesIt) {
    const std::regex pattern(R"( *[+-]?(\d{1,3}( \d{3})+|\d+)?([.,]\d*)? *)");
    const std::string alphabet = "  0123456789.,+-a";
    std::mt19937_64 rng(12);
    for (int round = 0; round < 50000; ++round) {
        std::string t;
        for (int k = static_cast<int>(rng() % 12); k > 0; --k) t += alphabet[rng() % alphabet.size()];
        const std::optional<std::string> got = number_text::read(t);
        const bool digit = t.find_first_of("0123456789") != std::string::npos;
        const bool want = digit && std::regex_match(t, pattern);
        ASSERT_EQ(got.has_value(), want) << "'" << t << "'";
        if (!got) continue;
        std::string plain;
        for (char c : t)
            if (c != ' ') plain += c == ',' ? '.' : c;
        EXPECT_EQ(std::strtold(got->c_str(), nullptr), std::strtold(plain.c_str(), nullptr)) << "'" << t << "'";
    }
}

// The words of random lines cover every character that is not a blank, in
// order, and a word with a value reads as that value.
TEST(RandomNumbers, SpansCoverTheLine) {
    const char* tokens[] = {"12", "345", "1", "-7", "2,5", "3.25", "x", "000", "  ", " ", "a1", "+", "1 000"};
    std::mt19937_64 rng(13);
    for (int round = 0; round < 5000; ++round) {
        std::string line;
        for (int k = static_cast<int>(rng() % 10); k > 0; --k) line += std::string(tokens[rng() % std::size(tokens)]) + " ";
        std::size_t at = 0;
        for (const number_text::Span& s : number_text::spans(line)) {
            ASSERT_LE(at, s.begin) << line;
            ASSERT_LT(s.begin, s.end) << line;
            EXPECT_EQ(line.substr(at, s.begin - at).find_first_not_of(' '), std::string::npos) << line;
            const std::string word = line.substr(s.begin, s.end - s.begin);
            EXPECT_NE(word.front(), ' ');
            EXPECT_NE(word.back(), ' ');
            EXPECT_EQ(s.value, number_text::read(word)) << "'" << word << "' in '" << line << "'";
            at = s.end;
        }
        EXPECT_EQ(line.substr(at).find_first_not_of(' '), std::string::npos) << line;
    }
}

// --- expressions -----------------------------------------------------------

// An expression tree on small integers, printed with as few parentheses as
// the rules of precedence allow, evaluated in exact integers where it has no
// division and in long double with a bound on the engine's error.
struct Node {
    char op = 0;  // 0 a number, 'n' unary minus, '+' '-' '*' '/' '^'
    long value = 0;
    std::unique_ptr<Node> a, b;
};

int precedence(const Node& n) {
    switch (n.op) {
        case '+': case '-': return 1;
        case '*': case '/': return 2;
        case 'n': return 3;
        case '^': return 4;
    }
    return 5;
}

bool has_division(const Node& n) {
    return n.op == '/' || (n.a && has_division(*n.a)) || (n.b && has_division(*n.b));
}

std::unique_ptr<Node> random_tree(std::mt19937_64& rng, int depth) {
    auto n = std::make_unique<Node>();
    const int pick = depth <= 0 ? 0 : static_cast<int>(rng() % 7);
    if (pick == 0 || pick == 6) {
        n->value = static_cast<long>(rng() % 100);
        if (pick == 6 && depth > 0) {  // a small power of a number
            n->op = '^';
            n->a = std::make_unique<Node>();
            n->a->value = static_cast<long>(rng() % 20);
            n->b = std::make_unique<Node>();
            n->b->value = static_cast<long>(rng() % 4);
        }
        return n;
    }
    if (pick == 5) {
        n->op = 'n';
        n->a = random_tree(rng, depth - 1);
        return n;
    }
    n->op = "+-*/"[pick - 1];
    n->a = random_tree(rng, depth - 1);
    n->b = random_tree(rng, depth - 1);
    // Divide only by what the engine holds exactly: a divisor without a
    // division in it (a divisor that cancels to almost 0 is no test of it).
    while (n->op == '/' && has_division(*n->b)) n->b = random_tree(rng, 0);
    return n;
}

std::string blanks(std::mt19937_64& rng) { return rng() % 4 == 0 ? " " : ""; }

std::string print(const Node& n, std::mt19937_64& rng) {
    if (n.op == 0) return std::to_string(n.value);
    if (n.op == '^') return std::to_string(n.a->value) + "^" + std::to_string(n.b->value);
    if (n.op == 'n') {
        const std::string inner = print(*n.a, rng);
        return "-" + (n.a->op == 0 ? inner : "(" + inner + ")");
    }
    std::string l = print(*n.a, rng), r = print(*n.b, rng);
    // Left-associative: a left operand of the same level needs none, a
    // right one does; a unary minus on the right of * is fine but kept in
    // parentheses now and then.
    if (precedence(*n.a) < precedence(n) || (rng() % 5 == 0)) l = "(" + l + ")";
    if (precedence(*n.b) <= precedence(n) || (rng() % 5 == 0)) r = "(" + r + ")";
    return l + blanks(rng) + n.op + blanks(rng) + r;
}

// Exact integer value of a tree without division; false on overflow.
bool exact(const Node& n, __int128& v) {
    __int128 x, y;
    switch (n.op) {
        case 0: v = n.value; return true;
        case 'n': if (!exact(*n.a, x)) return false; v = -x; return true;
        case '^':
            v = 1;
            for (long i = 0; i < n.b->value; ++i) v *= n.a->value;
            return true;
    }
    if (!exact(*n.a, x) || !exact(*n.b, y)) return false;
    switch (n.op) {
        case '+': v = x + y; return true;
        case '-': v = x - y; return true;
        case '*': return !__builtin_mul_overflow(x, y, &v);
    }
    return false;
}

// The value in long double and a bound on the error of the engine's value:
// each division rounds to accuracy + 3 significant digits (never fewer
// than the whole part), and the errors add up through the operations.
struct Approx {
    long double v = 0, err = 0;
    bool divides_by_zero = false;
};

long double unit_of(long double v, int digits) {
    if (v == 0) return 0;
    const long double mag = std::floor(std::log10(std::fabs(v))) + 1;
    return std::pow(10.0L, std::max(mag - digits, -200.0L));
}

Approx approx(const Node& n, int accuracy) {
    Approx r;
    if (n.op == 0) {
        r.v = n.value;
        return r;
    }
    if (n.op == '^') {
        r.v = std::pow(static_cast<long double>(n.a->value), static_cast<long double>(n.b->value));
        return r;
    }
    const Approx x = approx(*n.a, accuracy);
    if (n.op == 'n') return Approx{-x.v, x.err, x.divides_by_zero};
    const Approx y = approx(*n.b, accuracy);
    r.divides_by_zero = x.divides_by_zero || y.divides_by_zero;
    switch (n.op) {
        case '+': r.v = x.v + y.v; r.err = x.err + y.err; break;
        case '-': r.v = x.v - y.v; r.err = x.err + y.err; break;
        case '*':
            r.v = x.v * y.v;
            r.err = std::fabs(x.v) * y.err + std::fabs(y.v) * x.err + x.err * y.err;
            break;
        case '/':
            if (y.v == 0) {
                r.divides_by_zero = true;  // y is exact: it has no division in it
                return r;
            }
            r.v = x.v / y.v;
            r.err = x.err / std::fabs(y.v) + unit_of(r.v, accuracy + 3) / 2;
            break;
    }
    return r;
}

TEST(RandomExpressions, ComputeAgreesWithExactAndApproximateValues) {
    std::mt19937_64 rng(21);
    int exact_cases = 0, approximate_cases = 0;
    for (int round = 0; round < 20000; ++round) {
        const int accuracy = 4 + static_cast<int>(rng() % 13);
        const std::unique_ptr<Node> tree = random_tree(rng, 1 + static_cast<int>(rng() % 4));
        const std::string text = print(*tree, rng);
        const decimal::Computed c = decimal::compute(text, accuracy);
        ASSERT_NE(c.fault, decimal::Fault::Syntax) << text << ": " << c.why << " at " << c.at;
        const Approx a = approx(*tree, accuracy);
        if (a.divides_by_zero) {
            EXPECT_EQ(c.fault, decimal::Fault::DivisionByZero) << text;
            EXPECT_EQ(c.text, "ERR");
            continue;
        }
        __int128 v;
        if (!has_division(*tree) && exact(*tree, v)) {
            ++exact_cases;
            const bool negative = v < 0;
            const unsigned long long m = static_cast<unsigned long long>(negative ? -v : v);
            if (v > static_cast<__int128>(1e18) || v < -static_cast<__int128>(1e18)) continue;
            const std::string want = (negative ? "-" : "") + digits_of(m);
            if (digits_of(m).size() <= static_cast<std::size_t>(accuracy)) {
                EXPECT_EQ(c.text, want) << text << " at " << accuracy;
            } else {
                // Too many digits: refused, unless rounding to the accuracy
                // leaves trailing zeros that are still too many.
                EXPECT_EQ(c.fault, decimal::Fault::TooLong) << text << " = " << want << " at " << accuracy;
            }
            continue;
        }
        ++approximate_cases;
        const long double limit = std::pow(10.0L, accuracy);
        const long double tolerance = a.err + unit_of(a.v, accuracy) / 2 + std::fabs(a.v) * 1e-17L;
        if (c.fault == decimal::Fault::TooLong) {
            EXPECT_GE(std::fabs(a.v) + tolerance, limit - 0.5L) << text << " at " << accuracy;
            continue;
        }
        if (c.fault == decimal::Fault::Range) continue;  // far beyond 100 digits, or too small to write
        ASSERT_EQ(c.fault, decimal::Fault::None) << text << ": " << c.why;
        const long double got = std::strtold(c.text.c_str(), nullptr);
        EXPECT_LE(std::fabs(got - a.v), tolerance) << text << " = " << static_cast<double>(a.v) << " got " << c.text
                                                    << " at " << accuracy;
        EXPECT_LE(std::fabs(a.v) - tolerance, limit) << text;
    }
    EXPECT_GT(exact_cases, 3000);
    EXPECT_GT(approximate_cases, 3000);
}

// Soup for compute: a value with no more digits than the accuracy, or ERR
// with a reason at a place inside the text.
TEST(RandomExpressions, SoupGivesANumberOrAReason) {
    const char* tokens[] = {"1", "0", "2.5", "-", "+", "*", "/", "%", "^", "(", ")", "sqrt(", "ln(", "exp(",
                            "abs(", "round(", ",", " ", "99", ".", "0.001", "x", "123456789", "1e5", "="};
    std::mt19937_64 rng(22);
    for (int round = 0; round < 20000; ++round) {
        std::string e;
        for (int k = static_cast<int>(rng() % 20); k > 0; --k) e += tokens[rng() % std::size(tokens)];
        const int accuracy = 4 + static_cast<int>(rng() % 13);
        const decimal::Computed c = decimal::compute(e, accuracy);
        if (c.fault == decimal::Fault::None) {
            ASSERT_TRUE(decimal::is_number(c.text)) << e << " -> " << c.text;
            std::size_t significant = 0;
            bool leading = true;
            for (char ch : c.text)
                if (ch >= '0' && ch <= '9' && !(leading && ch == '0')) {
                    leading = false;
                    ++significant;
                }
            EXPECT_LE(significant, static_cast<std::size_t>(accuracy)) << e << " -> " << c.text;
        } else {
            EXPECT_EQ(c.text, "ERR") << e;
            EXPECT_NE(std::string(c.why), "") << e;
            EXPECT_LE(c.at, e.size()) << e;
        }
    }
}

// --- sums down a column ------------------------------------------------------

// The exact sum of decimals scaled by 10^4, rounded to `accuracy`
// significant digits half away from zero, as text.
std::string rounded_scaled(__int128 v, int accuracy) {
    const bool negative = v < 0;
    if (negative) v = -v;
    std::string d;
    do {
        d.insert(d.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v);
    if (d.size() < 5) d.insert(0, 5 - d.size(), '0');
    // d holds the digits of v; the point stands before the last 4.
    const std::size_t first = d.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    if (d.size() - first > static_cast<std::size_t>(accuracy)) {
        const std::size_t keep = first + static_cast<std::size_t>(accuracy);
        const bool up = d[keep] >= '5';
        for (std::size_t i = keep; i < d.size(); ++i) d[i] = '0';
        for (std::size_t i = keep; up && i-- > 0;) {
            if (d[i] == '9') {
                d[i] = '0';
                if (i == 0) d.insert(0, "1");
            } else {
                ++d[i];
                break;
            }
        }
    }
    std::string whole = d.substr(0, d.size() - 4), fraction = d.substr(d.size() - 4);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

TEST(RandomColumns, CombineAgreesWithScaledIntegersAndLongDouble) {
    std::mt19937_64 rng(31);
    for (int round = 0; round < 5000; ++round) {
        const int accuracy = 4 + static_cast<int>(rng() % 13);
        std::vector<std::string> numbers;
        std::vector<__int128> scaled;
        std::vector<long double> values;
        for (int k = 1 + static_cast<int>(rng() % 30); k > 0; --k) {
            // Up to accuracy digits, up to 4 decimals.
            const int places = static_cast<int>(rng() % 5);
            const int digits = 1 + static_cast<int>(rng() % static_cast<unsigned>(std::min(accuracy, 12)));
            long long mant = static_cast<long long>(rng() % static_cast<unsigned long long>(std::pow(10, digits)));
            if (rng() % 2) mant = -mant;
            __int128 s = mant;
            for (int p = places; p < 4; ++p) s *= 10;
            scaled.push_back(s);
            numbers.push_back(rounded_scaled(s, 40));
            values.push_back(static_cast<long double>(s) / 10000.0L);
        }
        __int128 sum = 0;
        for (__int128 s : scaled) sum += s;
        const decimal::Computed plus = decimal::combine(numbers, '+', accuracy);
        const std::string want = rounded_scaled(sum, accuracy);
        const std::string whole = want.substr(want[0] == '-', want.find('.') - (want[0] == '-'));
        if (whole.size() > static_cast<std::size_t>(accuracy)) {
            EXPECT_EQ(plus.fault, decimal::Fault::TooLong) << want;
        } else {
            EXPECT_EQ(plus.text, want) << "sum at " << accuracy;
        }
        __int128 rest = 0;
        for (std::size_t i = 1; i < scaled.size(); ++i) rest += scaled[i];
        const decimal::Computed minus = decimal::combine(numbers, '-', accuracy);
        const std::string want_minus = rounded_scaled(scaled[0] - rest, accuracy);
        if (minus.fault == decimal::Fault::None) {
            EXPECT_EQ(minus.text, want_minus);
        }
        // The mean and the quotient, to the accuracy.
        long double mean = 0;
        for (long double v : values) mean += v;
        mean /= static_cast<long double>(values.size());
        const decimal::Computed avg = decimal::combine(numbers, '%', accuracy);
        if (avg.fault == decimal::Fault::None) {
            EXPECT_LE(std::fabs(std::strtold(avg.text.c_str(), nullptr) - mean), unit_of(mean, accuracy) * 0.51L + 1e-15L)
                << avg.text << " mean at " << accuracy;
        }
        long double q = values[0];
        bool zero = false;
        for (std::size_t i = 1; i < values.size(); ++i) {
            zero = zero || values[i] == 0;
            q /= values[i];
        }
        const decimal::Computed quotient = decimal::combine(numbers, '/', accuracy);
        if (zero) {
            EXPECT_EQ(quotient.fault, decimal::Fault::DivisionByZero);
        } else if (quotient.fault == decimal::Fault::None) {
            EXPECT_LE(std::fabs(std::strtold(quotient.text.c_str(), nullptr) - q), unit_of(q, accuracy) * 0.51L)
                << quotient.text << " quotient at " << accuracy;
        }
    }
}

}  // namespace
