// The signals that the editor catches. Their handlers only set a flag and
// write a byte into a self-pipe; the key reader (platform/keyboard.cpp), the
// wait for a child and the command interpreter's loops watch the pipe and
// take the flags, so a signal is handled there, never inside the handler.
#include "platform/signals.h"

#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t g_interrupt = 0;
volatile std::sig_atomic_t g_resize = 0;
volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_quit = 0;
// Unlike g_hangup, which the key reader takes, these stay: whatever runs
// when the end is asked for polls them and gives way.
volatile std::sig_atomic_t g_termination = 0;
volatile std::sig_atomic_t g_termination_count = 0;
int g_pipe[2] = {-1, -1};

void wake() {
    if (g_pipe[1] >= 0) {
        const unsigned char b = 1;
        [[maybe_unused]] const ssize_t r = write(g_pipe[1], &b, 1);  // a full pipe wakes anyway
    }
}

void on_signal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGINT) {
        g_interrupt = 1;
    } else if (sig == SIGWINCH) {
        g_resize = 1;
    } else if (sig == SIGQUIT) {
        g_quit = 1;
    } else if (sig == SIGHUP || sig == SIGTERM) {
        g_hangup = 1;
        if (!g_termination) g_termination = sig;
        g_termination_count = g_termination_count + 1;
    }
    wake();  // SIGCHLD only wakes
    errno = saved_errno;
}

bool take_flag(volatile std::sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

void drain_pipe() {
    unsigned char buf[64];
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace

void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGINT, SIGWINCH, SIGHUP, SIGTERM}) sigaction(sig, &sa, nullptr);
    // A child that ends wakes the wait for it (platform/process.cpp).
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);

    // A vanished reader shows as a write error; job control has no meaning
    // for a full-screen editor whose Ctrl-Z is a key. SIGQUIT (Ctrl-\ on a
    // cooked terminal, while a DOS line runs) is no way to lose the field;
    // a write past the file-size limit fails with EFBIG and is reported.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int sig : {SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT, SIGXFSZ})
        sigaction(sig, &ignore, nullptr);
}

bool take_interrupt_signal() { return take_flag(g_interrupt); }

bool take_hangup_signal() { return take_flag(g_hangup); }

bool take_resize_signal() { return take_flag(g_resize); }

bool termination_requested() { return g_termination != 0; }

int termination_signal() { return g_termination; }

int termination_count() { return g_termination_count; }

void note_terminal_gone() {
    g_hangup = 1;
    if (!g_termination) g_termination = SIGHUP;
    wake();
}

void catch_quit_signal() {
    g_quit = 0;
    if (g_pipe[0] < 0) return;  // no handlers: SIGQUIT stays as it is
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGQUIT, &sa, nullptr);
}

bool take_quit_signal() { return take_flag(g_quit); }

int signal_wake_fd() { return g_pipe[0]; }

void drain_signal_wake() { drain_pipe(); }

int read_byte_or_signal(int fd) {
    for (;;) {
        if (g_interrupt || g_termination) return -2;
        pollfd fds[2] = {{fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
        const nfds_t count = g_pipe[0] >= 0 ? 2 : 1;
        const int r = poll(fds, count, -1);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return -1;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) drain_pipe();
        if (fds[0].revents & POLLNVAL) return -1;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        unsigned char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;
    }
}

}  // namespace platform
