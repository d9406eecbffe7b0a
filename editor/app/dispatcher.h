// The special-key dispatcher: every key code with the special-key flag,
// from the keyboard or from a demac alike.
#pragma once

namespace dm {

// Carries out one special key code; the result is not used.
int dispatch_special(int code);
// The current line's control character is '_': the editing keys leave it
// alone.
bool is_protected_line();
// F4: the next data directory (the `paths` list when last_disk begins with
// 'Z', else the next drive letter up to last_disk's).
void next_data_directory();

}  // namespace dm
