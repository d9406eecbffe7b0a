#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/shared_region.h"

extern char** environ;

namespace platform {

namespace {

int dos_error_of(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 2;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
        return 12;
    default:
        return 8;  // EACCES, ENOEXEC, EISDIR, EPERM, ETXTBSY and the rest
    }
}

// posix_spawn reports a failed exec through its result, but the check
// before it gives the same answer on every C library and keeps a child
// from being started only to exit 127.
int precheck(const std::string& path) {
    if (path.empty()) return 2;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return dos_error_of(errno);
    if (!S_ISREG(st.st_mode)) return 8;
    if (::access(path.c_str(), X_OK) != 0) return dos_error_of(errno);
    return 0;
}

bool g_forward_termination = true;

// The editor's environment without DALMO_SHM_FD; a module gets it back,
// naming region_fd.
std::vector<std::string> child_environment(int region_fd) {
    std::vector<std::string> env;
    const std::string key = std::string(kShmEnv) + "=";
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, key.c_str(), key.size()) != 0) env.emplace_back(*e);
    if (region_fd >= 0) env.push_back(key + std::to_string(region_fd));
    return env;
}

// The region's descriptor from the editor's environment; -1 when there is
// none (a test that runs modules without a region).
int region_descriptor() {
    const char* v = std::getenv(kShmEnv);
    if (!v || !*v) return -1;
    char* end = nullptr;
    const long fd = std::strtol(v, &end, 10);
    if (*end || fd < 0 || fd > 1 << 20 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
    return static_cast<int>(fd);
}

// Waits for the child. A SIGTERM or SIGHUP that arrives meanwhile is passed
// on; a SIGQUIT ends a module. Whoever does not end within its grace is
// killed. Without the self-pipe (no handlers installed) a plain wait.
// terminations: the count of them before the child was started (it may
// have made one arrive before the wait begins).
int wait_for(pid_t pid, bool module, int terminations, int& status) {
    const int wake = signal_wake_fd();
    bool forwarded = false;
    std::uint64_t kill_at = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, wake >= 0 ? WNOHANG : 0);
        if (w == pid) return 0;
        if (w < 0 && errno != EINTR) return -1;  // reaped elsewhere: nothing more is known
        if (wake < 0) continue;
        const std::uint64_t now = monotonic_ms();
        if (!forwarded && g_forward_termination && termination_count() != terminations) {
            forwarded = true;
            ::kill(pid, termination_signal());
            kill_at = kill_at ? std::min(kill_at, now + kTerminationGraceMs) : now + kTerminationGraceMs;
        }
        if (module && take_quit_signal() && !kill_at) kill_at = now + kQuitGraceMs;
        if (kill_at && now >= kill_at) {
            ::kill(pid, SIGKILL);
            kill_at = 0;
        }
        int timeout = -1;
        if (kill_at) timeout = static_cast<int>(kill_at - now);
        pollfd p{wake, POLLIN, 0};
        if (w == 0 && ::poll(&p, 1, timeout) > 0) drain_signal_wake();
    }
}

RunResult run(const std::string& host_path, const std::vector<std::string>& argv,
              void (*meanwhile)(), bool module) {
    RunResult r;
    if (const int e = precheck(host_path)) {
        r.dos_error = e;
        return r;
    }

    std::vector<char*> args;
    args.reserve(argv.size() + 2);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    if (args.empty()) args.push_back(const_cast<char*>(host_path.c_str()));
    args.push_back(nullptr);

    // The region's descriptor is close-on-exec: it stays open across the
    // start of a module only.
    const int region_fd = module ? region_descriptor() : -1;
    std::vector<std::string> env_text = child_environment(region_fd);
    std::vector<char*> env;
    env.reserve(env_text.size() + 1);
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        r.dos_error = 12;
        return r;
    }
    // The editor catches or ignores these; the child starts with the
    // defaults a program expects, and with nothing blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT,
                  SIGCHLD, SIGXFSZ})
        sigaddset(&defaults, s);
    if (!g_forward_termination) {
        // The save on the way out: the hang-up that the terminal sends its
        // process group once more when the session ends must not stop it.
        sigdelset(&defaults, SIGHUP);
        sigdelset(&defaults, SIGTERM);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // While the program runs, a Ctrl-C on a cooked terminal is its business,
    // as with system(): the editor ignores SIGINT and SIGQUIT meanwhile.
    // While a module runs, SIGQUIT is caught: it ends the module.
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    if (module) catch_quit_signal();
    struct Restore {
        struct sigaction* i;
        struct sigaction* q;
        ~Restore() {
            sigaction(SIGINT, i, nullptr);
            sigaction(SIGQUIT, q, nullptr);
        }
    } restore{&old_int, &old_quit};

    const int fd_flags = region_fd >= 0 ? ::fcntl(region_fd, F_GETFD) : -1;
    if (fd_flags >= 0) ::fcntl(region_fd, F_SETFD, fd_flags & ~FD_CLOEXEC);
    const int terminations = termination_count();
    pid_t pid = -1;
    const int err = posix_spawn(&pid, host_path.c_str(), nullptr, &attr, args.data(), env.data());
    if (fd_flags >= 0) ::fcntl(region_fd, F_SETFD, fd_flags);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        r.dos_error = dos_error_of(err);
        return r;
    }

    if (meanwhile) meanwhile();
    int status = 0;
    if (wait_for(pid, module, terminations, status) < 0) return r;
    if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

}  // namespace

RunResult run_program(const std::string& host_path, const std::vector<std::string>& argv,
                      void (*meanwhile)()) {
    return run(host_path, argv, meanwhile, false);
}

RunResult run_module(const std::string& host_path, const std::vector<std::string>& argv,
                     void (*meanwhile)()) {
    return run(host_path, argv, meanwhile, true);
}

void let_children_finish() {
    g_forward_termination = false;
    // The end is asked for already; the programs started from now on
    // inherit these as ignored.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, nullptr);
    sigaction(SIGTERM, &ignore, nullptr);
}

}  // namespace platform
