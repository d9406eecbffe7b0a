// Line references as the editor reads them, for modules: a line number, END
// (the last line holding text) or CUR (the activated line) with an optional
// signed offset, or a control-column label with an optional offset (A, A+2,
// A3). And the ranges of lines a command works on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/sdk/module.h"

namespace dalmo_sdk {

// The dimensions in the region describe a field that fits its arena.
bool field_sane(const Module& m);

// The line a reference names, from lower_bound to ed2; 0 when it names none.
std::uint16_t line_ref(const Module& m, const std::string& text, long lower_bound);
// line_ref for a command's word: a reference that names no line is refused
// ("Line 'x' not found!", waiting for a key; the result word -1) and the
// answer is false.
bool resolve_line_ref(Module& m, const std::string& text, long lower_bound, std::uint16_t& line);

struct LineRange {
    std::uint16_t from = 0, to = 0;
    bool empty() const { return from == 0 || to < from; }
};

// The lines a command works on when it names none: from the line after the
// activated one to the line before the next line without text (or the last
// line of the field). Empty when the line after the activated one holds no
// text, or there is none.
LineRange block_below(const Module& m);

// words[at] and words[at + 1] as "from [to]", `to` defaulting to from; no
// word at `at`: block_below. A reference that names no line is reported
// ("Line 'x' not found!", waiting for a key), the result word becomes -1
// and the answer is false.
bool range_from_words(Module& m, const std::vector<std::string>& words, std::size_t at, LineRange& range);

}  // namespace dalmo_sdk
