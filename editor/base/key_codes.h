// Key codes with the special-key flag set: the editing functions. The
// codes and the table of the PC keys that give them live in the platform
// (the key tester module translates with the same table).
#pragma once
#include <cstdint>

#include "platform/key_code_table.h"

namespace dm {

using platform::KeyCode;
using enum platform::KeyCode;
using platform::translate_scan_code;

// Undo and redo in a demac file. Every byte already means a key or a
// character there (a file's 25 types Ctrl-Y, its 26 is Alt-F6), so these
// two keys are kept as the control words F2 T U and F2 T Y, letters that
// meant nothing to the player before (it stopped there).
inline constexpr std::uint8_t kControlUndo = 'U';
inline constexpr std::uint8_t kControlRedo = 'Y';

// The bytes a demac keeps for a key code as the key reader gave it: the
// code itself, or the control word of undo and redo. Returns their count.
inline int demac_bytes(int code, bool special, std::uint8_t out[3]) {
    if (special && (code == CODE_UNDO || code == CODE_REDO)) {
        out[0] = CODE_PREFIX;
        out[1] = 'T';
        out[2] = code == CODE_UNDO ? kControlUndo : kControlRedo;
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(code & 0xFF);
    return 1;
}

}  // namespace dm
