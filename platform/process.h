// Starting a program and waiting for it, as DOS's EXEC did: a path (PATH is
// not searched), an argument list and the inherited environment. Failures
// carry DOS's error codes: 2 no such file, 8 not executable (or out of
// memory when the system says so: 12).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RunResult {
    int dos_error = 0;    // 0: started; 2, 8 or 12: did not start
    int exit_status = 0;  // the program's exit status
    int signal = 0;       // nonzero when the program was killed by a signal
};

// host_path is run with argv (argv[0] included) and waited for. Signals
// that the editor handles are reset to their defaults in the child.
// meanwhile, when given, runs in the editor while the program runs; it must
// not touch what the program works on (the shared region, the terminal).
//
// The program gets neither the shared region's descriptor nor DALMO_SHM_FD:
// only a module works on the editor's memory. A SIGTERM or SIGHUP to the
// editor while the program runs is passed on to it; a program still there
// kTerminationGraceMs later is killed (SIGKILL), and the wait ends. The
// caller then sees termination_requested() (platform/keyboard.h).
RunResult run_program(const std::string& host_path, const std::vector<std::string>& argv,
                      void (*meanwhile)() = nullptr);

// The same for a module: it inherits the region named by DALMO_SHM_FD in
// the editor's environment, and a SIGQUIT (Ctrl-\ at the terminal, which
// sends it to the module as well) ends it: one still there
// kQuitGraceMs later is killed.
RunResult run_module(const std::string& host_path, const std::vector<std::string>& argv,
                     void (*meanwhile)() = nullptr);

inline constexpr int kTerminationGraceMs = 2000;
inline constexpr int kQuitGraceMs = 1000;

// From now on a SIGTERM or SIGHUP is not passed on, and the programs
// started get both ignored: the editor is saving the field on its way out
// (it ignores them itself from now on) and the program that saves it must
// finish, even when the terminal's session ends meanwhile.
void let_children_finish();

}  // namespace platform
