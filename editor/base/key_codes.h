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

}  // namespace dm
