// The calls that go up: the key reader, the messages and the field's
// allocation need work that layers above the base do (the exit question,
// the hang-up, the idle tasks, the demac player, the block module). Each is
// a hook here that the application registers at start-up (install_hooks in
// editor/app/startup.h); an empty hook does nothing. The forwarders below
// are what the layers call.
#pragma once
#include <cstdint>

#include "editor/base/key.h"
namespace platform {
struct Paste;
}

namespace dm {

struct Hooks {
    // Ctrl-C at a key wait, or after a program the terminal was handed to.
    void (*exit_question)() = nullptr;
    // SIGHUP, SIGTERM or end of input: save the field and end. Ends the
    // program; hang_up_now ends it when the hook is empty.
    void (*hang_up)() = nullptr;
    // The end of DM with a status (app: leave_dm): the terminal given back,
    // the farewell said, the process ended. Never returns; end_dm ends the
    // process itself when the hook is empty.
    void (*end)(int status) = nullptr;
    // The terminal changed its size; at_main_wait: the main loop's key wait.
    void (*resize)(bool at_main_wait) = nullptr;
    // The typist paused (120 ms without a key): the header catches up.
    void (*typing_pause)() = nullptr;
    // Once a second while the key reader waits; idle_seconds since the
    // wait began. Returns true when it counted the idle time anew (the
    // version banner was shown).
    bool (*idle_second)(std::int64_t idle_seconds) = nullptr;
    // The alarm: looked at wherever the header's clock is brought up to date
    // while the editor waits (the pause, the idle second, WAIT, the banner).
    void (*alarm_check)() = nullptr;
    // "Continue operation (Y/N)?" answered N at a space break: the user
    // leaves (returns when he stays after all).
    void (*leave)(int status) = nullptr;
    // The demac player: the next key of a playing demac (code 255 asks
    // again, 0 none), a key to record, the demac file closed around a
    // module or a new field and opened again, a demac started by name.
    Key (*demac_key)(Wait wait) = nullptr;
    void (*record_key)(Key key) = nullptr;
    void (*suspend_demac)() = nullptr;
    void (*resume_demac)() = nullptr;
    // Around a module: the demac suspended and shown to the module as it
    // may see it; afterwards what the module left of the demac state taken
    // (true when a value was out of order and was put back).
    void (*demac_before_module)() = nullptr;
    bool (*demac_after_module)() = nullptr;
    int (*start_demac)(const char* name) = nullptr;
    // Ctrl-End on a marked block: the block module erases it.
    void (*block_operation)(int target_line, int target_column) = nullptr;
    // The notice line drawn again from screen.notice_text.
    void (*draw_notice)() = nullptr;
    // A paste at the main loop's key wait: its lines go into the field.
    void (*paste)(const platform::Paste& paste) = nullptr;
};
extern Hooks hooks;

// What the demac player shares with the layers below it.
struct DemacState {
    std::int16_t demac_hide = 0;  // modules see demac_mode 0 while set
    // The tutstack entry the next F2 result replaces (1 or more); the reset
    // of editing modes clears it.
    std::int16_t tut_index = 0;
};
extern DemacState demac;

void ask_exit_question();
[[noreturn]] void hang_up_now();
[[noreturn]] void end_dm(int status);
void suspend_demac();
void resume_demac();
void demac_before_module();
bool demac_after_module();
// Code 0 when no demac supplies the key.
Key next_demac_key(Wait wait);
void record_key(Key key);
// The activation result; -1 when no player is there.
int start_demac(const char* name);

}  // namespace dm
