// Numbers as people write them in a column of the field, for the modules
// that compute with them: blanks around, a sign, digits with the thousands
// set apart by single blanks ("12 345"), a decimal point or a decimal comma
// ("3.5", "3,5"). The answer is the canonical decimal text ("-12345.5"),
// which modules/sdk/decimal.h and strtod both read.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace number_text {

// The canonical text of the number the text holds, or nullopt when the text
// (blanks around it aside) is anything but one number: empty, two numbers,
// letters, a second decimal mark, a thousands group of other than three
// digits, a separator blank inside the decimals.
std::optional<std::string> read(std::string_view text);

}  // namespace number_text
