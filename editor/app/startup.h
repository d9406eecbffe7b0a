// DM as a whole: the initialisation sequence (start-up and SETUP), the main
// loop, the confirmed exit and the end on a vanished terminal.
#pragma once
#include <cstdint>
#include <string>

namespace dm {

struct StartupState {
    char apu_path[64] = "";
    char saved_edisk[64] = "";
    std::int16_t run_flag = 1;
    std::int16_t start_mode = 0;
    std::int16_t prev_key = 0;
    char start_demac[256] = "";     // the demac named at start
    std::string farewell;           // printed on standard error at the end
};
extern StartupState startup;

int init_editor(const char* path, bool first);
void main_loop();
// 0 when the user does not confirm; ends the program (ProgramExit) when he does.
int exit_confirm();
// The user has chosen to end DM: the field goes to the autosave file first,
// and when that fails the user decides. Returns only when he stays.
void leave_editor(int status);
// The terminal is gone (SIGHUP, SIGTERM, end of input): save the field as the
// autosave would, then end with the terminal restored.
[[noreturn]] void hang_up();
// After a child program, in a long wait and wherever else the key reader is
// not asked: a SIGHUP or SIGTERM that has arrived ends DM as hang_up does
// (not while the hang-up itself saves).
void hang_up_if_asked();

// The whole start-up after the platform is in place; argv without argv[0].
// Returns the exit status for a start that failed, else runs until the exit.
int run_editor(int argc, char** argv);

}  // namespace dm
