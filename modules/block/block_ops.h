// The operations of the block module on the field. Each works the whole
// result out first and writes it only when nothing would be lost.
#pragma once
#include <cstdint>

#include "modules/sdk/block_record.h"
#include "modules/sdk/field_lines.h"

namespace block {

using dalmo_sdk::Cell;
using dalmo_sdk::FieldLines;
using dalmo_sdk::holds_something;
using dalmo_sdk::Line;
using dalmo_sdk::Outcome;

enum class Result {
    Done,
    PastColumn,
    PastLine,
    NoShadowLines,
    TargetOutside,  // the target is no position of the field
    TargetInside,   // a word block cannot move into itself
    BadMarks,       // the record names no block of this field
};

// The marks of the record name a block of the field (lines in order, a
// corner block's columns in order).
bool marks_valid(const FieldLines& f, const block_record::Record& r);

// Copies the rectangle to the target line and column: over the text there,
// or in insert mode pushing the text to the right.
Result copy_corner_block(const FieldLines& f, const block_record::Record& r,
                         std::uint16_t line, std::uint16_t col);
// Blanks the rectangle, or in insert mode takes it out of its lines so the
// text to its right closes up.
Result erase_corner_block(const FieldLines& f, const block_record::Record& r);
// Moves the running text from the first mark to the second, both included,
// so that it starts at the target.
Result move_words(const FieldLines& f, const block_record::Record& r, std::uint16_t line,
                  std::uint16_t col);
// Takes the running text out; the lines it spanned close up and blank lines
// enter at the end of the field.
Result delete_words(const FieldLines& f, const block_record::Record& r);

}  // namespace block
