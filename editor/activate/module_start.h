// Starting a module: the program esysd + prefix + name + ".EXE" runs as a
// child process with the decimal offset of the module pointer table as its
// argument, and works on the shared region while DM waits.
#pragma once
#include <string>

#include "editor/base/state.h"

namespace dm {

void set_module_name(const char* name);
const char* module_name();
// Starts the module named by set_module_name; returns its result word, or -1
// when the program could not start (reported) or ended abnormally.
int start_module(const char* prefix, void (*meanwhile)() = nullptr);
void start_failure_report(int dos_error);
// The key label table from CLEAR ("?KEY LABELS"). meanwhile runs in the
// editor while CLEAR reads the labels (start-up uses the time to open the
// screen).
int load_key_labels(void (*meanwhile)() = ensure_screen);

// How the last start_module ended, for a caller that must know whether its
// request was carried out (the save request).
struct ModuleEnd {
    bool clean = true;      // started, not killed, exit status 0
    bool reported = false;  // DM has already told the user why not
};
const ModuleEnd& last_module_end();
// True when the host program lies in the system directory or below it: the
// directory that holds it, resolved through every link and "..", is the
// system directory's or one of its subdirectories.
bool in_system_directory(const std::string& host);

// A program of the user's own modules directory (settings.user_modules):
// the name of an ordinary module (prefix "!", no drive, no '\') that the
// system directory does not hold runs from there as "!" + name, confined to
// that directory as the system's modules are to theirs. Empty dos and host
// when there is none; `refused` says why the directory or the program may
// not be used (others than its owner may write it).
struct UserModule {
    std::string dos, host, refused;
};
UserModule find_user_module(const char* prefix, const char* name);

// A module may leave a report for the user: an info string that begins
// with "NOTICE:" becomes the notice line (the text after it), shown until the
// next key. take_module_notice does this after a module; drop_module_notice,
// after the next key, takes the notice away again.
inline constexpr char kNoticePrefix[] = "NOTICE:";
void take_module_notice();
void drop_module_notice();

// Builds the DOS program path for a module; empty when it does not fit.
std::string module_program_path(const char* prefix, const char* name);
// The host file that runs for a DOS program path: the name as written or,
// failing that, without its ".EXE" extension. Empty when neither exists.
std::string resolve_program(const std::string& dos_path);

}  // namespace dm
