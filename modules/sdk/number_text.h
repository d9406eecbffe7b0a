// Numbers as people write them in a column of the field, for the modules
// that compute with them: blanks around, a sign, digits with the thousands
// set apart by single blanks ("12 345"), a decimal point or a decimal comma
// ("3.5", "3,5"). The answer is the canonical decimal text ("-12345.5"),
// which modules/sdk/decimal.h and strtod both read.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace number_text {

// The canonical text of the number the text holds, or nullopt when the text
// (blanks around it aside) is anything but one number: empty, two numbers,
// letters, a second decimal mark, a thousands group of other than three
// digits, a separator blank inside the decimals.
std::optional<std::string> read(std::string_view text);

// A word of a line: a run of characters other than blanks, or several such
// runs that a single blank each joins into one number ("1 234 567,5").
struct Span {
    std::size_t begin = 0, end = 0;    // offsets in the text, end past the last
    std::optional<std::string> value;  // the number, when the word is one
};

// The words of a line, left to right. Runs join while the joined text is
// still one number, so "12 345" is the number 12345 but "1.5 100" two
// numbers and "1 2 3" three: numbers written side by side are kept apart
// by two blanks, or by one when the right one is not three digits.
std::vector<Span> spans(std::string_view text);

}  // namespace number_text
