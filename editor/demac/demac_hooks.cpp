#include "editor/demac/demac_hooks.h"

#include <cstdio>

#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"

namespace dm {

// Demac files are played and recorded by the demac player; until a demac
// runs there is no file to close or reopen. A mode set by a module without a
// player behind it ends at the next key.
void demac_suspend_file() {}
void demac_resume_file() {}

int demac_next_code() {
    shm->demac_mode = 0;
    return 0;
}

void demac_record_code(int) {}

int demac_start_named(const char* name) {
    // Demac playback is not part of this editor yet: say so and go on.
    shm->msg_shadow = kShadowError;
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.40s cannot be played here!", name);
    show_message(screen.sbuf);
    press_any_key();
    shm->msg_shadow = kShadowNormal;
    return -1;
}

}  // namespace dm
