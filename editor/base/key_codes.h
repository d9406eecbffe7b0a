// Key codes with the special-key flag set: the editing functions. The
// codes and the table of the PC keys that give them live in the platform
// (the key tester module translates with the same table).
#pragma once
#include <cstdint>

#include "editor/base/key.h"
#include "modules/sdk/demac_format.h"
#include "platform/key_code_table.h"

namespace dm {

using platform::KeyCode;
using enum platform::KeyCode;
using platform::translate_scan_code;

// The bytes a demac keeps for a key as the key reader gave it: the code
// itself, or for undo and redo the control words F2 T U and F2 T Y.
// Returns their count.
inline int demac_bytes(Key key, std::uint8_t out[3]) {
    if (key.is(CODE_UNDO) || key.is(CODE_REDO)) {
        out[0] = demac_format::kPrefix;
        out[1] = demac_format::kControl;
        out[2] = key.code == CODE_UNDO ? demac_format::kUndo : demac_format::kRedo;
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(key.code & 0xFF);
    return 1;
}

}  // namespace dm
