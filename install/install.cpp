// install: puts the system onto a disk from a distribution (the current
// directory, the first diskette). Built twice from this file: with the
// English texts, and with INSTALL_FINNISH the Finnish ones.
//
// The console is a line-oriented one, as DOS's was: texts are written as
// they come (code page 437 shown as UTF-8), and the answers are single keys
// read without echo. On a terminal the line discipline is set to deliver
// keys at once and not echo them (signals stay on: Ctrl-C is the
// interrupt). Without a terminal the keys are the bytes of standard input,
// line ends skipped, and nothing counts as typed ahead.
#include "install/lst_installer.h"
#include "dalmo_version.h"

#include "platform/codepage.h"
#include "platform/command_interpreter.h"
#include "platform/keyboard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

termios g_original{};
bool g_have_terminal = false;

void restore_terminal() {
    if (g_have_terminal) tcsetattr(0, TCSADRAIN, &g_original);
}

class TerminalConsole final : public install::Console {
public:
    TerminalConsole() {
        g_have_terminal = isatty(0) && tcgetattr(0, &g_original) == 0;
        if (g_have_terminal) {
            termios t = g_original;
            t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            t.c_lflag |= ISIG;
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            tcsetattr(0, TCSADRAIN, &t);
            std::atexit(restore_terminal);
        }
    }

    void show(std::string_view text) override {
        const std::string s = platform::cp437_to_utf8(text);
        std::string_view rest = s;
        while (!rest.empty()) {
            const ssize_t n = ::write(1, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the terminal is gone; the next wait ends the run
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    bool key_waiting() override {
        if (!g_have_terminal) return false;
        if (pending_interrupt()) return true;
        pollfd p{0, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    void discard_keys() override {
        if (!g_have_terminal) return;
        tcflush(0, TCIFLUSH);
    }

    int read_key() override {
        for (;;) {
            if (pending_interrupt()) return install::kCtrlC;
            if (platform::termination_requested()) std::exit(1);
            pollfd fds[2] = {{0, POLLIN, 0}, {platform::signal_wake_fd(), POLLIN, 0}};
            const int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
            if (r < 0 && errno != EINTR) return install::kEndOfInput;
            if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) platform::drain_signal_wake();
            if (r <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int k = one_key();
            if (k == -2) continue;
            return k;
        }
    }

    bool run_command(const std::string& line) override {
        platform::run_dos_command(line);
        // A hang-up or SIGTERM stops the COPY in progress and every one
        // after it: the copying ends there, before the finishing steps.
        return platform::dos_command_interrupted() || platform::termination_requested();
    }

private:
    static bool pending_interrupt() { return platform::take_interrupt_signal(); }

    // One key from the bytes: a character (UTF-8 becomes code page 437), or
    // the first byte of an escape sequence with the rest of it dropped; -2
    // for a line end without a terminal.
    int one_key() {
        unsigned char c;
        ssize_t n;
        do n = ::read(0, &c, 1);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return install::kEndOfInput;
        if (!g_have_terminal && (c == '\n' || c == '\r')) return -2;
        if (c == 0x1b && g_have_terminal) {
            pollfd p{0, POLLIN, 0};
            unsigned char junk[32];
            while (::poll(&p, 1, 25) > 0 && ::read(0, junk, sizeof junk) > 0) {
            }
            return c;
        }
        if (c >= 0xc0) {
            const int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
            std::string s(1, static_cast<char>(c));
            for (int i = 0; i < more; ++i) {
                if (::read(0, &c, 1) != 1) break;
                s += static_cast<char>(c);
            }
            const std::string cp = platform::utf8_to_cp437(s);
            return cp.empty() ? '?' : static_cast<unsigned char>(cp[0]);
        }
        return c;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // SIGINT, SIGHUP and SIGTERM set flags that the waits and the COPY loop
    // look at; a write past the file-size limit fails instead of killing.
    platform::install_signal_handlers();
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::puts("install " DALMO_VERSION " (DALMO 62K installer)");
        return 0;
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::utf8_to_cp437(argv[i]));
    TerminalConsole con;
#ifdef INSTALL_FINNISH
    install::Installer inst(con, install::kFinnish);
#else
    install::Installer inst(con, install::kEnglish);
#endif
    const int status = inst.run(args);
    con.show("\n");
    return status;
}
