// The key reader: PC keys become key codes with the special-key flag; while
// the editor waits, the idle timers run (header clock, autosave, version
// banner, alarm). A playing demac supplies codes instead of the keyboard.
#pragma once
#include <cstdint>

#include "editor/base/key_codes.h"
#include "editor/base/state.h"
#include "platform/keyboard.h"

namespace dm {

struct KeyState {
    std::int16_t special_key = 0;
    std::int64_t save_time = 0;   // last save or load of the field
    char time_text[26] = {};
    std::int16_t banner_now = 0;
    std::int16_t entered_code = 0;
    bool in_exit_confirm = false;
    // Set by the main loop for its own key read: only there may the window
    // change its size under the user (at a question it waits).
    bool main_wait = false;
    bool hanging_up = false;
};
extern KeyState keys;

int read_key();
int keyboard_key();
// One key read directly from the keyboard: no demac answers it, no idle
// timers run. Ctrl-C leads to the exit confirmation meanwhile.
platform::PcKey direct_key();
// The key-waiting test without taking the key.
bool peek_key(platform::PcKey& key);
void take_peeked_key();
bool key_waiting();

void key_label(int code, char* buffer, int cap = 32);
// meanwhile runs in the editor while CLEAR reads the labels (start-up uses
// the time to open the screen).
int load_key_labels(void (*meanwhile)() = ensure_screen);
void enter_key_code();
int wait_with_clock(int ms, void (*tick)(), bool breakable);
void time_string(char* buffer);
void check_alarm(const char* text);

// The version banner's fields and the maker's notice.
extern const char* const kVersion;
extern const char* const kMakerNotice;

}  // namespace dm
