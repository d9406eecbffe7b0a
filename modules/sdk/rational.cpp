/*
 * Exact arithmetic on fractions of unlimited size, with rounding to decimal digits as the last
 * step. Big holds an unsigned whole number as base 10^9 limbs, lowest first, without zero limbs at
 * the top, so zero is an empty list. Rat puts a sign on a numerator and a denominator, and its
 * sums, products and quotients pass through make(), which reduces them by their gcd. Rounding
 * scales the fraction by a power of ten, divides once and decides by the remainder.
 */
#include "modules/sdk/rational.h"

#include <algorithm>
#include <cmath>

namespace rational {

namespace {

constexpr std::uint64_t B = Big::kBase;

// Gives 0 for 0, so digits() relies on a top limb that is not zero.
int digits_of(std::uint32_t v) {
    int n = 0;
    for (; v; v /= 10) ++n;
    return n;
}

}  // namespace

Big::Big(std::uint64_t v) {
    for (; v; v /= B) limbs_.push_back(static_cast<std::uint32_t>(v % B));
}

// Restores the form that cmp(), digits() and zero tests on the limb list depend on; whatever may
// leave a zero limb at the top has to call it.
void Big::trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

// Cuts groups of nine from the right, since the lowest limb comes first: "1234567890" gives the
// limbs 234567890 and 1. The characters must all be digits; leading zeros vanish in trim().
Big Big::from_digits(const std::string& digits) {
    Big r;
    for (long end = static_cast<long>(digits.size()); end > 0; end -= 9) {
        const long begin = std::max(0L, end - 9);
        std::uint32_t limb = 0;
        for (long i = begin; i < end; ++i) limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        r.limbs_.push_back(limb);
    }
    r.trim();
    return r;
}

// Each nine powers of ten are one zero limb, and the rest goes into the top limb: k = 11 gives one
// zero limb and then 100. A negative k gives zero, so callers negate the exponent first.
Big Big::pow10(long k) {
    Big r;
    if (k < 0) return r;
    r.limbs_.assign(static_cast<std::size_t>(k / 9), 0);
    std::uint32_t top = 1;
    for (long i = 0; i < k % 9; ++i) top *= 10;
    r.limbs_.push_back(top);
    return r;
}

long Big::digits() const {
    if (limbs_.empty()) return 0;
    return 9 * static_cast<long>(limbs_.size() - 1) + digits_of(limbs_.back());
}

std::string Big::text() const {
    if (limbs_.empty()) return "0";
    std::string s = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs_[i]);
        // Limbs below the top one need their leading zeros back: the limbs 5 and 1 read
        // 1000000005, not 15.
        s += std::string(9 - part.size(), '0') + part;
    }
    return s;
}

// The two top limbs carry at least ten digits, enough for an estimate; each limb below them adds
// 9. Zero has no logarithm and gets a very low number instead.
double Big::log10() const {
    if (limbs_.empty()) return -1e9;
    const std::size_t n = limbs_.size();
    double top = limbs_[n - 1];
    if (n >= 2) top = top * static_cast<double>(B) + limbs_[n - 2];
    return std::log10(top) + 9.0 * static_cast<double>(n >= 2 ? n - 2 : 0);
}

// More limbs means a larger number only because neither side has zero limbs at the top.
int cmp(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;)
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
}

Big operator+(const Big& a, const Big& b) {
    Big r;
    const std::size_t n = std::max(a.limbs_.size(), b.limbs_.size());
    r.limbs_.resize(n + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t s = carry + (i < a.limbs_.size() ? a.limbs_[i] : 0) + (i < b.limbs_.size() ? b.limbs_[i] : 0);
        r.limbs_[i] = static_cast<std::uint32_t>(s % B);
        carry = s / B;
    }
    r.limbs_[n] = static_cast<std::uint32_t>(carry);
    r.trim();
    return r;
}

