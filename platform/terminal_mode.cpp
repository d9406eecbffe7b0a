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

void apply_mode(int fd, const termios& mode) {
    while (tcsetattr(fd, TCSADRAIN, &mode) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
