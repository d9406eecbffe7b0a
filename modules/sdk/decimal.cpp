#include "modules/sdk/decimal.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <vector>

namespace decimal {
namespace {

// A failure anywhere in a computation: the result becomes "ERR". The kind
// and the words say why; `at` is the offset in the expression (npos: not
// known yet, the parser fills it in).
struct Failure {
    Fault fault = Fault::Range;
    const char* why = "value out of range";
    std::size_t at = std::string_view::npos;
};

Failure syntax(const char* why) { return Failure{Fault::Syntax, why}; }
constexpr Failure kDivisionByZero{Fault::DivisionByZero, "division by zero"};

// Magnitudes: decimal digits, least significant first, no leading zeros
// (zero is empty). The numbers here have at most a few hundred digits, so
// schoolbook arithmetic is plenty.
using Nat = std::vector<std::uint8_t>;

// Bounds that keep every computation small: a value below 10^kMaxIntDigits,
// a coefficient of at most kMaxCoef digits, alignments of at most kMaxShift.
constexpr int kMaxIntDigits = 100;
constexpr std::size_t kMaxCoef = 400;
constexpr long kMaxShift = 1200;

void trim(Nat& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

int cmp(const Nat& a, const Nat& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Nat add(const Nat& a, const Nat& b) {
    Nat r;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        r.push_back(static_cast<std::uint8_t>(s % 10));
        carry = s / 10;
    }
    trim(r);
    return r;
}

// a - b for a >= b.
Nat sub(const Nat& a, const Nat& b) {
    Nat r(a);
    int borrow = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        int d = r[i] - borrow - (i < b.size() ? b[i] : 0);
        borrow = d < 0;
        r[i] = static_cast<std::uint8_t>(d + (borrow ? 10 : 0));
    }
    trim(r);
    return r;
}

Nat mul(const Nat& a, const Nat& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<unsigned> t(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) t[i + j] += a[i] * b[j];
    Nat r(t.size());
    unsigned carry = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        unsigned s = t[i] + carry;
        r[i] = static_cast<std::uint8_t>(s % 10);
        carry = s / 10;
    }
    trim(r);
    return r;
}

// a * 10^k.
Nat shift(const Nat& a, long k) {
    if (a.empty() || k == 0) return a;
    if (k > kMaxShift) throw Failure{};
    Nat r(static_cast<std::size_t>(k), 0);
    r.insert(r.end(), a.begin(), a.end());
    return r;
}

// Long division, one digit at a time; b is not zero.
Nat divmod(const Nat& a, const Nat& b, Nat& rem) {
    Nat q(a.size(), 0);
    rem.clear();
    for (std::size_t i = a.size(); i-- > 0;) {
        rem.insert(rem.begin(), a[i]);
        trim(rem);
        std::uint8_t count = 0;
        while (cmp(rem, b) >= 0) {
            rem = sub(rem, b);
            ++count;
        }
        q[i] = count;
    }
    trim(q);
    return q;
}

Nat nat_of(unsigned long v) {
    Nat r;
    for (; v; v /= 10) r.push_back(static_cast<std::uint8_t>(v % 10));
    return r;
}

// A number: (-1)^neg * coef * 10^exp, with no trailing zero digits in coef.
struct Num {
    bool neg = false;
    Nat coef;
    long exp = 0;