// Needs a >= b: the loop runs over a's limbs alone and a borrow out of the last one is dropped.
// The signed sum below compares first for this reason.
Big operator-(const Big& a, const Big& b) {
    Big r = a;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
        std::int64_t d = static_cast<std::int64_t>(r.limbs_[i]) - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
        borrow = d < 0;
        if (borrow) d += static_cast<std::int64_t>(B);
        r.limbs_[i] = static_cast<std::uint32_t>(d);
    }
    r.trim();
    return r;
}

Big operator*(const Big& a, const Big& b) {
    Big r;
    if (a.zero() || b.zero()) return r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        const std::uint64_t x = a.limbs_[i];
        for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
            // The largest case, (B-1) + (B-1)^2 + (B-1), is B^2 - 1 and fits in 64 bits.
            const std::uint64_t t = r.limbs_[i + j] + x * b.limbs_[j] + carry;
            r.limbs_[i + j] = static_cast<std::uint32_t>(t % B);
            carry = t / B;
        }
        for (std::size_t k = i + b.limbs_.size(); carry; ++k) {
            const std::uint64_t t = r.limbs_[k] + carry;
            r.limbs_[k] = static_cast<std::uint32_t>(t % B);
            carry = t / B;
        }
    }
    r.trim();
    return r;
}

// Turns the number itself into the quotient and returns the remainder, working from the top limb
// down. d must not be zero.
std::uint32_t Big::divmod_small(std::uint32_t d) {
    std::uint64_t rem = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        const std::uint64_t cur = rem * B + limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(cur / d);
        rem = cur % d;
    }
    trim();
    return static_cast<std::uint32_t>(rem);
}

// Adds at most one limb for the carry, so m has to be below the base, as the scaling factor in
// divmod() is.
void Big::mul_small(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        const std::uint64_t t = static_cast<std::uint64_t>(limb) * m + carry;
        limb = static_cast<std::uint32_t>(t % B);
        carry = t / B;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
}

// Long division in base 10^9 (Knuth's algorithm D): both are scaled so that
// the divisor's top limb is at least half the base, which keeps every
// estimate of a quotient limb at most two too large.
void divmod(const Big& a, const Big& b, Big& q, Big& r) {
    if (cmp(a, b) < 0) {
        q = Big();
        r = a;
        return;
    }
    if (b.limbs_.size() == 1) {
        q = a;
        r = Big(q.divmod_small(b.limbs_[0]));
        return;
    }
    // A top limb of 1 gives f = 500000000 and so a scaled top limb of at least half the base. The
    // divisor never gains a limb by this, as (top + 1) * f is at most B.
    const std::uint32_t f = static_cast<std::uint32_t>(B / (static_cast<std::uint64_t>(b.limbs_.back()) + 1));
    Big u = a, v = b;
    u.mul_small(f);
    v.mul_small(f);
    const std::size_t n = v.limbs_.size();
    // The dividend needs one limb more than a, even a zero one, because the first step reads u[j +
    // n] above a's top limb.
    if (u.limbs_.size() == a.limbs_.size()) u.limbs_.push_back(0);
    while (u.limbs_.size() < a.limbs_.size() + 1) u.limbs_.push_back(0);
    const std::size_t m = u.limbs_.size() - n - 1;
    q.limbs_.assign(m + 1, 0);
    const std::uint64_t vtop = v.limbs_[n - 1], vnext = v.limbs_[n - 2];
    for (std::size_t j = m + 1; j-- > 0;) {
        const std::uint64_t num = static_cast<std::uint64_t>(u.limbs_[j + n]) * B + u.limbs_[j + n - 1];
        std::uint64_t qhat = num / vtop, rhat = num % vtop;
        // The divisor's second limb corrects the estimate before the costly subtraction. Once rhat
        // reaches the base the right side has outgrown the left, and stopping there also keeps
        // rhat * B within 64 bits.
        while (qhat >= B || qhat * vnext > rhat * B + u.limbs_[j + n - 2]) {
            --qhat;
            rhat += vtop;
            if (rhat >= B) break;
        }
        // u[j .. j+n] -= qhat * v
        std::int64_t borrow = 0;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t p = qhat * v.limbs_[i] + carry;
            carry = p / B;
            std::int64_t d = static_cast<std::int64_t>(u.limbs_[i + j]) - static_cast<std::int64_t>(p % B) - borrow;
            borrow = d < 0;
            if (borrow) d += static_cast<std::int64_t>(B);
            u.limbs_[i + j] = static_cast<std::uint32_t>(d);
        }
        std::int64_t top = static_cast<std::int64_t>(u.limbs_[j + n]) - static_cast<std::int64_t>(carry) - borrow;
        if (top < 0) {
            // One too many: add the divisor back.
            --qhat;
            std::uint64_t c = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t s = static_cast<std::uint64_t>(u.limbs_[i + j]) + v.limbs_[i] + c;
                u.limbs_[i + j] = static_cast<std::uint32_t>(s % B);
                c = s / B;
            }
            // A negative top is -1 here, and the carry of 1 from adding the divisor back makes it
            // 0.
            top += static_cast<std::int64_t>(c);
        }
        u.limbs_[j + n] = static_cast<std::uint32_t>(top);
        q.limbs_[j] = static_cast<std::uint32_t>(qhat);
    }
    q.trim();
    // What is left is below the scaled divisor, so n limbs hold it. It is f times the true
    // remainder, and dividing by f comes out even.
    u.limbs_.resize(n);
    u.trim();
    u.divmod_small(f);
    r = u;
}

