#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

RunResult run_program(const std::string& host_path, const std::vector<std::string>& argv,
                      void (*meanwhile)()) {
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

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        r.dos_error = 12;
        return r;
    }
    // The editor catches or ignores these; the child starts with the
    // defaults a program expects, and with nothing blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT})
        sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // While the program runs, a Ctrl-C on a cooked terminal is its business,
    // as with system(): the editor ignores SIGINT and SIGQUIT meanwhile.
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    struct Restore {
        struct sigaction* i;
        struct sigaction* q;
        ~Restore() {
            sigaction(SIGINT, i, nullptr);
            sigaction(SIGQUIT, q, nullptr);
        }
    } restore{&old_int, &old_quit};

    pid_t pid = -1;
    const int err = posix_spawn(&pid, host_path.c_str(), nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        r.dos_error = dos_error_of(err);
        return r;
    }

    if (meanwhile) meanwhile();
    int status = 0;
    pid_t w;
    do {
        w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w < 0) return r;  // reaped elsewhere: nothing more is known
    if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

}  // namespace platform
