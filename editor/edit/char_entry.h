// Character entry: a key code without the special-key flag types a
// character at the cursor (overwrite or insert mode, number entry after TAB,
// the control column downwards, word wrap at the right end).
#pragma once

namespace dm {

// 1 when the character was stored, -1 when it was refused or ignored.
int enter_character(int code);
// Alt-F7: asks "Enter key code: " once (an empty answer takes the code of the
// character at the cursor) and types the character of that code.
void enter_key_code();

}  // namespace dm