    bool zero() const { return coef.empty(); }
    // The position after the leading digit: 10^(mag-1) <= |x| < 10^mag.
    long mag() const { return static_cast<long>(coef.size()) + exp; }
};

Num normal(Num x) {
    trim(x.coef);
    std::size_t z = 0;
    while (z < x.coef.size() && x.coef[z] == 0) ++z;
    x.coef.erase(x.coef.begin(), x.coef.begin() + static_cast<long>(z));
    x.exp += static_cast<long>(z);
    if (x.coef.empty()) return Num{};
    if (x.mag() > kMaxIntDigits || x.coef.size() > kMaxCoef) throw Failure{};
    return x;
}

Num num(long v) {
    Num x;
    x.neg = v < 0;
    x.coef = nat_of(static_cast<unsigned long>(v < 0 ? -v : v));
    return normal(x);
}

Num neg(Num x) {
    if (!x.zero()) x.neg = !x.neg;
    return x;
}

Num add(const Num& a, const Num& b) {
    if (a.zero()) return b;
    if (b.zero()) return a;
    const long e = std::min(a.exp, b.exp);
    const Nat x = shift(a.coef, a.exp - e), y = shift(b.coef, b.exp - e);
    Num r;
    r.exp = e;
    if (a.neg == b.neg) {
        r.coef = add(x, y);
        r.neg = a.neg;
    } else if (cmp(x, y) >= 0) {
        r.coef = sub(x, y);
        r.neg = a.neg;
    } else {
        r.coef = sub(y, x);
        r.neg = b.neg;
    }
    return normal(r);
}

Num sub(const Num& a, const Num& b) { return add(a, neg(b)); }

Num mul(const Num& a, const Num& b) {
    Num r;
    r.coef = mul(a.coef, b.coef);
    r.exp = a.exp + b.exp;
    r.neg = a.neg != b.neg;
    return normal(r);
}

int cmp(const Num& a, const Num& b) {
    const Num d = sub(a, b);
    return d.zero() ? 0 : d.neg ? -1 : 1;
}

// Drops the `drop` lowest digits of the coefficient, rounding half away
// from zero.
Num drop_digits(Num x, long drop) {
    if (drop <= 0 || x.zero()) return x;
    const long n = static_cast<long>(x.coef.size());
    if (drop > n) return Num{};
    const bool up = x.coef[static_cast<std::size_t>(drop - 1)] >= 5;
    Num r;
    r.neg = x.neg;
    r.exp = x.exp + drop;
    r.coef.assign(x.coef.begin() + drop, x.coef.end());
    if (up) r.coef = add(r.coef, Nat{1});
    return normal(r);
}

// To sig significant digits, integer digits included (for the work inside).
Num round_sig(const Num& x, long sig) { return drop_digits(x, static_cast<long>(x.coef.size()) - sig); }

// To sig significant digits, but keeping every digit of the integer part.
Num round_result(const Num& x, long sig) {
    long drop = static_cast<long>(x.coef.size()) - sig;
    drop = std::min(drop, -x.exp);
    return drop_digits(x, drop);
}

// To `places` decimals.
Num round_places(const Num& x, long places) { return drop_digits(x, -x.exp - places); }

Num trunc_int(const Num& x) {
    if (x.exp >= 0 || x.zero()) return x;
    Num r = x;
    const long drop = -x.exp;
    if (drop >= static_cast<long>(x.coef.size())) return Num{};
    r.coef.erase(r.coef.begin(), r.coef.begin() + drop);
    r.exp = 0;
    return normal(r);
}

// a / b to sig significant digits (all integer digits kept).
Num div(const Num& a, const Num& b, long sig) {
    if (b.zero()) throw kDivisionByZero;
    if (a.zero()) return Num{};
    // Enough digits for the rounding and at least one below the point.
    long k = sig + 2 + static_cast<long>(b.coef.size()) - static_cast<long>(a.coef.size());
    k = std::max({k, a.exp - b.exp + 1, 0L});
    Nat rem;
    Num q;
    q.coef = divmod(shift(a.coef, k), b.coef, rem);
    q.exp = a.exp - b.exp - k;
    q.neg = a.neg != b.neg;
    return round_result(normal(q), sig);
}

// The remainder of a / b with the sign of a, exact.
Num mod(const Num& a, const Num& b) {
    if (b.zero()) throw kDivisionByZero;
    if (a.zero()) return Num{};
    const long e = std::min(a.exp, b.exp);
    Nat rem;
    divmod(shift(a.coef, a.exp - e), shift(b.coef, b.exp - e), rem);
    Num r;
    r.coef = rem;
    r.exp = e;
    r.neg = a.neg;
    return normal(r);
}

// Whether x is an integer that fits a long, and which.
bool small_integer(const Num& x, long& v) {
    if (x.zero()) {
        v = 0;
        return true;
    }
    if (x.exp < 0 || x.mag() > 15) return false;
    long r = 0;
    for (std::size_t i = x.coef.size(); i-- > 0;) r = r * 10 + x.coef[i];
    for (long i = 0; i < x.exp; ++i) r *= 10;
    v = x.neg ? -r : r;
    return true;
}

// The work inside the functions carries guard digits beyond `accuracy`.
long working(int accuracy) { return accuracy + 12; }

Num sqrt_num(const Num& x, long sig) {
    if (x.neg) throw Failure{Fault::Domain, "square root of a negative number"};
    if (x.zero()) return Num{};
    // x = c * 10^e with e even and c long enough for sig + 2 digits of the
    // root; the integer root of c is then the root's coefficient.
    long k = std::max(0L, 2 * (sig + 2) - static_cast<long>(x.coef.size()));
    if ((x.exp - k) % 2 != 0) ++k;
    const Nat c = shift(x.coef, k);
    Nat r = shift(Nat{1}, (static_cast<long>(c.size()) + 1) / 2);  // above the root
    for (int step = 0; step < 10000; ++step) {
        Nat rem;
        Nat next = divmod(add(r, divmod(c, r, rem)), Nat{2}, rem);
        if (cmp(next, r) >= 0) break;
        r = next;
    }
    Num s;
    s.coef = r;
    s.exp = (x.exp - k) / 2;
    return round_result(normal(s), sig);
}

Num ln_reduced(Num m, long p);

// ln 10 at p digits, kept per precision.
const Num& ln10(long p) {
    static std::map<long, Num> cache;
    auto it = cache.find(p);
    if (it == cache.end()) it = cache.emplace(p, ln_reduced(num(10), p)).first;
    return it->second;
}

// ln m for 1 <= m <= 10: square roots bring m close to 1, where
// ln m = 2 atanh((m - 1) / (m + 1)) converges in a few terms.
Num ln_reduced(Num m, long p) {
    const Num one = num(1), near = div(num(101), num(100), p);
    long halvings = 0;
    while (cmp(m, near) > 0) {
        if (halvings > 64) throw Failure{};
        m = sqrt_num(m, p);
        ++halvings;
    }
    const Num z = div(sub(m, one), add(m, one), p);
    if (z.zero()) return Num{};
    const Num z2 = round_sig(mul(z, z), p);
    Num term = z, sum = z;
    const long last = z.mag() - p - 2;
    for (long n = 3; n < 1000; n += 2) {
        term = round_sig(mul(term, z2), p);
        const Num t = div(term, num(n), p);
        if (t.zero() || t.mag() < last) break;
        sum = add(sum, t);
    }
    sum = round_sig(mul(sum, num(2)), p);
    for (long i = 0; i < halvings; ++i) sum = mul(sum, num(2));
    return round_sig(sum, p);
}

Num ln_num(const Num& x, long p) {
    if (x.neg || x.zero()) throw Failure{Fault::Domain, "logarithm of a number not above 0"};
    // x = m * 10^k with 1 <= m < 10.
    const long k = x.mag() - 1;
    Num m = x;
    m.exp -= k;
    return round_sig(add(ln_reduced(m, p), mul(num(k), ln10(p))), p);
}

Num exp_num(const Num& x, long p) {
    // e^230.3 passes 10^100, the largest value there is.
    if (cmp(x, num(231)) > 0) throw Failure{};
    if (cmp(x, num(-1000000)) < 0) throw Failure{};
    // x = n ln 10 + r with |r| small; e^x = 10^n e^r.
    const Num& l10 = ln10(p + 5);
    long n = 0;
    small_integer(trunc_int(div(x, l10, p)), n);
    Num r = round_sig(sub(x, mul(num(n), l10)), p);
    long halvings = 0;
    const Num small = div(num(1), num(100), p);
    while (cmp(r.neg ? neg(r) : r, small) > 0) {
        if (halvings > 64) throw Failure{};
        r = div(r, num(2), p + 2);
        ++halvings;
    }
    Num sum = num(1), term = num(1);
    for (long i = 1; i < 200; ++i) {
        term = div(mul(term, r), num(i), p + 2);
        if (term.zero() || term.mag() < -p - 3) break;
        sum = add(sum, term);
    }
    for (long i = 0; i < halvings; ++i) sum = round_sig(mul(sum, sum), p + 2);
    sum.exp += n;
    return round_sig(normal(sum), p);
}

Num pow_num(const Num& a, const Num& b, int accuracy) {
    long n = 0;
    if (small_integer(b, n) && n > -1000000000L && n < 1000000000L) {
        if (n == 0) return num(1);
        if (a.zero()) {
            if (n < 0) throw kDivisionByZero;
            return Num{};
        }
        // Exact while the coefficient stays within bounds, then at working
        // precision (the result is rounded anyway).
        Num result = num(1), base = a;
        const long p = working(accuracy);
        const auto step = [&](const Num& x, const Num& y) {
            Nat c = mul(x.coef, y.coef);
            Num r;
            r.neg = x.neg != y.neg;
            r.exp = x.exp + y.exp;
            r.coef = std::move(c);
            trim(r.coef);
            if (r.coef.size() > kMaxCoef) r = drop_digits(r, static_cast<long>(r.coef.size()) - p);
            return normal(r);
        };
        for (unsigned long e = static_cast<unsigned long>(n < 0 ? -n : n);;) {
            if (e & 1) result = step(result, base);
            e >>= 1;
            if (!e) break;
            base = step(base, base);
        }
        return n < 0 ? div(num(1), result, accuracy) : result;
    }
    if (a.neg) throw Failure{Fault::Domain, "fractional power of a negative number"};
    if (a.zero()) {
        if (b.neg) throw kDivisionByZero;
        return Num{};
    }
    const long p = working(accuracy);
    return round_sig(exp_num(round_sig(mul(b, ln_num(a, p)), p), p), accuracy);
}

bool parse(std::string_view s, Num& out) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    if (s.empty() || s.size() > kMaxText) return false;
    Num x;
    if (s.front() == '-' || s.front() == '+') {
        x.neg = s.front() == '-';
        s.remove_prefix(1);
    }
    bool point = false, digit = false;
    Nat msd_first;
    for (char c : s) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
            msd_first.push_back(static_cast<std::uint8_t>(c - '0'));
            if (point) --x.exp;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    x.coef.assign(msd_first.rbegin(), msd_first.rend());
    try {
        out = normal(x);
    } catch (const Failure&) {
        return false;
    }
    return true;
}

