/*
 * Forwards calls from the lower layers to the functions registered in hooks, with a fallback for
 * each empty hook.
 */
#include "editor/base/hooks.h"

#include <cstdlib>

namespace dm {

Hooks hooks;
DemacState demac;

void ask_exit_question() {
    if (hooks.exit_question) hooks.exit_question();
}

void hang_up_now() {
    if (hooks.hang_up) hooks.hang_up();
    // Reached when the hook is empty or returns, so the caller never gets control back.
    end_dm(1);
}

void end_dm(int status) {
    if (hooks.end) hooks.end(status);
    std::exit(status);
}

void suspend_demac() {
    if (hooks.suspend_demac) hooks.suspend_demac();
}

void resume_demac() {
    if (hooks.resume_demac) hooks.resume_demac();
}

void demac_before_module() {
    if (hooks.demac_before_module) hooks.demac_before_module();
}

bool demac_after_module() { return hooks.demac_after_module && hooks.demac_after_module(); }

// The empty Key has code 0, on which read_key turns to the keyboard.
Key next_demac_key(Wait wait) { return hooks.demac_key ? hooks.demac_key(wait) : Key{}; }

void record_key(Key key) {
    if (hooks.record_key) hooks.record_key(key);
}

int start_demac(const char* name) { return hooks.start_demac ? hooks.start_demac(name) : -1; }

}  // namespace dm
