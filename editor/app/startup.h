// DM as a whole: start-up, the main loop, the confirmed exit and the end on
// a vanished terminal; the hooks it registers with the layers below and the
// reset of all editor state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editor/base/key.h"

namespace dm {

struct StartupState {
    std::int16_t start_mode = 0;
    char start_demac[256] = "";     // the demac named at start
    std::string farewell;           // printed on standard error at the end
    // What the start made for the user (his directories, the data set), for
    // the notice line until the first key: the first text that fits it.
    std::vector<std::string> first_notice;
};
extern StartupState startup;

// One turn of the main loop: a key read between commands and carried out;
// returns its code.
int main_loop_step(int prev_code);
// Its two halves: the cursor placed and the key read (prev_code: the code
// of the turn before); the key carried out by the special-key dispatcher or
// character entry.
Key read_command_key(int prev_code);
void carry_out(Key key);
[[noreturn]] void main_loop();
// The first turn of the main loop: the demac named on the command line or by
// start_demac is started as the TUTOR command starts one.
void start_first_demac();
// 0 when the user does not confirm; ends the program (leave_editor) when he does.
// The answer is read as the exit key was: through the key reader for the
// exit key (a demac that plays it answers), from the keyboard for Ctrl-C
// (interrupt).
int exit_confirm(bool interrupt = false);
// The user has chosen to end DM: the field goes to the autosave file first,
// and when that fails the user decides. Returns only when he stays; else
// the screen is cleared and DM ends (leave_dm).
void leave_editor(int status);
// The one way DM ends once the editor is set up, from whatever depth:
// the terminal is given back (the console's shutdown: bracketed paste
// off, the screen's modes restored), after a failed start the start-up
// output seen on the screen is printed again on standard output, the
// farewell goes to standard error, and the process ends with the status.
// What had to be saved (the autosave file) is saved by the callers first.
// Lower layers reach it through hooks.end (end_dm).
[[noreturn]] void leave_dm(int status, bool start_failed = false);
// How leave_dm ends the process: std::exit. A test's runner puts its own
// here to get the status back (it must not return).
extern void (*end_process)(int status);
// The terminal is gone (SIGHUP, SIGTERM, end of input): save the field as the
// autosave would, then end with the terminal restored.
[[noreturn]] void hang_up();

// Registers the application's hooks (editor/base/hooks.h): the exit
// question, the hang-up, the resize, the idle tasks, the demac player, the
// block module.
void install_hooks();
// All editor state back to its start values (every layer's state struct,
// no field, the hooks installed); the region is left alone. DM does it once
// at start-up, the tests and benchmarks for each fresh editor.
void reset_editor();

// DM's command line: DM [/S:parameter-file] [-e|--edit] [--] [file|demac],
// and --help, --version.
struct CommandLine {
    const char* apu = nullptr;   // /S:path, the first argument only
    bool edit = false;           // -e, --edit: the name is a text file, new or not
    const char* name = nullptr;  // a text file or a demac; what follows it is not read
    bool help = false, version = false;
    std::string error;           // an option DM does not know, or -e without a file
};
// argv without argv[0].
CommandLine parse_command_line(int argc, char** argv);

// Whether DM started with this name edits it as a text file: with -e, or
// when it names an existing file that is no demac (its extension is not
// .TUT, or it holds a '/'). Looked for from the working directory.
bool names_text_file(const CommandLine& cl);

// The whole start-up after the platform is in place, then the main loop:
// DM ends in leave_dm, with status 1 when the start failed.
[[noreturn]] void run_editor(const CommandLine& cl);

}  // namespace dm
