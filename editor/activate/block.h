// Block marking: the block keys mark two corners (CODE_BLOCK, the corner
// form) or the two ends of running text (CODE_WORDS, the word form), the
// marked block is painted, and a third press hands it with its target to
// the module BLOCK in the block record. Line editing reaches
// block_operation through hooks.block_operation (Ctrl-End erases the block).
#pragma once

namespace dm {

// CODE_BLOCK or CODE_WORDS from the dispatcher; other codes do nothing.
// Returns 1.
int block_key(int code);
// One step of the marking; form 0 corner, 1 word (fixed by the first step).
void mark_block(int form);
// Hands the marked block and its target to the module BLOCK (target line -1:
// erase it); without a marked block the bell.
void block_operation(int target_line, int target_column);

}  // namespace dm
