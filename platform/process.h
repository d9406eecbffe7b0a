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
RunResult run_program(const std::string& host_path, const std::vector<std::string>& argv,
                      void (*meanwhile)() = nullptr);

}  // namespace platform
