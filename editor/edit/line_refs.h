// Line references: how the user names an edit line in prompts and in
// commands. A line number; END (the last line with text) or CUR (the current
// line), each with an optional signed offset; or a label, the control
// character of the wanted line, with an optional offset.
#pragma once
#include <cstdint>

namespace dm {

// Digits only, not beginning with '0'; an empty text counts as one.
bool is_line_number(const char* text);
// The referenced line, from lower_bound (at least 1) to last_line, or 0
// when it does not resolve; never a line outside those bounds. A label is
// searched from lower_bound minus its offset on. A number out of range is
// always reported; the rest only with report set. END on a field without
// text gives 0 without a message.
std::uint16_t line_ref(const char* text, int lower_bound, bool report);
// The last edit line whose text columns are not all blank; 0 when none.
std::uint16_t last_text_line();
// "Line '...' not found!" and a key read from the keyboard; leaves the
// message shadow at '7' (the caller redraws).
void report_line_not_found(const char* text);

}  // namespace dm