std::string format(const Num& x) {
    if (x.zero()) return "0";
    std::string digits;
    for (std::size_t i = x.coef.size(); i-- > 0;) digits += static_cast<char>('0' + x.coef[i]);
    std::string s;
    if (x.exp >= 0) {
        s = digits + std::string(static_cast<std::size_t>(x.exp), '0');
    } else {
        const long frac = -x.exp;
        if (frac >= static_cast<long>(digits.size()))
            s = "0." + std::string(static_cast<std::size_t>(frac) - digits.size(), '0') + digits;
        else
            s = digits.substr(0, digits.size() - static_cast<std::size_t>(frac)) + "." +
                digits.substr(digits.size() - static_cast<std::size_t>(frac));
    }
    return x.neg ? "-" + s : s;
}

int clamp_accuracy(int accuracy) { return std::clamp(accuracy, kMinAccuracy, kMaxAccuracy); }

// The text of a result: exact when it fits, else rounded, else "ERR".
std::string result_text(const Num& x, int accuracy) {
    if (x.mag() < -static_cast<long>(kMaxText)) return kError;
    std::string s = format(x);
    if (s.size() > kMaxText) s = format(round_result(x, accuracy));
    return s.size() > kMaxText ? kError : s;
}

Num apply(char op, const Num& a, const Num& b, int accuracy) {
    switch (op) {
        case '+': return add(a, b);
        case '-': return sub(a, b);
        case '*': return mul(a, b);
        case '/': return div(a, b, accuracy);
        case '%': return mod(a, b);
        case '^': return pow_num(a, b, accuracy);
    }
    throw syntax("unknown operator");
}

