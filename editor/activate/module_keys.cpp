/*
 * Turns a special key into a module start, exec_key or a block action, and returns 0 for a code it
 * does not take. Where a module needs a request, it is in shm->module_info before the start.
 */
#include "editor/activate/module_keys.h"

#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"
#include "editor/activate/program_starts.h"
#include "editor/base/key_codes.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/activate/block.h"
#include "editor/edit/field_display.h"

namespace dm {

int module_key(int code) {
    switch (code) {
        case CODE_EXEC:
            exec_key();
            return 1;
        case CODE_HELP:
            help_module_start("HELP");
            // The module may have drawn over the screen, so it is redrawn whatever the start
            // returned.
            redraw();
            return 1;
        case CODE_KEYACTIV:
            mask_module_start("KEY_ACTIV");
            redraw();
            return 1;
        case CODE_FIND:
            copy_text(shm->module_info, "F");
            set_module_name("FIND");
            start_module("C");
            redraw();
            return 1;
        case CODE_F3:
            shm->msg_shadow = kShadowNormal;
            set_module_name("T");
            start_module("C");
            redraw();
            return 1;
        case CODE_BLOCK: case CODE_WORDS:
            return block_key(code);
        default: return 0;
    }
}

}  // namespace dm
