// Numbers written as text: in the parameter file, in an edit file's header,
// in the words of a command and in the arguments of a module. Every one is
// read here and held between bounds its caller names, so no run of digits
// can make a size, a line number or an offset wrap; the caller checks its
// limits on a value that is already in range.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

struct BoundedInt {
    std::int64_t value = 0;    // the number, held within [lo, hi]
    std::size_t length = 0;    // characters taken (blanks, sign, digits); 0 without digits
    bool exact = false;        // there were digits and their value lay within [lo, hi]
};

// Reads as C's decimal conversion does: blanks, an optional sign, then
// digits up to the first character that is not one. No digits give 0. A
// value beyond a bound stays at that bound.
BoundedInt read_int(std::string_view text, std::int64_t lo, std::int64_t hi);

// The value of read_int alone.
std::int64_t bounded_int(std::string_view text, std::int64_t lo, std::int64_t hi);

// A count written as digits only, with nothing before or after them: true
// and the value (at most hi); false for a sign, a blank, a letter or an
// empty text.
bool read_count(std::string_view text, std::int64_t hi, std::int64_t& value);

}  // namespace platform