// The digits of a number as written, from its first digit that is not a
// leading zero ("0.0012" has 2, "120.0" has 4, "0" none).
std::size_t written_digits(std::string_view s) {
    std::size_t n = 0;
    bool leading = true;
    for (char c : s) {
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++n;
    }
    return n;
}

// How a parser works: the demacs' evaluate gives `accuracy` digits where a
// value is not exact, step by step; compute (the arithmetic on a line)
// carries guard digits inside and holds every number it reads and the
// result to `accuracy` digits.
struct Mode {
    int accuracy;
    bool strict;
    long inner() const { return strict ? accuracy + 3 : accuracy; }
};

// Recursive descent over an expression:
//   expr    := term { (+|-) term }
//   term    := unary { (*|/|%) unary }
//   unary   := (-|+) unary | power
//   power   := primary [ ^ unary ]
//   primary := number | ( expr ) | name ( expr [, expr] )
class Parser {
public:
    Parser(std::string_view s, Mode mode) : s_(s), mode_(mode) {}

    Num run() {
        try {
            Num x = expr();
            skip();
            if (i_ != s_.size()) throw fail(s_[i_] == ')' ? "'(' missing" : "operator expected");
            return x;
        } catch (Failure& f) {
            if (f.at == std::string_view::npos) f.at = std::min(i_, s_.size());
            throw;
        }
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    Mode mode_;
    int depth_ = 0;

    Failure fail(const char* why) const {
        Failure f = syntax(why);
        f.at = i_;
        return f;
    }
    // Runs an operation; a failure without a place of its own is put at
    // the operator.
    template <class F>
    Num at_operator(std::size_t op, F&& f) {
        try {
            return f();
        } catch (Failure& e) {
            if (e.at == std::string_view::npos) e.at = op;
            throw;
        }
    }
    void skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    bool eat(char c) {
        skip();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c, const char* why) {
        if (!eat(c)) throw fail(why);
    }
    // Parentheses and signs nest at most so deep (a parenthesis counts two).
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.depth_ > 300) throw p.fail("nested too deeply");
        }
        ~Nest() { --p.depth_; }
    };

    Num expr() {
        Nest nest(*this);
        Num x = term();
        for (;;) {
            skip();
            const std::size_t op = i_;
            if (eat('+')) {
                Num y = term();
                x = at_operator(op, [&] { return add(x, y); });
            } else if (eat('-')) {
                Num y = term();
                x = at_operator(op, [&] { return sub(x, y); });
            } else {
                return x;
            }
        }
    }
    Num term() {
        Num x = unary();
        for (;;) {
            skip();
            if (i_ >= s_.size()) return x;
            const char c = s_[i_];
            if (c != '*' && c != '/' && c != '%') return x;
            const std::size_t op = i_++;
            Num y = unary();
            x = at_operator(op, [&] { return apply(c, x, y, static_cast<int>(mode_.inner())); });
        }
    }
    Num unary() {
        Nest nest(*this);
        if (eat('-')) return neg(unary());
        if (eat('+')) return unary();
        Num x = primary();
        skip();
        const std::size_t op = i_;
        if (eat('^')) {
            Num y = unary();
            x = at_operator(op, [&] { return pow_num(x, y, static_cast<int>(mode_.inner())); });
        }
        return x;
    }
    Num primary() {
        skip();
        if (eat('(')) {
            Num x = expr();
            expect(')', "')' missing");
            return x;
        }
        const std::size_t start = i_;
        if (i_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[i_])))) {
            while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) ++i_;
            std::string name(s_.substr(start, i_ - start));
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return call(name, start);
        }
        while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.')) ++i_;
        Num x;
        const std::string_view literal = s_.substr(start, i_ - start);
        if (i_ == start) throw fail(i_ < s_.size() ? "number expected" : "number missing at the end");
        if (!parse(literal, x)) {
            i_ = start;
            throw fail("no number");
        }
        if (mode_.strict && written_digits(literal) > static_cast<std::size_t>(mode_.accuracy))
            throw Failure{Fault::TooLong, "number too long for the accuracy", start};
        return x;
    }
    Num call(const std::string& name, std::size_t start) {
        static const char* const known[] = {"round", "sqrt", "ln", "exp", "abs"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) ==
            std::end(known)) {
            i_ = start;
            throw fail("unknown function");
        }
        expect('(', "'(' missing after the function");
        Num x = expr();
        const long p = working(mode_.accuracy);
        const long sig = mode_.inner();
        Num r;
        try {
            if (name == "round") {
                long places = 0;
                if (eat(',')) {
                    const std::size_t arg = i_;
                    if (!small_integer(expr(), places) || places < 0 || places > kMaxIntDigits)
                        throw Failure{Fault::Domain, "round to a whole number of places from 0", arg};
                }
                r = round_places(x, places);
            } else if (name == "sqrt") {
                r = sqrt_num(x, sig);
            } else if (name == "ln") {
                r = round_sig(ln_num(x, p), sig);
            } else if (name == "exp") {
                r = round_sig(exp_num(x, p), sig);
            } else {
                r = x;
                r.neg = false;
            }
        } catch (Failure& e) {
            if (e.at == std::string_view::npos) e.at = start;
            throw;
        }
        expect(')', "')' missing");
        return r;
    }
};

