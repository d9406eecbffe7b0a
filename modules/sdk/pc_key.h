// A PC key as a module reads it: a character code, or 0 and the PC scan
// code of an extended key (the codes of the key tables).
#pragma once
#include "protocol/pc_key.h"

namespace dalmo_sdk {

using dalmo::PcKey;
namespace scan = dalmo::scan;

}  // namespace dalmo_sdk
