#include "editor/demac/demac_hooks.h"

#include "editor/base/state.h"

namespace dm {

DemacState demac;

// Demac files are played and recorded by the demac player; until a demac
// runs there is no file to close or reopen. A mode set by a module without a
// player behind it ends at the next key.
void suspend_demac() {}
void resume_demac() {}

int next_demac_key() {
    shm->demac_mode = 0;
    return 0;
}

void record_key(int) {}

}  // namespace dm

#include <cstdio>

#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/app/startup.h"

namespace dm {

int start_demac(const char* name) {
    // Demac playback is not part of this editor yet: say so and go on.
    shm->msg_shadow = '1';
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.40s cannot be played here!", name);
    show_message(screen.sbuf);
    show_message("\nPress any key!");
    direct_key();
    shm->msg_shadow = ' ';
    return -1;
}

void start_first_demac() {
    if (startup.start_mode > 0) copy_text(shm->edisk, shm->sysdrive);
    place_cursor(shm->er3 + 1, 1);
    start_demac(startup.start_demac);
    redraw();
}

}  // namespace dm
