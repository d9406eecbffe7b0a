// Block marking: the block keys mark two corners (CODE_BLOCK, the corner
// form) or the two ends of running text (CODE_WORDS, the word form), the
// marked block is painted, and a third press hands it with its target to
// the module BLOCK in the block record. cancel_block and block_operation are
// declared in block_hooks.h for line editing.
#pragma once

#include "editor/edit/block_hooks.h"

namespace dm {

// CODE_BLOCK or CODE_WORDS from the dispatcher; other codes do nothing.
// Returns 1.
int block_key(int code);
// One step of the marking; form 0 corner, 1 word (fixed by the first step).
void mark_block(int form);

}  // namespace dm
