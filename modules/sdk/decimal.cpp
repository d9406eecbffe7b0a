#include "modules/sdk/decimal.h"

#include "modules/sdk/rational.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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
    // compute: the working digits did not settle it; more may.
    bool undetermined = false;
};

Failure syntax(const char* why) { return Failure{Fault::Syntax, why}; }
constexpr Failure kDivisionByZero{Fault::DivisionByZero, "division by zero"};
constexpr Failure kTooLarge{Fault::Range, "result too large"};
constexpr Failure kTooSmall{Fault::Range, "result too small"};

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
    if (x.mag() > kMaxIntDigits) throw kTooLarge;
    if (x.coef.size() > kMaxCoef) throw Failure{};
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
    // e^230.3 passes 10^100, the largest value there is; below e^-239 a
    // value has no text of kMaxText characters.
    if (cmp(x, num(231)) > 0) throw kTooLarge;
    if (cmp(x, num(-240)) < 0) throw kTooSmall;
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
    sum = round_sig(sum, p + 2);
    for (long i = 0; i < halvings; ++i) sum = round_sig(mul(sum, sum), p + 2);
    sum.exp += n;
    return round_sig(normal(sum), p);
}

// log10 |x| for x not zero, near enough for bounds.
double log10_abs(const Num& x) {
    double lead = 0;
    long k = 0;
    for (std::size_t i = x.coef.size(); i-- > 0 && k < 15; ++k) lead = lead * 10 + x.coef[i];
    return std::log10(lead) + static_cast<double>(x.mag() - k);
}

// A power whose value cannot be written is refused before it is computed:
// |a|^n is about 10^(n log10 |a|).
void check_power_size(double log10_result) {
    if (log10_result > kMaxIntDigits + 1) throw kTooLarge;
    if (log10_result < -static_cast<double>(kMaxText) - 2) throw kTooSmall;
}

