// Exact rationals for the arithmetic on a line (decimal::compute): whole
// numbers of any size in base 10^9 and fractions of them in lowest terms.
// The caller bounds the sizes; nothing here refuses a size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rational {

// A whole number 0 or above: limbs of nine decimal digits, least
// significant first, no leading zero limb (zero has none).
class Big {
public:
    static constexpr std::uint32_t kBase = 1000000000;

    Big() = default;
    explicit Big(std::uint64_t v);
    // From decimal digits, most significant first ("000123" is 123).
    static Big from_digits(const std::string& digits);
    static Big pow10(long k);

    bool zero() const { return limbs_.empty(); }
    bool one() const { return limbs_.size() == 1 && limbs_[0] == 1; }
    bool odd() const { return !limbs_.empty() && (limbs_[0] & 1); }
    // The count of decimal digits (0 for zero).
    long digits() const;
    std::string text() const;  // decimal, "0" for zero
    // log10 of the value, near enough for bounds (zero gives a large
    // negative number).
    double log10() const;

    friend int cmp(const Big& a, const Big& b);
    friend Big operator+(const Big& a, const Big& b);
    friend Big operator-(const Big& a, const Big& b);  // a >= b
    friend Big operator*(const Big& a, const Big& b);
    // Quotient and remainder; b is not zero.
    friend void divmod(const Big& a, const Big& b, Big& q, Big& r);
    friend Big gcd(Big a, Big b);

private:
    std::vector<std::uint32_t> limbs_;
    void trim();
    std::uint32_t divmod_small(std::uint32_t d);  // in place, returns the remainder
    void mul_small(std::uint32_t m);
};

// num / den with den > 0 and no common factor; zero is 0 / 1 and not
// negative.
struct Rat {
    bool neg = false;
    Big num, den{1};

    bool zero() const { return num.zero(); }
    bool integer() const { return den.one(); }
    // floor(log10 |x|) for x not zero, exactly.
    long magnitude() const;
    // log10 |x|, near enough for error bounds.
    double log10() const { return num.log10() - den.log10(); }
    // The larger of the digit counts of numerator and denominator.
    long size() const;
};

Rat make(bool neg, Big num, Big den);  // reduces; den is not zero
// The value of a decimal: (-1)^neg * coef * 10^exp.
Rat from_decimal(bool neg, const Big& coef, long exp);

Rat operator-(Rat a);
Rat operator+(const Rat& a, const Rat& b);
Rat operator-(const Rat& a, const Rat& b);
Rat operator*(const Rat& a, const Rat& b);
Rat operator/(const Rat& a, const Rat& b);  // b is not zero
int cmp(const Rat& a, const Rat& b);
Rat abs(Rat a);
// The integer part, towards zero.
Rat trunc(const Rat& a);
// x^n for n >= 0, by squaring.
Rat power(const Rat& x, unsigned long n);

// |x| rounded half up to `sig` significant digits: the digits of the
// coefficient (most significant first, exactly `sig` of them) and the
// power of ten of its last digit; `exact` tells whether nothing was
// rounded away. x is not zero.
struct Rounded {
    std::string digits;
    long exp = 0;
    bool exact = false;
};
Rounded round_sig(const Rat& x, long sig);

// x rounded half away from zero to `places` decimals (0 or more).
Rat round_places(const Rat& x, long places);

}  // namespace rational
