/*
 * Opens a pseudo-terminal pair and hands back both descriptors or, on failure, -1 in both.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace dmtest {

bool open_pty(int& master, int& slave, bool raw) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    slave = -1;
    if (master < 0) return false;
    // The slave opens only after grantpt and unlockpt; the short-circuit keeps that order.
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        (slave = open(ptsname(master), O_RDWR | O_NOCTTY)) < 0) {
        close(master);
        master = -1;
        return false;
    }
    if (raw) {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    return true;
}

}  // namespace dmtest
