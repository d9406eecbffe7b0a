// DOS command lines, run the way COMMAND.COM /C ran them. With COMSPEC set,
// that program runs the line ("COMSPEC /C line"); otherwise the system's own
// interpreter does: COPY, DEL/ERASE, MODE, CD, MD, RD, REN, TYPE, DIR, ECHO,
// REM, drive switching, batch files (with %0..%9, GOTO, IF, CALL, SHIFT) and
// the redirections >, >> and < (NUL is the null device). Any other line goes
// to /bin/sh -c as written. Output is UTF-8 on standard output; a file that a
// DOS redirection names gets code page 437, as DOS files hold.
#pragma once
#include <string_view>

namespace platform {

// line: one command line in code page 437. Returns its exit status (the
// program's, or 0/1 for the built-in commands).
int run_dos_command(std::string_view line);

// Whether Ctrl-C stopped the line that run_dos_command ran last (the
// installer ends its copying then, as for '.').
bool dos_command_interrupted();

}  // namespace platform
