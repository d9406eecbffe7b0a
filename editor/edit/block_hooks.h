// What line editing needs of block marking (block.cpp): a pending marking
// is cancelled by DELETE, and a marked block waiting for its target is
// erased by Ctrl-End (target line -1).
#pragma once

namespace dm {

void cancel_block();
void block_operation(int target_line, int target_column);

}  // namespace dm