// compute's last step: `accuracy` significant digits, and no more digits
// before the point than that.
std::string strict_text(const Num& x, int accuracy) {
    const Num r = round_sig(x, accuracy);
    if (r.mag() > accuracy) throw Failure{Fault::TooLong, "result too long for the accuracy"};
    const std::string s = format(r);
    if (s.size() > kMaxText) throw Failure{};
    return s;
}

Computed failed(const Failure& f) {
    Computed c;
    c.text = kError;
    c.fault = f.fault;
    c.why = f.why;
    c.at = f.at == std::string_view::npos ? 0 : f.at;
    return c;
}

}  // namespace

bool is_number(std::string_view text) {
    Num x;
    return parse(text, x);
}

std::string arith(std::string_view a, std::string_view b, std::string_view op, int accuracy) {
    accuracy = clamp_accuracy(accuracy);
    Num x, y;
    if (op.empty() || !parse(a, x) || !parse(b, y)) return kError;
    try {
        return result_text(apply(op.front(), x, y, accuracy), accuracy);
    } catch (const Failure&) {
        return kError;
    }
}

std::string evaluate(std::string_view expression, int accuracy) {
    accuracy = clamp_accuracy(accuracy);
    try {
        return result_text(Parser(expression, Mode{accuracy, false}).run(), accuracy);
    } catch (const Failure&) {
        return kError;
    }
}

