// The line discipline of the controlling terminal. The editor reads keys
// byte by byte with nothing interpreted by the kernel: no echo, no signals
// from Ctrl-C/Ctrl-Z/Ctrl-\, no Ctrl-S/Ctrl-Q flow control, no CR/LF
// translation. Modes change with TCSADRAIN so typed-ahead keys survive.
#pragma once
#include <termios.h>

namespace platform {

struct TerminalModes {
    termios original{};  // as the shell handed the terminal over
    termios raw{};       // the editor's own mode
    bool valid = false;  // false when fd is not a terminal
};

// Records the terminal's current mode as the original.
bool save_original_mode(int fd, TerminalModes& modes);
// The editor's raw mode derived from `base`, keeping its output flags (the
// screen library has already chosen those) and its baud rate.
termios make_raw_mode(const termios& base);
// The mode a module gets: the editor's raw mode in which Ctrl-\ alone
// (the quit character of `original`, or Ctrl-\ when it has none) sends
// SIGQUIT, so that a module that hangs can be ended from the keyboard.
termios make_module_mode(const termios& raw, const termios& original);
// Sets a mode; errors (a vanished terminal) are ignored.
void apply_mode(int fd, const termios& mode);

}  // namespace platform
