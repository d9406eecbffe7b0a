// Random texts for the number reader (number_text) and the arithmetic of
// ARI and PLUS (decimal::compute, decimal::combine), each checked against a
// second way of getting the same answer: a pattern for the numbers people
// write, exact rationals and long decimals in Python for the expressions
// (tests/unit/arith_reference.py), scaled integers for the sums. And
// nothing crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "modules/sdk/decimal.h"
#include "modules/sdk/number_text.h"
#include "support/temp_dir.h"

namespace {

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

long double unit_of(long double v, int digits) {
    if (v == 0) return 0;
    const long double mag = std::floor(std::log10(std::fabs(v))) + 1;
    return std::pow(10.0L, std::max(mag - digits, -200.0L));
}

// An expression tree, printed with as few parentheses as the rules of
// precedence allow, and printed again as a call of the exact reference
// (tests/unit/arith_reference.py, Python's fractions) on the same tree.
struct Node {
    char op = 0;  // 0 a number, 'n' unary minus, '+' '-' '*' '/' '%' '^'
    std::string literal;  // a number, or the base of a power
    long exponent = 0;
    std::unique_ptr<Node> a, b;
};

int precedence(const Node& n) {
    switch (n.op) {
        case '+': case '-': return 1;
        case '*': case '/': case '%': return 2;
        case 'n': return 3;
        case '^': return 4;
    }
    return 5;
}

std::string random_literal(std::mt19937_64& rng) {
    static const char* const decimals[] = {"0.5", "2.5", "0.04", "1.25", "0.1", "3.75", "0.001", "12.5", "0.3", "7.2"};
    if (rng() % 4 == 0) return decimals[rng() % std::size(decimals)];
    return std::to_string(rng() % 100);
}

std::unique_ptr<Node> random_tree(std::mt19937_64& rng, int depth) {
    auto n = std::make_unique<Node>();
    const int pick = depth <= 0 ? 0 : static_cast<int>(rng() % 8);
    if (pick == 0) {
        n->literal = random_literal(rng);
        return n;
    }
    if (pick == 7) {  // a power: small exponents mostly, now and then one out of bounds
        static const long far[] = {60, 150, 300, 9999, -150, -300, -9999};
        n->op = '^';
        n->literal = rng() % 3 ? std::to_string(rng() % 20) : random_literal(rng);
        const unsigned kind = static_cast<unsigned>(rng() % 16);
        n->exponent = kind < 11 ? static_cast<long>(rng() % 5) : kind < 14 ? -1 - static_cast<long>(rng() % 4)
                                                                           : far[rng() % std::size(far)];
        return n;
    }
    if (pick == 6) {
        n->op = 'n';
        n->a = random_tree(rng, depth - 1);
        return n;
    }
    n->op = "+-*/%"[pick - 1];
    n->a = random_tree(rng, depth - 1);
    n->b = random_tree(rng, depth - 1);
    return n;
}

std::string blanks(std::mt19937_64& rng) { return rng() % 4 == 0 ? " " : ""; }

std::string print(const Node& n, std::mt19937_64& rng) {
    if (n.op == 0) return n.literal;
    if (n.op == '^') return n.literal + "^" + std::to_string(n.exponent);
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

std::string reference_call(const Node& n) {
    switch (n.op) {
        case 0: return "N('" + n.literal + "')";
        case '^': return "pw(N('" + n.literal + "')," + std::to_string(n.exponent) + ")";
        case 'n': return "neg(" + reference_call(*n.a) + ")";
    }
    const char* name = n.op == '+' ? "add" : n.op == '-' ? "sub" : n.op == '*' ? "mul" : n.op == '/' ? "div" : "rem";
    return std::string(name) + "(" + reference_call(*n.a) + "," + reference_call(*n.b) + ")";
}

// Runs the reference on lines "KIND<TAB>ACCURACY<TAB>CALL" and returns its
// answers, one a line; empty when there is no python3.
std::vector<std::string> reference_answers(const std::vector<std::string>& requests) {
    if (std::system("python3 -c 'import fractions' >/dev/null 2>&1") != 0) return {};
    dmtest::TempDir dir("arith-ref");
    const std::string in = dir.path() + "/in", out = dir.path() + "/out";
    {
        std::ofstream f(in);
        for (const std::string& r : requests) f << r << '\n';
    }
    const std::string command =
        "python3 '" DALMO_SOURCE_DIR "/tests/unit/arith_reference.py' < '" + in + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<std::string> answers;
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);) answers.push_back(line);
    return answers;
}

