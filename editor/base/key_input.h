// The key reader: PC keys become key codes with the special-key flag; while
// the editor waits, the idle tasks run (the application's hooks: header
// clock, autosave, version banner, alarm). A playing demac supplies codes
// instead of the keyboard.
#pragma once
#include <cstdint>

#include "editor/base/key.h"
#include "editor/base/key_codes.h"
#include "editor/base/state.h"
#include "platform/keyboard.h"

namespace dm {

struct KeyState {
    std::int64_t save_time = 0;   // last save or load of the field
    char time_text[26] = {};
    std::int16_t banner_now = 0;
    std::int16_t entered_code = 0;
    bool in_exit_confirm = false;
    bool hanging_up = false;
    std::int16_t prev_key = 0;  // the code the main loop read before this one
};
extern KeyState keys;

// The key for the editor: from a playing demac, else from the keyboard
// (and recorded while a demac is recorded).
Key read_key(Wait wait = Wait::InCommand);
// A key from the keyboard, whatever a demac does; the idle tasks run while
// it waits. It is read as a command's own key (Ctrl-Z is the character 26),
// or as the main loop reads a command (Ctrl-Z undoes): F2 y's key, which is
// carried out as a command.
Key keyboard_key(platform::KeyReader reader = platform::KeyReader::Command);
// One key read directly from the keyboard: no demac answers it, no idle
// timers run. Ctrl-C leads to the exit confirmation meanwhile.
platform::PcKey direct_key();
// The key-waiting test without taking the key.
bool peek_key(platform::PcKey& key);
void take_peeked_key();
bool key_waiting();

void key_label(int code, char* buffer, int cap = 32);
int wait_with_clock(int ms, void (*tick)(), bool breakable);
void time_string(char* buffer);
// After a child program, in a long wait and wherever else the key reader is
// not asked: a SIGHUP or SIGTERM that has arrived ends DM as the hang-up
// does (not while the hang-up itself saves).
void hang_up_if_asked();

}  // namespace dm
