// A program on a pseudo-terminal (80x25 unless asked otherwise,
// TERM=xterm-256color), driven as a person at a terminal would drive it:
// bytes in, and everything the program writes read back with the time it
// arrived.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"

namespace bench {

class Pty {
public:
    Pty() = default;
    ~Pty() { stop(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Starts argv[0] (a full path) on a new terminal of cols x rows in cwd;
    // the time of the start is started_at().
    bool start(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {}, int cols = 80,
               int rows = 25) {
        stop();
        out_.clear();
        eof_ = false;
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        const char* slave_name = ptsname(master_);
        if (!slave_name) return false;
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &ws);

        // Everything the child needs is built before fork.
        const std::string slave(slave_name);
        const std::string dir = cwd.string();
        std::vector<std::string> env = child_environment();
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        started_ = Clock::now();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setsid();
            int s = open(slave.c_str(), O_RDWR);
            if (s < 0) _exit(126);
            ioctl(s, TIOCSCTTY, 0);
            dup2(s, 0);
            dup2(s, 1);
            dup2(s, 2);
            if (s > 2) close(s);
            close(master_);
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        last_ = started_;
        return true;
    }

    // Ends the program (SIGKILL: nothing of it runs on, nothing is saved)
    // and reaps it.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int st = 0;
            while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

    // Reads everything the program writes until it has closed the terminal
    // (or max_ms passed); returns when the terminal closed, or nothing.
    std::optional<Clock::time_point> run_to_end(int max_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
        while (!eof_ && master_ >= 0) {
            const int left = static_cast<int>(ms_between(Clock::now(), deadline));
            if (left <= 0) return std::nullopt;
            pump(std::min(left, 1000));
        }
        if (!eof_) return std::nullopt;
        return Clock::now();
    }

    // Waits for the program to end by itself (after run_to_end) and gives
    // its exit status, or -1 when it was ended by a signal.
    int reap() {
        if (pid_ <= 0) return -1;
        int st = 0;
        while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    pid_t pid() const { return pid_; }
    Clock::time_point started_at() const { return started_; }
    const std::string& output() const { return out_; }
    std::size_t size() const { return out_.size(); }
    bool eof() const { return eof_; }
    // When the last byte arrived.
    Clock::time_point last_byte() const { return last_; }

    // The terminal gets a new size; the program is told by SIGWINCH.
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
    }

    // The cursor keys' form the program asked for last: "ESC [ ? 1 h"
    // (DECCKM, sent with a terminal's keypad mode) makes a terminal send
    // ESC O A for Up, as it makes it send ESC O H for Home.
    bool application_cursor_keys() const {
        const std::size_t on = out_.rfind("\x1b[?1h"), off = out_.rfind("\x1b[?1l");
        return on != std::string::npos && (off == std::string::npos || off < on);
    }
    // A cursor key (its final letter: A B C D H F) as the terminal sends it.
    std::string cursor_key(char final) const {
        return std::string(application_cursor_keys() ? "\x1bO" : "\x1b[") + final;
    }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Reads what arrives within timeout_ms; false when nothing came.
    bool pump(int timeout_ms) {
        if (eof_ || master_ < 0) return false;
        pollfd p{master_, POLLIN, 0};
        int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) return false;
        if (r <= 0) return false;
        char buf[65536];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) {
            eof_ = n == 0 || errno == EIO;
            return false;
        }
        last_ = Clock::now();
        out_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    // Waits until the output from offset `from` on contains text; returns
    // when the byte that completed it arrived.
    std::optional<Clock::time_point> wait_for(std::string_view text, std::size_t from, int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::size_t at = from;
        for (;;) {
            if (at <= out_.size() && out_.find(text, at) != std::string::npos) return last_;
            if (out_.size() >= text.size()) at = std::max(at, out_.size() - text.size() + 1);
            const int left = static_cast<int>(ms_between(Clock::now(), deadline));
            if (left <= 0 || eof_) return std::nullopt;
            pump(left);
        }
    }

    // Reads until nothing has arrived for quiet_ms (or the terminal closed,
    // or max_ms passed); returns when the last byte arrived.
    Clock::time_point settle(int quiet_ms, int max_ms = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(max_ms);
        while (!eof_ && Clock::now() < deadline) {
            if (!pump(quiet_ms)) break;
        }
        return last_;
    }