// compute's answer in the reference's words.
std::string as_reference(const decimal::Computed& c) {
    switch (c.fault) {
        case decimal::Fault::None: return c.text;
        case decimal::Fault::DivisionByZero: return "ERR division";
        case decimal::Fault::Range:
            if (std::string(c.why) == "result too large") return "ERR large";
            if (std::string(c.why) == "result too small") return "ERR small";
            break;
        default: break;
    }
    return std::string("ERR ") + c.why;
}

// Every operation of these trees is rational: compute must give the exact
// value rounded to the accuracy, or refuse what the exact value refuses.
TEST(RandomExpressions, ComputeAgreesWithExactRationals) {
    std::mt19937_64 rng(21);
    std::vector<std::string> texts, requests;
    std::vector<int> accuracies;
    for (int round = 0; round < 20000; ++round) {
        const int accuracy = 4 + static_cast<int>(rng() % 13);
        const std::unique_ptr<Node> tree = random_tree(rng, 1 + static_cast<int>(rng() % 4));
        texts.push_back(print(*tree, rng));
        accuracies.push_back(accuracy);
        requests.push_back("F\t" + std::to_string(accuracy) + "\t" + reference_call(*tree));
    }
    const std::vector<std::string> want = reference_answers(requests);
    if (want.empty()) GTEST_SKIP() << "no python3 for the exact reference";
    ASSERT_EQ(want.size(), texts.size());
    std::map<std::string, int> kinds;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const decimal::Computed c = decimal::compute(texts[i], accuracies[i]);
        ASSERT_NE(c.fault, decimal::Fault::Syntax) << texts[i] << ": " << c.why << " at " << c.at;
        EXPECT_EQ(as_reference(c), want[i]) << texts[i] << " at " << accuracies[i];
        ++kinds[want[i].rfind("ERR", 0) == 0 ? want[i] : want[i] == "0" ? "zero" : "value"];
    }
    // The trees reach every outcome often.
    EXPECT_GT(kinds["value"], 10000);
    EXPECT_GT(kinds["zero"], 300);
    EXPECT_GT(kinds["ERR division"], 300);
    EXPECT_GT(kinds["ERR large"], 100);
    EXPECT_GT(kinds["ERR small"], 100);
}

// sqrt, ln, exp and fractional powers, less a number near their value: the
// digits left after the cancellation are still right, against decimals at
// 250 digits; and identities cancel to 0, not to their rounding noise.
TEST(RandomExpressions, FunctionsKeepTheirDigitsThroughCancellation) {
    std::mt19937_64 rng(23);
    std::vector<std::string> texts, requests;
    std::vector<int> accuracies;
    int identities = 0;
    for (int round = 0; round < 600; ++round) {
        const int accuracy = 4 + static_cast<int>(rng() % 13);
        const std::string x = std::to_string(1 + rng() % 999) + "." + std::to_string(rng() % 10);
        const std::string y = "0." + std::to_string(1 + rng() % 9);
        struct Form {
            std::string text, call;  // for an identity: the text and its value
        };
        const Form forms[] = {
            {"sqrt(" + x + ")", "sqrt(N('" + x + "'))"},
            {"ln(" + x + ")", "ln(N('" + x + "'))"},
            {"exp(" + y + ")", "exp(N('" + y + "'))"},
            {x + "^" + y, "pw(N('" + x + "'),N('" + y + "'))"},
        };
        const Form& f = forms[rng() % std::size(forms)];
        const std::string near = decimal::compute(f.text, accuracy).text;
        ASSERT_TRUE(decimal::is_number(near)) << f.text;
        if (round % 3 == 0) {
            // Identities: exact 0 or 1 whatever the working digits.
            const Form identity[] = {{"sqrt(" + x + ")^2-" + x, "0"},
                                     {"exp(ln(" + x + "))-" + x, "0"},
                                     {"ln(exp(" + y + "))-" + y, "0"},
                                     {"(" + x + "^" + y + ")^(1/" + y + ")-" + x, "0"},
                                     {"sqrt(" + x + ")*sqrt(" + x + ")/" + x, "1"}};
            const Form& e = identity[rng() % std::size(identity)];
            EXPECT_EQ(decimal::compute(e.text, accuracy).text, e.call) << e.text << " at " << accuracy;
            ++identities;
            continue;
        }
        texts.push_back(f.text + "-" + near);
        accuracies.push_back(accuracy);
        requests.push_back("D\t" + std::to_string(accuracy) + "\tsub(" + f.call + ",N('" + near + "'))");
    }
    const std::vector<std::string> want = reference_answers(requests);
    if (want.empty()) GTEST_SKIP() << "no python3 for the reference";
    ASSERT_EQ(want.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(as_reference(decimal::compute(texts[i], accuracies[i])), want[i]) << texts[i] << " at " << accuracies[i];
    EXPECT_GT(identities, 150);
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
