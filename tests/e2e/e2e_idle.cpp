// e2e_idle TTY [SID]: for the terminal tests, whether what runs on a
// terminal has taken its input and waits.
//
// Exit status 0 when the input queue of TTY is empty (everything typed has
// been read) and, with SID given, every process of session SID sleeps in a
// wait for input, a child or a signal: none runs, and none sleeps for a
// time (nanosleep, as a demac that plays its keys does). 1 otherwise, 2 when
// TTY cannot be opened or SID names no process.
//
// In canonical mode the queue counts only complete lines, so keys typed to
// a program that reads lines are not seen until Enter.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// The text of a /proc file; empty when the process is gone.
std::string slurp(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

enum class Proc { Other, Waits, Busy };

// The state of process pid when it belongs to session sid.
Proc state_of(const char* pid, long sid) {
    const std::string base = std::string("/proc/") + pid;
    const std::string stat = slurp(base + "/stat");
    // "pid (comm) S ppid pgrp session ...": comm may hold blanks and ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return Proc::Other;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long ppid = 0, pgrp = 0, session = 0;
    if (!(rest >> state >> ppid >> pgrp >> session) || session != sid) return Proc::Other;
    switch (state) {
    case 'S':
        break;
    case 'T': case 't': case 'Z': case 'X':
        return Proc::Waits;  // stopped or gone: it changes nothing
    default:
        return Proc::Busy;   // running, or in an uninterruptible wait
    }
    // Without the kernel's symbols wchan reads "0": a sleep is then a wait.
    const std::string wchan = slurp(base + "/wchan");
    return wchan.find("nanosleep") != std::string::npos ? Proc::Busy : Proc::Waits;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: e2e_idle TTY [SID]\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 2;
    int queued = 0;
    const bool ok = ::ioctl(fd, FIONREAD, &queued) == 0;
    ::close(fd);
    if (!ok) return 2;
    if (queued > 0) return 1;
    if (argc == 2) return 0;

    char* end = nullptr;
    const long sid = std::strtol(argv[2], &end, 10);
    if (*argv[2] == 0 || *end != 0 || sid <= 0) return 2;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 2;
    bool any = false, busy = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        const Proc p = state_of(e->d_name, sid);
        if (p == Proc::Other) continue;
        any = true;
        if (p == Proc::Busy) busy = true;
    }
    ::closedir(proc);
    if (!any) return 2;
    return busy ? 1 : 0;
}