    // Waits for output the program writes by itself (a clock tick): true
    // when some arrived within max_ms, after which it has settled.
    bool wait_spontaneous(int max_ms, int quiet_ms) {
        const std::size_t before = out_.size();
        pump(max_ms);
        if (out_.size() == before) return false;
        settle(quiet_ms);
        return true;
    }

private:
    static std::vector<std::string> child_environment() {
        std::vector<std::string> env;
        bool lang = false;
        for (char** e = environ; *e; ++e) {
            std::string_view v(*e);
            if (v.starts_with("TERM=") || v.starts_with("LINES=") || v.starts_with("COLUMNS=") ||
                v.starts_with("DALMO") || v.starts_with("TMUX") || v.starts_with("STY="))
                continue;
            if (v.starts_with("LANG=") || v.starts_with("LC_ALL=") || v.starts_with("LC_CTYPE=")) lang = true;
            env.emplace_back(v);
        }
        env.emplace_back("TERM=xterm-256color");
        if (!lang) env.emplace_back("LANG=C.UTF-8");
        return env;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string out_;
    bool eof_ = false;
    Clock::time_point started_{}, last_{};
};

// A copy of the system directory, so DM on the terminal finds its own files
// (esysd comes from its program file) and writes nothing into the build.
class SystemCopy {
public:
    SystemCopy() {
        if (!dir_.ok()) return;
        std::error_code ec;
        std::filesystem::copy(system_dir(), dir_.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
        ok_ = !ec && std::filesystem::exists(dm());
    }
    bool ok() const { return ok_; }
    std::filesystem::path dir() const { return dir_.path(); }
    std::string dm() const { return (dir_.path() / "DM").string(); }
    // Puts a program into the copy under a module's file name.
    bool add(const std::filesystem::path& program, const std::string& name) {
        std::error_code ec;
        std::filesystem::copy_file(program, dir_.path() / name, std::filesystem::copy_options::overwrite_existing, ec);
        return !ec;
    }

private:
    TempDir dir_;
    bool ok_ = false;
};

// DM's first frame: the header has been drawn and the output has rested for
// 50 ms. Start-up reads the key labels through a module, so the frame may
// come in more than one burst.
inline std::optional<Clock::time_point> dm_first_frame(Pty& p, int timeout_ms = 10000) {
    if (!p.wait_for("RUZIDI EDITOR", 0, timeout_ms)) return std::nullopt;
    return p.settle(50);
}

// nano's first frame: its title bar, then the help lines at the bottom.
inline std::optional<Clock::time_point> nano_first_frame(Pty& p, int timeout_ms = 10000) {
    if (!p.wait_for("GNU nano", 0, timeout_ms)) return std::nullopt;
    return p.settle(50);
}

// VmRSS of a process in KiB, or -1.
inline long resident_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// utime + stime of a process in clock ticks, or -1.
inline long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name may hold blanks and parentheses: the fields start after the
    // last ')'. There the state is field 3; utime and stime are 14 and 15.
    std::size_t close_paren = s.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream fields(s.substr(close_paren + 1));
    std::string f;
    long utime = -1, stime = -1;
    for (int n = 3; n <= 15 && fields >> f; ++n) {
        if (n == 14) utime = std::atol(f.c_str());
        if (n == 15) stime = std::atol(f.c_str());
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Time on the CPU in nanoseconds (the scheduler's own account), or -1.
inline long long run_time_ns(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    if (!(in >> ns)) return -1;
    return ns;
}

// A program to type into, and how to bring it to an empty line where typed
// characters are echoed: each peer's own first frame, then its way there.
struct Peer {
    std::string name;
    std::vector<std::string> argv;
    bool (*ready)(Pty&);
};

inline bool dm_ready(Pty& p) {
    if (!dm_first_frame(p)) return false;
    // The welcome field's text ends above line 32; below it the lines are
    // empty.
    for (int i = 0; i < 31; ++i) p.send("\x1b[B");
    p.settle(50);
    return true;
}

inline bool nano_ready(Pty& p) { return nano_first_frame(p).has_value(); }

inline bool vim_ready(Pty& p) {
    if (!p.wait_for("~", 0, 10000)) return false;
    p.settle(100);
    p.send("i");
    p.settle(50);
    return true;
}

// The floor: a process that reads each byte and writes it back, on a
// terminal without echo of its own.
inline bool cat_ready(Pty& p) {
    p.settle(200);
    const std::size_t mark = p.size();
    p.send("x");
    if (!p.wait_for("x", mark, 5000)) return false;
    p.settle(20);
    return true;
}

inline std::optional<Peer> dm_peer(const SystemCopy& sys) {
    if (!sys.ok()) return std::nullopt;
    return Peer{"DM", {sys.dm()}, dm_ready};
}

inline std::optional<Peer> nano_peer() {
    std::string nano = find_program("nano");
    if (nano.empty()) return std::nullopt;
    return Peer{"nano -I", {nano, "-I"}, nano_ready};
}

// vim without any user or system set-up, no viminfo, no swap file.
inline std::optional<Peer> vim_peer() {
    for (const char* name : {"vim", "vim.tiny", "vi"}) {
        std::string vim = find_program(name);
        if (!vim.empty()) return Peer{name, {vim, "-u", "NONE", "-N", "-i", "NONE", "-n"}, vim_ready};
    }
    return std::nullopt;
}

inline std::optional<Peer> cat_peer() {
    return Peer{"cat (raw)", {"/bin/sh", "-c", "stty raw -echo; exec cat"}, cat_ready};
}

}  // namespace bench
