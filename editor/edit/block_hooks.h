// What line editing needs of block marking: a pending marking is cancelled
// by DELETE, and a marked block waiting for its target is erased by
// Ctrl-End. Block marking provides them; until it exists, the fallbacks in
// block_hooks.cpp cancel the marking.
#pragma once

namespace dm {

void cancel_block();
void block_operation(int target_line, int target_column);

}  // namespace dm
