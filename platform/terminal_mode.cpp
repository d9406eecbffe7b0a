/*
 * Derives each terminal mode by editing a copy of a termios, so that settings not named here, such
 * as output flags and speed, carry over from the base.
 */
#include "platform/terminal_mode.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

bool save_original_mode(int fd, TerminalModes& modes) {
    modes.valid = tcgetattr(fd, &modes.original) == 0;
    if (modes.valid) modes.raw = make_raw_mode(modes.original);
    return modes.valid;
}

termios make_raw_mode(const termios& base) {
    termios t = base;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

termios make_module_mode(const termios& raw, const termios& original) {
    termios t = raw;
    t.c_lflag |= ISIG;
    const cc_t quit = original.c_cc[VQUIT];
    // ISIG brings back the interrupt and suspend characters along with quit, so both are disabled
    // here and their keys still arrive as plain bytes.
    t.c_cc[VINTR] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    t.c_cc[VQUIT] = quit != _POSIX_VDISABLE ? quit : 0x1c;
    return t;
}

void apply_mode(int fd, const termios& mode) {
    while (tcsetattr(fd, TCSADRAIN, &mode) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
