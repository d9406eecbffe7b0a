#include "editor/edit/block_hooks.h"

#include "editor/core/screen.h"
#include "editor/edit/edit_state.h"

namespace dm {

// Weak: block marking defines the real operations, which then take their
// place at link time.
__attribute__((weak)) void cancel_block() {
    edit.block_state = 0;
    screen.notice_text = nullptr;
    shm->module_info[0] = 0;
    redraw();
}

__attribute__((weak)) void block_operation(int, int) { cancel_block(); }

}  // namespace dm