// Euclid's algorithm; a smaller first argument just costs one round that swaps the two. 12 and 18
// go to 18 and 12, then 12 and 6, then 6 and 0. With b zero the answer is a.
Big gcd(Big a, Big b) {
    while (!b.zero()) {
        Big q, r;
        divmod(a, b, q, r);
        a = std::move(b);
        b = std::move(r);
    }
    return a;
}

// The exponent of the leading decimal digit, found without dividing. For 1/3 the digit counts give
// e = 0, but 1 is less than 3, so the answer is -1 (0.333...). x must not be zero.
long Rat::magnitude() const {
    const long e = num.digits() - den.digits();
    // 10^(e-1) < |x| < 10^(e+1): is it at least 10^e?
    const bool at_least = e >= 0 ? cmp(num, den * Big::pow10(e)) >= 0 : cmp(num * Big::pow10(-e), den) >= 0;
    return at_least ? e : e - 1;
}

long Rat::size() const { return std::max(num.digits(), den.digits()); }

// Brings a fraction to lowest terms, 6/4 to 3/2, which power() depends on. A zero numerator
// returns the default Rat, dropping the sign and the denominator, so no negative zero arises.
Rat make(bool neg, Big num, Big den) {
    Rat r;
    if (num.zero()) return r;
    const Big g = gcd(num, den);
    if (!g.one()) {
        Big q, rem;
        divmod(num, g, q, rem);
        num = std::move(q);
        divmod(den, g, q, rem);
        den = std::move(q);
    }
    r.neg = neg;
    r.num = std::move(num);
    r.den = std::move(den);
    return r;
}

// The value is coef * 10^exp: 125 with exp -2 becomes 125/100 and is reduced to 5/4.
Rat from_decimal(bool neg, const Big& coef, long exp) {
    if (exp >= 0) return make(neg, coef * Big::pow10(exp), Big(1));
    return make(neg, coef, Big::pow10(-exp));
}

Rat operator-(Rat a) {
    if (!a.zero()) a.neg = !a.neg;
    return a;
}

Rat operator+(const Rat& a, const Rat& b) {
    if (a.zero()) return b;
    if (b.zero()) return a;
    const Big x = a.num * b.den, y = b.num * a.den, d = a.den * b.den;
    if (a.neg == b.neg) return make(a.neg, x + y, d);
    const int c = cmp(x, y);
    if (c == 0) return Rat{};
    // The smaller product is taken from the larger, as Big's subtraction requires, and the larger
    // one gives the sign: 1/2 + (-3/4) has x = 4, y = 6, d = 8 and yields -2/8, reduced to -1/4.
    return c > 0 ? make(a.neg, x - y, d) : make(b.neg, y - x, d);
}

