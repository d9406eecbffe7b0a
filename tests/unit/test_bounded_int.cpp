// The one reader of written numbers: C's decimal conversion, held within
// the caller's bounds however many digits there are.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/bounded_int.h"

namespace {

TEST(BoundedInt, ReadsLikeTheCConversionWithinItsBounds) {
    // The length counts leading white space and the sign, so "  -12x" gives 5, but it is 0 without
    // digits. The result is exact only if digits were read and the value was not changed to fit.
    // The 38 nines stop at 2 to the power 62, below the upper bound, and are not exact either.
    struct Case {
        const char* text;
        std::int64_t lo, hi;
        std::int64_t value;
        std::size_t length;
        bool exact;
    } cases[] = {
        {"  -12x", -100, 100, -12, 5, true},
        {"+7", 0, 10, 7, 2, true},
        {"\t42 9", 0, 100, 42, 3, true},
        {"many", -5, 5, 0, 0, false},        // no digits: 0
        {"many", 1, 5, 1, 0, false},         // ... held within the bounds
        {"-", -5, 5, 0, 0, false},
        {"", -5, 5, 0, 0, false},
        {"65617", -32768, 32767, 32767, 5, false},  // not 81, as a 16-bit wrap would give
        {"-40000", -32768, 32767, -32768, 6, false},
        {"6148914691236626455", -1, 65536, 65536, 19, false},
        {"4611686018427387904", -1, 65536, 65536, 19, false},
        {"99999999999999999999999999999999999999", 0, INT64_MAX, INT64_C(1) << 62, 38, false},
        {"-99999999999999999999999999999999999999", -1, 65536, -1, 39, false},
        {"0000000000000000000000000000000000000005", 0, 10, 5, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const platform::BoundedInt r = platform::read_int(c.text, c.lo, c.hi);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(r.exact, c.exact);
        // The short form gives the same value without telling whether it was cut or read at all.
        EXPECT_EQ(platform::bounded_int(c.text, c.lo, c.hi), c.value);
    }
}

// Signs, blanks and trailing characters are refused here. A count too large is accepted and held
// at the limit of 1000.
TEST(BoundedInt, CountsAreDigitsOnly) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {"25", true, 25}, {"0", true, 0}, {"99999999999999999999", true, 1000},
        {"", false, 0},   {"-3", false, 0}, {"+3", false, 0}, {" 3", false, 0},
        {"3 ", false, 0}, {"3x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // No count can be -7, so finding it afterwards proves that a refused text leaves the
        // caller's variable alone.
        std::int64_t v = -7;
        EXPECT_EQ(platform::read_count(c.text, 1000, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : -7);
    }
}

}  // namespace