Computed compute(std::string_view expression, int accuracy) {
    accuracy = clamp_accuracy(accuracy);
    Parser parser(expression, Mode{accuracy, true});
    try {
        Num x = parser.run();
        Computed c;
        c.text = strict_text(x, accuracy);
        return c;
    } catch (Failure& f) {
        if (f.at == std::string_view::npos) f.at = expression.size();
        return failed(f);
    }
}

Computed combine(const std::vector<std::string>& numbers, char op, int accuracy) {
    accuracy = clamp_accuracy(accuracy);
    try {
        if (numbers.empty() || std::string_view("+-*/%").find(op) == std::string_view::npos)
            throw syntax("nothing to compute");
        std::vector<Num> v(numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (!parse(numbers[i], v[i])) throw Failure{Fault::Syntax, "no number", i};
            if (written_digits(numbers[i]) > static_cast<std::size_t>(accuracy))
                throw Failure{Fault::TooLong, "number too long for the accuracy", i};
        }
        const long p = working(accuracy);
        // Sums are exact; a product keeps working digits, so that a long
        // column cannot grow its coefficient without end.
        const auto sum = [&](std::size_t from) {
            Num s;
            for (std::size_t i = from; i < v.size(); ++i) s = add(s, v[i]);
            return s;
        };
        const auto product = [&](std::size_t from) {
            Num s = num(1);
            for (std::size_t i = from; i < v.size(); ++i) s = round_sig(mul(s, v[i]), p);
            return s;
        };
        // A zero decides a product or a quotient whatever the other numbers
        // would grow to.
        for (std::size_t i = op == '/' ? 1 : v.size(); i < v.size(); ++i)
            if (v[i].zero()) throw Failure{Fault::DivisionByZero, "division by zero", i};
        if ((op == '*' || op == '/') &&
            std::any_of(v.begin(), op == '/' ? v.begin() + 1 : v.end(), [](const Num& x) { return x.zero(); }))
            return Computed{"0"};
        Num r;
        switch (op) {
            case '+': r = sum(0); break;
            case '-': r = sub(v[0], sum(1)); break;
            case '*': r = product(0); break;
            case '/': r = div(v[0], product(1), p); break;
            default: r = div(sum(0), num(static_cast<long>(v.size())), p); break;
        }
        Computed c;
        c.text = strict_text(r, accuracy);
        return c;
    } catch (Failure& f) {
        if (f.at == std::string_view::npos) f.at = 0;
        return failed(f);
    }
}

}  // namespace decimal
