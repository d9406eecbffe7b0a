#!/usr/bin/env python3
"""Reference values for the arithmetic on a line, computed another way.

Reads lines "KIND<TAB>ACCURACY<TAB>EXPRESSION" on standard input, where the
expression is Python over the helpers below, and prints one line for each:
the value rounded half away from zero to ACCURACY significant digits and
written plainly, as the arithmetic on a line writes it, or "ERR division",
"ERR large", "ERR small" for what it refuses.

KIND F: exact rationals (fractions.Fraction); + - * / % and whole powers.
KIND D: decimals at 250 digits (decimal.Decimal) for sqrt, ln, exp and
fractional powers; a value within 10^-200 of the largest operand seen is 0.
"""
import decimal
import math
import sys
from fractions import Fraction

LIMIT = 100  # values below 10^100 and, unless 0, not below 10^-100
MAX_TEXT = 100
decimal.getcontext().prec = 250
decimal.getcontext().Emin = -999999
decimal.getcontext().Emax = 999999


class Refused(Exception):
    pass


def magnitude(x):
    """floor(log10 |x|) of a Fraction that is not 0."""
    x = abs(x)
    m = len(str(x.numerator)) - len(str(x.denominator))
    return m if x >= Fraction(10) ** m else m - 1


class Exact:
    """The helpers of KIND F."""

    @staticmethod
    def checked(x):
        if x != 0:
            m = magnitude(x)
            if m >= LIMIT:
                raise Refused("large")
            if m < -LIMIT:
                raise Refused("small")
        return x

    def N(self, text):
        return Fraction(text)

    def neg(self, a):
        return -a

    def add(self, a, b):
        return self.checked(a + b)

    def sub(self, a, b):
        return self.checked(a - b)

    def mul(self, a, b):
        return self.checked(a * b)

    def div(self, a, b):
        if b == 0:
            raise Refused("division")
        return self.checked(a / b)

    def rem(self, a, b):
        """a - b * trunc(a / b): the sign of a."""
        if b == 0:
            raise Refused("division")
        r = abs(a) - (abs(a) // abs(b)) * abs(b)
        return self.checked(r if a >= 0 else -r)

    def pw(self, a, n):
        if n == 0:
            return Fraction(1)
        if a == 0:
            if n < 0:
                raise Refused("division")
            return Fraction(0)
        # Far out of bounds: refused without computing it.
        size = n * (math.log10(abs(a.numerator)) - math.log10(a.denominator))
        if size > LIMIT + 5:
            raise Refused("large")
        if size < -LIMIT - 5:
            raise Refused("small")
        return self.checked(a ** n)


class Real:
    """The helpers of KIND D."""

    def __init__(self):
        self.scale = decimal.Decimal(0)

    def seen(self, *xs):
        for x in xs:
            self.scale = max(self.scale, abs(x))

    def N(self, text):
        x = decimal.Decimal(text)
        self.seen(x)
        return x

    def neg(self, a):
        return -a

    def add(self, a, b):
        self.seen(a, b)
        return a + b

    def sub(self, a, b):
        self.seen(a, b)
        return a - b

    def mul(self, a, b):
        return a * b

    def div(self, a, b):
        if b == 0:
            raise Refused("division")
        return a / b

    def sqrt(self, a):
        return a.sqrt()

    def ln(self, a):
        return a.ln()

    def exp(self, a):
        return a.exp()

    def pw(self, a, b):
        return (b * a.ln()).exp()

    def final(self, x):
        if abs(x) <= self.scale * decimal.Decimal(10) ** -200:
            return Fraction(0)
        return Exact.checked(Fraction(x))


def text(x, accuracy):
    """x rounded half away from zero to `accuracy` digits, written plainly."""
    if x == 0:
        return "0"
    shift = accuracy - 1 - magnitude(x)
    scaled = abs(x) * Fraction(10) ** shift
    q = scaled.numerator // scaled.denominator
    if 2 * (scaled - q) >= 1:
        q += 1
    digits, exp = str(q), -shift
    if len(digits) > accuracy:  # 9.99.. rounded up to 10.0..
        digits, exp = digits[:-1], exp + 1
    while len(digits) > 1 and digits.endswith("0"):
        digits, exp = digits[:-1], exp + 1
    if len(digits) + exp > LIMIT:
        raise Refused("large")
    if exp >= 0:
        s = digits + "0" * exp
    elif -exp >= len(digits):
        s = "0." + "0" * (-exp - len(digits)) + digits
    else:
        s = digits[:exp] + "." + digits[exp:]
    if len(s) + (x < 0) > MAX_TEXT:
        raise Refused("large" if abs(x) >= 1 else "small")
    return ("-" if x < 0 else "") + s


def answer(kind, accuracy, expression):
    helpers = Exact() if kind == "F" else Real()
    names = {n: getattr(helpers, n) for n in dir(helpers) if not n.startswith("_")}
    try:
        value = eval(expression, {"__builtins__": {}}, names)
        if kind == "D":
            value = helpers.final(value)
        return text(value, accuracy)
    except Refused as r:
        return "ERR " + str(r)


def main():
    for line in sys.stdin:
        kind, accuracy, expression = line.rstrip("\n").split("\t")
        print(answer(kind, int(accuracy), expression))


if __name__ == "__main__":
    main()