Rat operator-(const Rat& a, const Rat& b) { return a + (-b); }

Rat operator*(const Rat& a, const Rat& b) {
    if (a.zero() || b.zero()) return Rat{};
    return make(a.neg != b.neg, a.num * b.num, a.den * b.den);
}

// Multiplies by the reciprocal; b must not be zero.
Rat operator/(const Rat& a, const Rat& b) {
    if (a.zero()) return Rat{};
    return make(a.neg != b.neg, a.num * b.den, a.den * b.num);
}

int cmp(const Rat& a, const Rat& b) {
    const int sa = a.zero() ? 0 : a.neg ? -1 : 1, sb = b.zero() ? 0 : b.neg ? -1 : 1;
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    const int c = cmp(a.num * b.den, b.num * a.den);
    // Among negative numbers the larger size is the smaller value: -1/2 against -1/3 compares 3
    // with 2, and the 1 is turned into -1.
    return sa > 0 ? c : -c;
}

Rat abs(Rat a) {
    a.neg = false;
    return a;
}

// Cuts towards zero, so -7/2 gives -3, and -1/2 gives a zero without a sign.
Rat trunc(const Rat& a) {
    if (a.integer()) return a;
    Big q, r;
    divmod(a.num, a.den, q, r);
    return make(a.neg, q, Big(1));
}

// Numerator and denominator have no common factor, and so have their
// powers: no reduction needed.
Rat power(const Rat& x, unsigned long n) {
    Rat r;
    r.num = Big(1);
    r.neg = x.neg && (n & 1);
    if (x.zero()) return n == 0 ? r : Rat{};
    Big num(1), den(1), bn = x.num, bd = x.den;
    // Squares once per bit of n and multiplies in the squares whose bit is set: n = 5 takes x and
    // x^4.
    for (unsigned long e = n; e; e >>= 1) {
        if (e & 1) {
            num = num * bn;
            den = den * bd;
        }
        // The square after the last bit would not be used, and it would be the largest of all.
        if (e > 1) {
            bn = bn * bn;
            bd = bd * bd;
        }
    }
    r.num = std::move(num);
    r.den = std::move(den);
    return r;
}

// The result stands for digits * 10^exp, without the sign of x; halves round up in size. For 2/3
// and sig 3, m is -1 and s is 3, so 2000 / 3 gives 666 remainder 2, which rounds to 667 with exp
// -3. x must not be zero, since magnitude() has no answer for it.
Rounded round_sig(const Rat& x, long sig) {
    const long m = x.magnitude();
    const long s = sig - 1 - m;  // |x| * 10^s has sig digits before the point
    Big n = x.num, d = x.den;
    if (s >= 0) n = n * Big::pow10(s);
    else d = d * Big::pow10(-s);
    Big q, r;
    divmod(n, d, q, r);
    Rounded out;
    out.exact = r.zero();
    out.exp = -s;
    if (cmp(r + r, d) >= 0) q = q + Big(1);
    std::string digits = q.text();
    if (static_cast<long>(digits.size()) > sig) {  // 99.96 -> 100.0: one digit more
        // Only a run of nines rounded up gets here, so the digit dropped is a 0 and raising exp
        // keeps the value.
        digits.pop_back();
        ++out.exp;
    }
    out.digits = std::move(digits);
    return out;
}

// Halves round away from zero: -201/200 to 2 places is 20100 / 200 = 100 remainder 100, which
// gives 101 and so -1.01. places must not be negative, because pow10() then returns zero as the
// scale.
Rat round_places(const Rat& x, long places) {
    if (x.zero()) return x;
    const Big scale = Big::pow10(places);
    Big q, r;
    divmod(x.num * scale, x.den, q, r);
    if (cmp(r + r, x.den) >= 0) q = q + Big(1);
    return make(x.neg, q, scale);
}

}  // namespace rational
