// The pool of special display lines: the slots of the shadow area handed to
// edit lines that need shadow characters and taken back as soon as they are
// blank; and shadow-line editing, which shows the current line's shadow line
// as text in the line below.
#pragma once
#include <cstdint>

namespace dm {

// 1, or -1 when no slot is free (the pool has told the user). The lowest
// free slot is taken and filled with blanks.
int attach_shadow_line(std::uint16_t line);
// Gives the slot back when all its ed1 bytes, control byte included, are
// blanks.
void release_blank_shadow_line(std::uint16_t line);
int count_shadow_lines();
// Turns shadow-line editing on for the current line, or off again.
void shadow_edit();
// The field was replaced (a load, SETUP): shadow-line editing ends with the
// field it showed, and nothing is written back into the new one.
void forget_shadow_edit();

}  // namespace dm