Num pow_num(const Num& a, const Num& b, int accuracy) {
    long n = 0;
    if (small_integer(b, n) && n > -1000000000L && n < 1000000000L) {
        if (n == 0) return num(1);
        if (a.zero()) {
            if (n < 0) throw kDivisionByZero;
            return Num{};
        }
        if (!(a.coef.size() == 1 && a.coef[0] == 1 && a.exp == 0))
            check_power_size(static_cast<double>(n) * log10_abs(a));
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
    const Num y = round_sig(mul(b, ln_num(a, p)), p);
    return round_sig(exp_num(y, p), accuracy);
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


// The demacs' arithmetic (evaluate, arith): decimals, `accuracy` digits
// where a value is not exact, step by step.
struct DecimalOps {
    using Value = Num;
    static constexpr bool strict = false;
    int accuracy;

    bool number(std::string_view literal, Num& out) const { return parse(literal, out); }
    Num negated(const Num& a) const { return neg(a); }
    Num sum(const Num& a, const Num& b) const { return add(a, b); }
    Num difference(const Num& a, const Num& b) const { return sub(a, b); }
    Num operation(char op, const Num& a, const Num& b) const { return apply(op, a, b, accuracy); }
    Num power(const Num& a, const Num& b) const { return pow_num(a, b, accuracy); }
    Num rounded(const Num& x, long places) const { return round_places(x, places); }
    bool whole(const Num& x, long& n) const { return small_integer(x, n); }
    Num function(const std::string& name, const Num& x) const {
        const long p = working(accuracy);
        if (name == "sqrt") return sqrt_num(x, accuracy);
        if (name == "ln") return round_sig(ln_num(x, p), accuracy);
        if (name == "exp") return round_sig(exp_num(x, p), accuracy);
        Num r = x;
        r.neg = false;
        return r;
    }
};

// --- compute: exact rationals, and bounds on the error of the rest -------

using rational::Big;
using rational::Rat;

// An exact value grows to at most so many digits in its numerator and
// denominator; beyond that it is carried as an approximation.
constexpr long kMaxExactDigits = 1000;

Rat to_rat(const Num& x) {
    std::string digits;
    for (std::size_t i = x.coef.size(); i-- > 0;) digits += static_cast<char>('0' + x.coef[i]);
    return rational::from_decimal(x.neg, Big::from_digits(digits), x.exp);
}

// x to `sig` significant digits, as a rational.
Rat rounded_rat(const Rat& x, long sig) {
    if (x.zero()) return x;
    const rational::Rounded r = rational::round_sig(x, sig);
    return rational::from_decimal(x.neg, Big::from_digits(r.digits), r.exp);
}

// x to `sig` significant digits, as a decimal of the functions; `exact`
// tells whether that is x itself.
Num to_num(const Rat& x, long sig, bool* exact = nullptr) {
    if (exact) *exact = true;
    if (x.zero()) return Num{};
    const rational::Rounded r = rational::round_sig(x, sig);
    if (exact) *exact = r.exact;
    Num n;
    n.neg = x.neg;
    n.exp = r.exp;
    for (std::size_t i = r.digits.size(); i-- > 0;) n.coef.push_back(static_cast<std::uint8_t>(r.digits[i] - '0'));
    return normal(n);
}

Rat rat(long v) { return rational::make(v < 0, Big(static_cast<std::uint64_t>(v < 0 ? -v : v)), Big(1)); }

double signed_value(const Rat& x) {
    if (x.zero()) return 0;
    const double v = std::pow(10.0, x.log10());
    return x.neg ? -v : v;
}

double log10_of(const Num& x) { return x.zero() ? -1e9 : log10_abs(x); }

// A value of compute: a rational, exact, or an approximation of the true
// value with a bound on its relative error.
struct Val {
    Rat r;
    double rel = 0;  // 0: exact
    bool exact() const { return rel == 0; }
};

// Every value a rational where the operations allow it (+ - * / % and ^
// with a whole exponent); the functions sqrt, ln, exp and other powers are
// computed at `working` digits with a bound on their error, and the bounds
// follow the value through the operations. A sum, a remainder or a
// rounding that the error leaves undecided is taken at the nearest exact
// value (0, a whole quotient, the rounding boundary): a cancellation that
// leaves only noise is 0. Such a guess, and a result not known to
// `accuracy` digits, ask for more working digits (compute runs again).
class ExactOps {
public:
    using Value = Val;
    static constexpr bool strict = true;
    int accuracy;

    ExactOps(int acc, long working) : accuracy(acc), p_(working) {}
    bool guessed() const { return guessed_; }

    bool number(std::string_view literal, Val& out) const {
        Num x;
        if (!parse(literal, x)) return false;
        out = Val{to_rat(x)};
        return true;
    }
    Val negated(Val a) const {
        a.r = -a.r;
        return a;
    }
    Val sum(const Val& a, const Val& b) { return added(a, b); }
    Val difference(const Val& a, const Val& b) { return added(a, negated(b)); }
    Val operation(char op, const Val& a, const Val& b) {
        const double rel = a.exact() && b.exact() ? 0 : a.rel + b.rel + a.rel * b.rel;
        switch (op) {
            case '*': return checked(Val{a.r * b.r, rel});
            case '/':
                if (b.r.zero()) throw kDivisionByZero;
                return checked(Val{a.r / b.r, rel});
            case '%': return remainder(a, b);
        }
        throw syntax("unknown operator");
    }
    Val power(const Val& a, const Val& b) {
        Val e = b;
        // An exponent within its noise of a whole number is that number.
        if (!e.exact()) {
            const Rat n = rational::round_places(e.r, 0);
            if (within_noise(e.r - n, e)) {
                e = Val{n};
                guessed_ = true;
            }
        }
        if (e.exact() && e.r.integer()) return whole_power(a, e.r);
        return real_power(a, e);
    }
    Val rounded(const Val& x, long places) {
        if (x.exact()) return checked(Val{rational::round_places(x.r, places)});
        const Rat scale = rational::from_decimal(false, Big(1), places);
        const Rat v = x.r * scale;
        const double noise = v.log10() + std::log10(x.rel);  // log10 of the error of v
        if (noise >= std::log10(0.25)) {
            // The value does not hold so many places: rounding there moves
            // it less than its own error.
            Val r = x;
            r.rel += 0.5 * std::pow(10.0, -static_cast<double>(places) - x.r.log10());
            return checked(r);
        }
        const Rat t = rational::trunc(v);
        const Rat d = rational::abs(rational::abs(v - t) - rational::make(false, Big(1), Big(2)));
        if (d.zero() || d.log10() <= noise) {
            guessed_ = true;  // on the boundary: away from zero
            return checked(Val{(t + rat(v.neg ? -1 : 1)) / scale});
        }
        return checked(Val{rational::round_places(x.r, places)});
    }
    bool whole(const Val& x, long& n) {
        Rat w = x.r;
        if (!x.exact()) {
            w = rational::round_places(x.r, 0);
            if (!within_noise(x.r - w, x)) return false;
            guessed_ = true;
        }
        if (!w.integer() || w.num.digits() > 9) return false;
        n = std::stol(w.num.text());
        if (w.neg) n = -n;
        return true;
    }
    Val function(const std::string& name, const Val& x) {
        if (name == "sqrt") return square_root(x);
        if (name == "ln") return logarithm(x);
        if (name == "exp") return exponential(x);
        return Val{rational::abs(x.r), x.rel};
    }

private:
    long p_;
    bool guessed_ = false;

    double unit(long digits) const { return std::pow(10.0, -static_cast<double>(digits)); }

    // Whether d (a difference from the value x) is within the error of x.
    static bool within_noise(const Rat& d, const Val& x) {
        return d.zero() || (!x.r.zero() && d.log10() <= x.r.log10() + std::log10(x.rel));
    }

    // Every value can be written: below 10^100 and, unless 0, not below
    // 10^-100. An approximation keeps a few digits beyond the working ones.
    Val checked(Val v) const {
        if (v.r.zero()) return Val{};
        if (v.exact() && v.r.size() > kMaxExactDigits) v.rel = unit(p_ + 2);
        if (!v.exact()) {
            v.r = rounded_rat(v.r, p_ + 3);
            v.rel += unit(p_ + 2);
        }
        const long m = v.r.magnitude();
        if (m >= kMaxIntDigits) throw kTooLarge;
        if (m < -kMaxIntDigits) throw kTooSmall;
        return v;
    }

    Val added(const Val& a, const Val& b) {
        const Rat s = a.r + b.r;
        if (a.exact() && b.exact()) return checked(Val{s});
        double rel = 0;
        if (!s.zero()) {
            const double ls = s.log10();
            for (const Val* x : {&a, &b})
                if (!x->exact() && !x->r.zero()) rel += std::pow(10.0, x->r.log10() - ls) * x->rel;
        }
        if (s.zero() || rel >= 1) {
            guessed_ = true;  // nothing but noise left
            return Val{};
        }
        return checked(Val{s, rel});
    }

    // a - b * trunc(a / b), the sign of a. With an approximation in it the
    // quotient's integer part must be sure, or the quotient within its
    // error of a whole number, which leaves a remainder of 0.
    Val remainder(const Val& a, const Val& b) {
        if (b.r.zero()) throw kDivisionByZero;
        if (a.r.zero()) return Val{};
        if (a.exact() && b.exact()) return checked(Val{a.r - b.r * rational::trunc(a.r / b.r)});
        const Rat q = a.r / b.r;
        const double noise = q.log10() + std::log10(a.rel + b.rel + a.rel * b.rel);
        if (noise >= std::log10(0.25))
            throw Failure{Fault::Range, "quotient too long for the remainder", std::string_view::npos, true};
        const Rat d = q - rational::round_places(q, 0);
        if (d.zero() || d.log10() <= noise) {
            guessed_ = true;
            return Val{};
        }
        const Rat k = rational::trunc(q), bk = b.r * k;
        const Rat r = a.r - bk;
        const double lr = r.log10();
        double rel = std::pow(10.0, a.r.log10() - lr) * a.rel;
        if (!bk.zero()) rel += std::pow(10.0, bk.log10() - lr) * b.rel;
        if (rel >= 1) {
            guessed_ = true;
            return Val{};
        }
        return checked(Val{r, rel});
    }

    Val whole_power(const Val& a, const Rat& n) {
        if (n.zero()) return Val{rat(1)};
        if (a.r.zero()) {
            if (n.neg) throw kDivisionByZero;
            return Val{};
        }
        const bool unit_base = a.r.num.one() && a.r.den.one();
        if (unit_base && a.exact()) return Val{rat(a.r.neg && n.num.odd() ? -1 : 1)};
        // An exponent of 19 digits or more makes every other base too
        // large or too small.
        if (n.num.digits() > 18) {
            if ((rational::cmp(rational::abs(a.r), rat(1)) > 0) != n.neg) throw kTooLarge;
            throw kTooSmall;
        }
        const unsigned long e = std::stoul(n.num.text());
        const double log10_result = a.r.log10() * static_cast<double>(e) * (n.neg ? -1 : 1);
        if (log10_result > kMaxIntDigits + 1) throw kTooLarge;
        if (log10_result < -kMaxIntDigits - 2) throw kTooSmall;
        if (a.exact() && e <= static_cast<unsigned long>(kMaxExactDigits) &&
            a.r.size() * static_cast<long>(e) <= kMaxExactDigits) {
            const Rat x = rational::power(a.r, e);
            return checked(Val{n.neg ? rat(1) / x : x});
        }
        // By squaring, rounded at each step to digits enough for e.
        const long q = p_ + static_cast<long>(std::to_string(e).size()) + 3;
        Rat base = rounded_rat(a.r, q), x = rat(1);
        long steps = 0;
        for (unsigned long k = e; k; k >>= 1) {
            if (k & 1) x = rounded_rat(x * base, q);
            if (k > 1) base = rounded_rat(base * base, q);
            steps += 2;
        }
        if (n.neg) x = rounded_rat(rat(1) / x, q);
        const double rel = std::expm1(static_cast<double>(e) * a.rel) + static_cast<double>(steps + 2) * unit(q - 1);
        return checked(Val{x, rel});
    }

    Val real_power(const Val& a, const Val& e) {
        if (a.r.neg) throw Failure{Fault::Domain, "fractional power of a negative number"};
        if (a.r.zero()) {
            if (e.r.neg) throw kDivisionByZero;
            return Val{};
        }
        if (a.exact() && a.r.num.one() && a.r.den.one()) return Val{rat(1)};
        const double log10_result = a.r.log10() * signed_value(e.r);
        if (log10_result > kMaxIntDigits + 1) throw kTooLarge;
        if (log10_result < -kMaxIntDigits - 2) throw kTooSmall;
        // a^e = exp(e ln a), |e ln a| below 240: six digits more than the
        // working ones keep its absolute error below 10^-p.
        const long w = p_ + 6;
        const Num ln_a = ln_num(to_num(a.r, w + 2), w);
        const Num y = round_sig(mul(to_num(e.r, w + 2), ln_a), w);
        const double ln_err = a.rel + unit(w + 1) + std::pow(10.0, log10_of(ln_a)) * unit(w - 3);
        const double y_err = std::pow(10.0, e.r.log10()) * ln_err + std::pow(10.0, log10_of(y)) * (e.rel + unit(w - 1));
        return checked(Val{to_rat(exp_num(y, w)), std::expm1(y_err) + unit(w - 3)});
    }

    Val square_root(const Val& x) {
        if (x.r.neg) throw Failure{Fault::Domain, "square root of a negative number"};
        if (x.r.zero()) return Val{};
        const long w = p_ + 3;
        bool whole_argument = false;
        const Num root = sqrt_num(to_num(x.r, w + 2, &whole_argument), w);
        const Rat s = to_rat(root);
        if (x.exact() && whole_argument && rational::cmp(s * s, x.r) == 0) return checked(Val{s});
        return checked(Val{s, x.rel / 2 + unit(w - 2)});
    }

    Val logarithm(const Val& x) {
        if (x.r.neg || x.r.zero()) throw Failure{Fault::Domain, "logarithm of a number not above 0"};
        if (x.exact() && x.r.num.one() && x.r.den.one()) return Val{};
        const long w = p_ + 3;
        const Num y = ln_num(to_num(x.r, w + 2), w);
        if (y.zero()) {
            guessed_ = true;
            return Val{};
        }
        const double size = std::pow(10.0, log10_of(y));
        const double err = x.rel + unit(w + 1) + size * unit(w - 3);
        if (err >= size) {
            guessed_ = true;
            return Val{};
        }
        return checked(Val{to_rat(y), err / size});
    }

    Val exponential(const Val& x) {
        if (x.r.zero()) return Val{rat(1)};
        const long w = p_ + 3;
        const double size = std::pow(10.0, x.r.log10());
        const Num y = exp_num(to_num(x.r, w + 3), w);
        return checked(Val{to_rat(y), std::expm1(size * (x.rel + unit(w + 2))) + unit(w - 3)});
    }
};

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

// Recursive descent over an expression, with the arithmetic of Ops:
//   expr    := term { (+|-) term }
//   term    := unary { (*|/|%) unary }
//   unary   := (-|+) unary | power
//   power   := primary [ ^ unary ]
//   primary := number | ( expr ) | name ( expr [, expr] )
// A strict parser (compute) refuses a number with more digits than the
// accuracy.
template <class Ops>
class Parser {
public:
    using V = typename Ops::Value;
    Parser(std::string_view s, Ops& ops) : s_(s), ops_(ops) {}

    V run() {
        try {
            V x = expr();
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
    Ops& ops_;
    int depth_ = 0;

    Failure fail(const char* why) const {
        Failure f = syntax(why);
        f.at = i_;
        return f;
    }
    // Runs an operation; a failure without a place of its own is put at
    // the operator.
    template <class F>
    V at_operator(std::size_t op, F&& f) {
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

    V expr() {
        Nest nest(*this);
        V x = term();
        for (;;) {
            skip();
            const std::size_t op = i_;
            if (eat('+')) {
                V y = term();
                x = at_operator(op, [&] { return ops_.sum(x, y); });
            } else if (eat('-')) {
                V y = term();
                x = at_operator(op, [&] { return ops_.difference(x, y); });
            } else {
                return x;
            }
        }
    }
    V term() {
        V x = unary();
        for (;;) {
            skip();
            if (i_ >= s_.size()) return x;
            const char c = s_[i_];
            if (c != '*' && c != '/' && c != '%') return x;
            const std::size_t op = i_++;
            V y = unary();
            x = at_operator(op, [&] { return ops_.operation(c, x, y); });
        }
    }
    V unary() {
        Nest nest(*this);
        if (eat('-')) return ops_.negated(unary());
        if (eat('+')) return unary();
        V x = primary();
        skip();
        const std::size_t op = i_;
        if (eat('^')) {
            V y = unary();
            x = at_operator(op, [&] { return ops_.power(x, y); });
        }
        return x;
    }
    V primary() {
        skip();
        if (eat('(')) {
            V x = expr();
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
        V x;
        const std::string_view literal = s_.substr(start, i_ - start);
        if (i_ == start) throw fail(i_ < s_.size() ? "number expected" : "number missing at the end");
        if (!ops_.number(literal, x)) {
            i_ = start;
            throw fail("no number");
        }
        if (Ops::strict && written_digits(literal) > static_cast<std::size_t>(ops_.accuracy))
            throw Failure{Fault::TooLong, "number too long for the accuracy", start};
        return x;
    }
    V call(const std::string& name, std::size_t start) {
        static const char* const known[] = {"round", "sqrt", "ln", "exp", "abs"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) ==
            std::end(known)) {
            i_ = start;
            throw fail("unknown function");
        }
        expect('(', "'(' missing after the function");
        V x = expr();
        V r;
        try {
            if (name == "round") {
                long places = 0;
                if (eat(',')) {
                    const std::size_t arg = i_;
                    if (!ops_.whole(expr(), places) || places < 0 || places > kMaxIntDigits)
                        throw Failure{Fault::Domain, "round to a whole number of places from 0", arg};
                }
                r = ops_.rounded(x, places);
            } else {
                r = ops_.function(name, x);
            }
        } catch (Failure& e) {
            if (e.at == std::string_view::npos) e.at = start;
            throw;
        }
        expect(')', "')' missing");
        return r;
    }
};

// compute's last step: `accuracy` significant digits, written plainly.
std::string exact_text(const Val& v, int accuracy) {
    if (v.r.zero()) return "0";
    const rational::Rounded r = rational::round_sig(v.r, accuracy);
    Num n;
    n.neg = v.r.neg;
    n.exp = r.exp;
    for (std::size_t i = r.digits.size(); i-- > 0;) n.coef.push_back(static_cast<std::uint8_t>(r.digits[i] - '0'));
    if (n.mag() > kMaxIntDigits) throw kTooLarge;
    const std::string s = format(normal(n));
    if (s.size() > kMaxText) throw n.mag() > 0 ? kTooLarge : kTooSmall;
    return s;
}

// combine's last step: `accuracy` significant digits, and no more digits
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
    DecimalOps ops{clamp_accuracy(accuracy)};
    try {
        return result_text(Parser<DecimalOps>(expression, ops).run(), ops.accuracy);
    } catch (const Failure&) {
        return kError;
    }
}

Computed compute(std::string_view expression, int accuracy) {
    accuracy = clamp_accuracy(accuracy);
    // A result is settled when its error cannot change its rounding to
    // `accuracy` digits but at a boundary; a guess or a result not settled
    // is computed again with 30 more working digits, three times at most.
    const long first = working(accuracy), last = first + 90;
    const double settled = std::pow(10.0, -(accuracy + 2));
    for (long p = first;; p += 30) {
        ExactOps ops(accuracy, p);
        try {
            const Val v = Parser<ExactOps>(expression, ops).run();
            if ((v.rel > settled || ops.guessed()) && p < last) continue;
            Computed c;
            // Still not settled: an error as large as the value is noise.
            c.text = v.rel >= 1 ? "0" : exact_text(v, accuracy);
            return c;
        } catch (Failure& f) {
            if (f.undetermined && p < last) continue;
            if (f.at == std::string_view::npos) f.at = expression.size();
            return failed(f);
        }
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
