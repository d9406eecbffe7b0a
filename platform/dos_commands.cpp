#include "platform/command_interpreter.h"

#include "platform/bounded_int.h"
#include "platform/codepage.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// ---------------------------------------------------------------- output

// Set while standard output is a file that a DOS redirection opened: such a
// file is a DOS file and gets the code page bytes unchanged.
bool g_raw_output = false;

void write_all(int fd, std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // The terminal is gone (a DOS file has its own errors).
            if (errno == EIO && fd == 1 && !g_raw_output) note_terminal_gone();
            return;
        }
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

void say(std::string_view cp437) {
    if (g_raw_output) write_all(1, cp437);
    else write_all(1, cp437_to_utf8(cp437));
}

void sayln(std::string_view cp437) {
    std::string s(cp437);
    s += '\n';
    say(s);
}

// ---------------------------------------------------------------- breaks

// The commands run inside the editor's process, so Ctrl-C (SIGINT from the
// cooked terminal) and the editor's end (SIGHUP, SIGTERM, a vanished
// terminal) reach them here: every loop of COPY, TYPE, DIR and the batch
// files asks break_requested() and gives way.
struct Breaks {
    bool ctrl_c = false;      // a command was stopped by Ctrl-C
    bool batch_end = false;   // "Terminate batch job" was answered Y
    bool ending = false;      // the editor is to save and end
};
Breaks g_break;

bool broken() { return g_break.ctrl_c || g_break.batch_end || g_break.ending; }

bool break_requested() {
    if (!g_break.ending && termination_requested()) g_break.ending = true;
    if (take_interrupt_signal() && !g_break.ctrl_c) {
        g_break.ctrl_c = true;
        if (!g_raw_output) say("\n");  // the terminal has echoed the ^C
    }
    return broken();
}

// One key (a byte) from standard input, the terminal's line editing off
// meanwhile; -1 at the end of input, -2 for a Ctrl-C or the editor's end.
int read_key_byte() {
    termios saved{};
    const bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    if (tty) {
        termios t = saved;
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &t);
    }
    const int c = read_byte_or_signal(0);
    if (tty) tcsetattr(0, TCSANOW, &saved);
    return c;
}

// "Terminate batch job (Y/N)?" after a Ctrl-C: Y (or the end of input)
// ends every batch file of the line, N goes on; a Ctrl-C asks again.
bool terminate_batch() {
    for (;;) {
        say("Terminate batch job (Y/N)? ");
        int c;
        do {
            c = read_key_byte();
        } while (c >= 0 && c != 'y' && c != 'Y' && c != 'n' && c != 'N');
        if (c == -2) {
            break_requested();
            if (g_break.ending) return true;
            g_break.ctrl_c = false;
            continue;
        }
        const bool yes = c < 0 || c == 'y' || c == 'Y';
        say(c < 0 ? "\n" : std::string{static_cast<char>(c), '\n'});
        return yes;
    }
}

// ---------------------------------------------------------------- text

char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool is_sep(char c) { return c == '\\' || c == '/'; }

bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool has_wild(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Words separated by blanks; double quotes group a name with blanks and are
// dropped.
std::vector<std::string> tokens(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && is_space(s[i])) ++i;
        if (i >= s.size()) break;
        std::string t;
        bool quoted = false;
        while (i < s.size() && (quoted || !is_space(s[i]))) {
            if (s[i] == '"') quoted = !quoted;
            else t += s[i];
            ++i;
        }
        out.push_back(std::move(t));
    }
    return out;
}

// "/W", "/Y", "/-Y". A longer word after '/' is a path ("/tmp").
bool is_switch(const std::string& t) {
    if (t.size() < 2 || t[0] != '/') return false;
    const char last = up(t.back());
    if (last < 'A' || last > 'Z') return false;
    return t.size() == 2 || (t.size() == 3 && t[1] == '-');
}

std::vector<std::string> operands(std::string_view rest) {
    std::vector<std::string> out;
    for (auto& t : tokens(rest))
        if (!is_switch(t)) out.push_back(std::move(t));
    return out;
}

// ---------------------------------------------------------------- paths

DosFs& dfs() { return DosFs::instance(); }

struct DosSplit {
    std::string dir;   // "", "C:", "\", "A\B\" ...: ready for a name to follow
    std::string name;
};

DosSplit split_dos(std::string_view p) {
    const std::size_t k = p.find_last_of("\\/");
    if (k != std::string_view::npos)
        return {std::string(p.substr(0, k + 1)), std::string(p.substr(k + 1))};
    if (p.size() >= 2 && p[1] == ':') return {std::string(p.substr(0, 2)), std::string(p.substr(2))};
    return {"", std::string(p)};
}

bool drive_only(std::string_view p) { return p.size() == 2 && p[1] == ':'; }

// A DOS directory as a prefix for names.
std::string dir_prefix(std::string dos) {
    if (!dos.empty() && !is_sep(dos.back()) && !drive_only(dos)) dos += '\\';
    return dos;
}

std::optional<std::string> host_dir(const std::string& dos_dir) {
    return dfs().host_path(dos_dir.empty() ? std::string_view(".") : std::string_view(dos_dir));
}

std::string join_host(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string base_name(const std::string& host) {
    const std::size_t k = host.rfind('/');
    return k == std::string::npos ? host : host.substr(k + 1);
}

bool stat_ok(const std::string& host, struct stat& st) { return ::stat(host.c_str(), &st) == 0; }

bool is_dir_host(const std::string& host) {
    struct stat st{};
    return stat_ok(host, st) && S_ISDIR(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat x{}, y{};
    return stat_ok(a, x) && stat_ok(b, y) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// A target name from a wildcard pattern and a source name, as COPY *.TXT
// *.BAK and REN do: '?' takes the source character in its place, '*' the
// rest of the name (or extension), anything else stands for itself.
std::string apply_part(std::string_view pat, std::string_view src) {
    std::string out;
    std::size_t j = 0;
    for (const char c : pat) {
        if (c == '*') {
            if (j < src.size()) out.append(src.substr(j));
            return out;
        }
        if (c == '?') {
            if (j < src.size()) out += src[j];
        } else {
            out += c;
        }
        ++j;
    }
    return out;
}

std::string apply_pattern(std::string_view pat, std::string_view name) {
    const std::size_t pd = pat.rfind('.');
    if (pd == std::string_view::npos) return apply_part(pat, name);
    const std::size_t nd = name.rfind('.');
    const std::string_view nbase = nd == std::string_view::npos ? name : name.substr(0, nd);
    const std::string_view next = nd == std::string_view::npos ? std::string_view{} : name.substr(nd + 1);
    std::string out = apply_part(pat.substr(0, pd), nbase);
    const std::string ext = apply_part(pat.substr(pd + 1), next);
    if (!ext.empty()) out += "." + ext;
    return out;
}

std::string prompt() {
    const char d = dfs().current_drive();
    return std::string{d, ':'} + dfs().current_dir(d) + ">";
}

bool confirm(std::string_view question) {
    say(question);
    say(" ");
    std::string answer;
    for (;;) {
        const int c = read_byte_or_signal(0);
        if (c == -2 && break_requested()) return false;
        if (c < 0 || c == '\n') break;
        answer += static_cast<char>(c);
    }
    if (!isatty(0)) say("\n");
    const auto a = trim(answer);
    return !a.empty() && up(a.front()) == 'Y';
}

std::string with_commas(unsigned long long v) {
    std::string s = std::to_string(v);
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(s.size()) - 3; i > 0; i -= 3)
        s.insert(static_cast<std::size_t>(i), ",");
    return s;
}

// ---------------------------------------------------------------- redirection

struct Redirect {
    char kind;  // '<', '>', or 'a' for ">>"
    std::string target;
};

struct Parsed {
    std::string text;
    std::vector<Redirect> redirs;
};

bool has_pipe(std::string_view s) {
    bool quoted = false;
    for (const char c : s) {
        if (c == '"') quoted = !quoted;
        else if (c == '|' && !quoted) return true;
    }
    return false;
}

// Takes the redirections out of a line. For a line that goes to the shell,
// forms that only the shell knows ("2>", ">&2", "&>", "<<") stay in the text.
std::optional<Parsed> parse_redirections(std::string_view s, bool shell_line) {
    Parsed p;
    bool quoted = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '<' && c != '>')) {
            p.text += c;
            ++i;
            continue;
        }
        const std::size_t op = (i + 1 < s.size() && s[i + 1] == c) ? 2 : 1;
        if (shell_line) {
            const bool fd_before =
                i > 0 && (s[i - 1] == '&' || (s[i - 1] >= '0' && s[i - 1] <= '9' &&
                                              (i == 1 || is_space(s[i - 2]))));
            const bool fd_after = i + op < s.size() && s[i + op] == '&';
            if (fd_before || fd_after || (c == '<' && op == 2)) {
                p.text.append(s.substr(i, op));
                i += op;
                continue;
            }
        }
        if (c == '<' && op == 2) return std::nullopt;
        i += op;
        while (i < s.size() && is_space(s[i])) ++i;
        std::string target;
        bool tq = false;
        while (i < s.size() && (tq || (!is_space(s[i]) && s[i] != '<' && s[i] != '>' && s[i] != '|'))) {
            if (s[i] == '"') tq = !tq;
            else target += s[i];
            ++i;
        }
        if (target.empty()) return std::nullopt;
        p.redirs.push_back({c == '<' ? '<' : (op == 2 ? 'a' : '>'), std::move(target)});
        p.text += ' ';
    }
    return p;
}

// Points standard input and output at the files of a line for as long as
// the line runs; the children it starts inherit them.
class Redirection {
public:
    Redirection() : raw_before_(g_raw_output) {}
    Redirection(const Redirection&) = delete;
    Redirection& operator=(const Redirection&) = delete;
    ~Redirection() {
        std::fflush(stdout);
        for (int t = 0; t < 2; ++t) {
            if (!saved_set_[t]) continue;
            if (saved_[t] >= 0) {
                ::dup2(saved_[t], t);
                ::close(saved_[t]);
            } else {
                ::close(t);
            }
        }
        g_raw_output = raw_before_;
    }

    bool add(const Redirect& r) {
        const auto host = dfs().host_path(r.target);
        int fd = -1;
        if (host) {
            fd = r.kind == '<'
                     ? ::open(host->c_str(), O_RDONLY | O_CLOEXEC)
                     : ::open(host->c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC | (r.kind == 'a' ? O_APPEND : O_TRUNC),
                              0666);
        }
        if (fd < 0) {
            sayln(r.kind == '<' ? "File not found" : "File creation error");
            return false;
        }
        const int t = r.kind == '<' ? 0 : 1;
        if (t == 1) std::fflush(stdout);
        if (!saved_set_[t]) {
            saved_[t] = ::fcntl(t, F_DUPFD_CLOEXEC, 3);
            saved_set_[t] = true;
        }
        ::dup2(fd, t);
        ::close(fd);
        if (t == 1) g_raw_output = true;
        return true;
    }

private:
    int saved_[2] = {-1, -1};
    bool saved_set_[2] = {false, false};
    bool raw_before_;
};

// ---------------------------------------------------------------- the interpreter

struct Batch {
    std::vector<std::string> lines;
    std::size_t pc = 0;
    std::vector<std::string> args;  // %0 .. %9
    // A batch file named in a batch file takes over (CALL returns instead).
    std::optional<std::pair<std::string, std::vector<std::string>>> chain;
};

struct Interp {
    bool echo = true;
    int errorlevel = 0;
    int depth = 0;
    Batch* batch = nullptr;
};

constexpr int kMaxBatchDepth = 16;

int run_line(Interp& in, std::string_view line);
int dispatch(Interp& in, std::string_view text);

int run_shell(std::string_view text) {
    std::fflush(stdout);
    const RunResult r = run_program("/bin/sh", {"/bin/sh", "-c", cp437_to_utf8(text)});
    if (r.dos_error) {
        sayln("Bad command or file name");
        return 1;
    }
    if (r.signal == SIGINT) g_break.ctrl_c = true;  // Ctrl-C stopped it
    if (r.signal) return 128 + r.signal;
    return r.exit_status;
}

// ---- COPY

enum class Pump { Ok, NoSpace, ReadError, WriteError, Broken };

Pump pump(int from, int to) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        if (break_requested()) return Pump::Broken;
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Pump::ReadError;
        }
        if (n == 0) return Pump::Ok;
        const char* p = buf.data();
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            const ssize_t w = ::write(to, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                return (errno == ENOSPC || errno == EDQUOT) ? Pump::NoSpace : Pump::WriteError;
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
}

const char* create_message(int err) {
    return (err == EACCES || err == EPERM || err == EROFS || err == EISDIR) ? "Access denied"
                                                                           : "File creation error";
}

// Closes a target; a target that did not get all its data is removed as
// DOS removed it, but only a plain file (never a device such as /dev/full)
// and never one that was only appended to.
bool finish_target(int fd, const std::string& host, Pump r, const struct stat* times,
                   bool remove_partial, bool& stop) {
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (r == Pump::Ok && times && regular) {
        const timespec ts[2] = {{0, UTIME_OMIT}, times->st_mtim};
        ::futimens(fd, ts);
    }
    if (::close(fd) != 0 && r == Pump::Ok && (errno == ENOSPC || errno == EDQUOT)) r = Pump::NoSpace;
    if (r == Pump::Ok) return true;
    if (regular && remove_partial) ::unlink(host.c_str());
    if (r == Pump::NoSpace) {
        sayln("Insufficient disk space");
        stop = true;
    } else if (r == Pump::Broken) {
        stop = true;
    } else {
        sayln(r == Pump::ReadError ? "Read error" : "Write failure");
    }
    return false;
}

struct Source {
    std::string host;
    std::string shown;  // the DOS name as listed
    std::string name;   // the host name, for a target directory
};

// The files that a source names: one file, all files of a directory, or
// the files that match a pattern.
std::vector<Source> expand(const std::string& name, bool& wild) {
    std::string dir, pat;
    if (!has_wild(name) && dfs().is_directory(name)) {
        dir = dir_prefix(name);
        pat = "*.*";
        wild = true;
    } else {
        auto sp = split_dos(name);
        dir = sp.dir;
        pat = sp.name;
        wild = has_wild(pat);
    }
    std::vector<Source> out;
    if (wild) {
        const auto hd = host_dir(dir);
        if (!hd) return out;
        for (auto& n : dfs().list(dir, pat)) out.push_back({join_host(*hd, n), dir + n, n});
    } else {
        const auto h = dfs().host_path(name);
        struct stat st{};
        if (h && stat_ok(*h, st) && !S_ISDIR(st.st_mode)) out.push_back({*h, name, base_name(*h)});
    }
    return out;
}

bool copy_file(const Source& s, const std::string& dst, bool& stop) {
    if (same_file(s.host, dst)) {
        sayln("File cannot be copied onto itself");
        return false;
    }
    const int from = ::open(s.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        sayln("Access denied");
        return false;
    }
    struct stat st{};
    ::fstat(from, &st);
    const int to = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0666 | (st.st_mode & 0111));
    if (to < 0) {
        const int e = errno;
        ::close(from);
        sayln(create_message(e));
        return false;
    }
    const Pump r = pump(from, to);
    ::close(from);
    return finish_target(to, dst, r, &st, true, stop);
}

// COPY A+B C, COPY *.TXT ALL.TXT: the sources one after another in one
// file. Without a target, or with the first source as target, the others
// are appended to the first.
int concatenate(const std::vector<Source>& sources, const std::optional<std::string>& target) {
    std::string dst;
    bool append = false;
    if (!target) {
        dst = sources.front().host;
        append = true;
    } else {
        auto h = dfs().host_path(*target);
        if (!h) {
            sayln("Invalid directory");
            return 1;
        }
        dst = *h;
        append = same_file(sources.front().host, dst);
    }
    const int to = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (to < 0) {
        sayln(create_message(errno));
        sayln("        0 file(s) copied");
        return 1;
    }
    Pump r = Pump::Ok;
    bool ok = true;
    for (std::size_t k = 0; k < sources.size() && r == Pump::Ok; ++k) {
        if (break_requested()) {
            r = Pump::Broken;
            break;
        }
        const Source& s = sources[k];
        sayln(s.shown);
        if (same_file(s.host, dst)) {
            if (k != 0 || !append) {
                sayln("Content of destination lost before copy");
                ok = false;
            }
            continue;
        }
        const int from = ::open(s.host.c_str(), O_RDONLY | O_CLOEXEC);
        if (from < 0) {
            sayln("Access denied");
            ok = false;
            continue;
        }
        r = pump(from, to);
        ::close(from);
    }
    bool stop = false;
    const bool written = finish_target(to, dst, r, nullptr, !append, stop);
    if (r == Pump::Broken) return 1;
    char line[64];
    std::snprintf(line, sizeof line, "%9d file(s) copied", written ? 1 : 0);
    sayln(line);
    return written && ok ? 0 : 1;
}

int cmd_copy(Interp&, std::string_view rest) {
    // "A + B", "A+ B" and "A +B" all join sources.
    std::vector<std::string> params;
    for (auto& t : operands(rest)) {
        if (t.empty()) continue;
        if (!params.empty() && (t.front() == '+' || params.back().back() == '+')) params.back() += t;
        else params.push_back(std::move(t));
    }
    if (params.empty()) {
        sayln("Required parameter missing");
        return 1;
    }
    if (params.size() > 2) {
        sayln("Too many parameters - " + params[2]);
        return 1;
    }
    std::vector<std::string> parts;
    {
        std::string_view s = params[0];
        while (!s.empty()) {
            const std::size_t k = s.find('+');
            if (k != 0) parts.emplace_back(s.substr(0, k));
            if (k == std::string_view::npos) break;
            s.remove_prefix(k + 1);
        }
    }
    if (parts.empty()) {
        sayln("Required parameter missing");
        return 1;
    }
    std::vector<Source> sources;
    bool listed = parts.size() > 1;
    for (const auto& p : parts) {
        bool wild = false;
        auto v = expand(p, wild);
        listed = listed || wild;
        sources.insert(sources.end(), v.begin(), v.end());
    }
    auto report = [](int n) {
        char line[64];
        std::snprintf(line, sizeof line, "%9d file(s) copied", n);
        sayln(line);
    };
    if (sources.empty()) {
        sayln("File not found - " + params[0]);
        report(0);
        return 1;
    }

    const std::optional<std::string> target =
        params.size() > 1 ? std::optional<std::string>(params[1]) : std::nullopt;
    const bool concat = parts.size() > 1;
    if (concat && !target) return concatenate(sources, target);

    const std::string t = target.value_or("");
    const bool to_dir = t.empty() || drive_only(t) || is_sep(t.back()) ||
                        (!has_wild(t) && dfs().is_directory(t));
    const DosSplit tsplit = split_dos(t);
    const bool to_pattern = !to_dir && has_wild(tsplit.name);
    if (!to_dir && !to_pattern && (concat || sources.size() > 1)) return concatenate(sources, target);

    std::optional<std::string> dst_dir;
    if (to_dir) dst_dir = host_dir(t);
    else if (to_pattern) dst_dir = host_dir(tsplit.dir);
    if ((to_dir || to_pattern) && (!dst_dir || !is_dir_host(*dst_dir))) {
        sayln("Invalid directory");
        report(0);
        return 1;
    }

    int copied = 0;
    bool ok = true, stop = false;
    for (const auto& s : sources) {
        std::string dst;
        if (to_dir) {
            dst = join_host(*dst_dir, s.name);
        } else if (to_pattern) {
            dst = join_host(*dst_dir, apply_pattern(tsplit.name, s.name));
        } else {
            auto h = dfs().host_path(t);
            if (!h) {
                sayln("Invalid directory");
                ok = false;
                break;
            }
            dst = *h;
        }
        if (break_requested()) break;
        if (listed) sayln(s.shown);
        if (copy_file(s, dst, stop)) ++copied;
        else ok = false;
        if (stop) break;
    }
    if (broken()) return 1;  // Ctrl-C: no count, as DOS gave none
    report(copied);
    return ok && copied > 0 ? 0 : 1;
}

// ---- DEL

int cmd_del(Interp&, std::string_view rest) {
    const auto args = operands(rest);
    if (args.empty()) {
        sayln("Required parameter missing");
        return 1;
    }
    int status = 0;
    for (const auto& a : args) {
        std::string dir, pat;
        if (!has_wild(a) && dfs().is_directory(a)) {
            dir = dir_prefix(a);
            pat = "*.*";
        } else {
            auto sp = split_dos(a);
            dir = sp.dir;
            pat = sp.name;
        }
        std::vector<std::string> victims;
        if (has_wild(pat)) {
            if (const auto hd = host_dir(dir))
                for (auto& n : dfs().list(dir, pat)) victims.push_back(join_host(*hd, n));
        } else if (!DosFs::is_null_device(a)) {
            if (auto h = dfs().host_path(a)) victims.push_back(*h);
        }
        // Only files are deleted: never a directory, and never a device
        // node that a drive happens to reach.
        std::vector<std::string> files;
        for (auto& v : victims) {
            struct stat st{};
            if (::lstat(v.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
                !is_dir_host(v))
                files.push_back(v);
        }
        if (files.empty()) {
            sayln("File not found");
            status = 1;
            continue;
        }
        if ((pat == "*.*" || pat == "*") &&
            !confirm("All files in directory will be deleted!\nAre you sure (Y/N)?"))
            continue;
        for (const auto& f : files) {
            if (::unlink(f.c_str()) != 0) {
                sayln("Access denied");
                status = 1;
            }
        }
    }
    return status;
}

// ---- directories

int cmd_cd(Interp&, std::string_view rest) {
    // Blanks belong to the name: "CD My Files".
    std::string arg;
    for (const char c : trim(rest))
        if (c != '"') arg += c;
    if (arg.empty() || drive_only(arg)) {
        const char d = arg.empty() ? dfs().current_drive() : up(arg[0]);
        if (!dfs().drive_mapped(d)) {
            sayln("Invalid drive");
            return 1;
        }
        sayln(std::string{d, ':'} + dfs().current_dir(d));
        return 0;
    }
    if (arg.size() >= 2 && arg[1] == ':' && !dfs().drive_mapped(arg[0])) {
        sayln("Invalid drive");
        return 1;
    }
    if (!dfs().change_dir(arg)) {
        sayln("Invalid directory");
        return 1;
    }
    return 0;
}

int cmd_md(Interp&, std::string_view rest) {
    const auto args = operands(rest);
    if (args.empty()) {
        sayln("Required parameter missing");
        return 1;
    }
    const auto h = DosFs::is_null_device(args[0]) ? std::nullopt : dfs().host_path(args[0]);
    if (!h || ::mkdir(h->c_str(), 0777) != 0) {
        sayln("Unable to create directory");
        return 1;
    }
    return 0;
}

int cmd_rd(Interp&, std::string_view rest) {
    const auto args = operands(rest);
    if (args.empty()) {
        sayln("Required parameter missing");
        return 1;
    }
    const auto h = dfs().host_path(args[0]);
    if (h) {
        for (char d = 'A'; d <= 'Z'; ++d) {
            if (!dfs().drive_mapped(d)) continue;
            const auto cur = dfs().host_path(std::string{d, ':'});
            if (cur && same_file(*cur, *h)) {
                sayln("Attempt to remove current directory - " + args[0]);
                return 1;
            }
        }
    }
    if (!h || !is_dir_host(*h) || ::rmdir(h->c_str()) != 0) {
        sayln("Invalid path, not directory,\nor directory not empty");
        return 1;
    }
    return 0;
}

// ---- REN

int cmd_ren(Interp&, std::string_view rest) {
    const auto args = operands(rest);
    if (args.size() < 2) {
        sayln("Required parameter missing");
        return 1;
    }
    const std::string& to_pat = args[1];
    if (to_pat.find_first_of("\\/:") != std::string::npos) {
        sayln("Invalid parameter");
        return 1;
    }
    const DosSplit sp = split_dos(args[0]);
    const auto hd = host_dir(sp.dir);
    std::vector<std::string> names;
    if (hd && !sp.name.empty()) {
        if (has_wild(sp.name)) {
            names = dfs().list(sp.dir, sp.name, true);
        } else if (auto h = dfs().host_path(args[0])) {
            struct stat st{};
            if (::lstat(h->c_str(), &st) == 0) names.push_back(base_name(*h));
        }
    }
    if (names.empty()) {
        sayln("Duplicate file name or file not found");
        return 1;
    }
    int status = 0;
    for (const auto& n : names) {
        const std::string new_name = has_wild(to_pat) ? apply_pattern(to_pat, n) : to_pat;
        const std::string from = join_host(*hd, n);
        // The new name may already exist in another case; only the file
        // itself (a change of case) may be renamed onto it.
        const auto existing = dfs().host_path(sp.dir + new_name);
        struct stat st{};
        const bool taken = new_name.empty() || !existing ||
                           (::lstat(existing->c_str(), &st) == 0 && !same_file(*existing, from));
        if (taken || ::rename(from.c_str(), join_host(*hd, new_name).c_str()) != 0) {
            sayln("Duplicate file name or file not found");
            status = 1;
        }
    }
    return status;
}

// ---- TYPE

int cmd_type(Interp&, std::string_view rest) {
    const auto args = operands(rest);
    if (args.empty()) {
        sayln("Required parameter missing");
        return 1;
    }
    const auto h = has_wild(args[0]) ? std::nullopt : dfs().host_path(args[0]);
    const int fd = h ? ::open(h->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        sayln("File not found - " + args[0]);
        return 1;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        sayln("Access denied");
        return 1;
    }
    std::vector<char> buf(1 << 16);
    while (!break_requested()) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
        // Ctrl-Z ends a DOS text file.
        const std::size_t eof = chunk.find('\x1a');
        say(chunk.substr(0, eof));
        if (eof != std::string_view::npos) break;
    }
    ::close(fd);
    return broken() ? 1 : 0;
}

// ---- DIR

int cmd_dir(Interp&, std::string_view rest) {
    const auto args = operands(rest);
    std::string dir, pat = "*.*";
    if (!args.empty()) {
        const std::string& a = args[0];
        if (!has_wild(a) && dfs().is_directory(a)) {
            dir = dir_prefix(a);
        } else {
            auto sp = split_dos(a);
            dir = sp.dir;
            pat = sp.name.empty() ? "*.*" : sp.name;
            if (pat.find('.') == std::string::npos) pat += ".*";
        }
    }
    const auto hd = host_dir(dir);
    if (!hd || !is_dir_host(*hd)) {
        sayln("Invalid directory");
        return 1;
    }
    sayln(" Directory of " + dfs().dos_path(*hd).value_or(dir));
    sayln("");
    const auto names = dfs().list(dir, pat, true);
    if (names.empty()) {
        sayln("File not found");
        return 1;
    }
    unsigned long long bytes = 0;
    int files = 0, dirs = 0;
    for (const auto& n : names) {
        if (break_requested()) return 1;
        struct stat st{};
        if (!stat_ok(join_host(*hd, n), st) && ::lstat(join_host(*hd, n).c_str(), &st) != 0) continue;
        std::tm tm{};
        const std::time_t t = st.st_mtime;
        localtime_r(&t, &tm);
        char line[64];
        std::snprintf(line, sizeof line, "%02d-%02d-%04d  %02d:%02d    ", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
        std::string out = line;
        if (S_ISDIR(st.st_mode)) {
            out += "<DIR>          ";
            ++dirs;
        } else {
            const auto size = static_cast<unsigned long long>(st.st_size);
            std::snprintf(line, sizeof line, "%14s ", with_commas(size).c_str());
            out += line;
            bytes += size;
            ++files;
        }
        sayln(out + n);
    }
    struct statvfs vfs{};
    const unsigned long long free_bytes =
        ::statvfs(hd->c_str(), &vfs) == 0
            ? static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize
            : 0;
    char line[96];
    std::snprintf(line, sizeof line, "%16d file(s) %14s bytes", files, with_commas(bytes).c_str());
    sayln(line);
    std::snprintf(line, sizeof line, "%16d dir(s)  %14s bytes free", dirs, with_commas(free_bytes).c_str());
    sayln(line);
    return 0;
}

// ---- ECHO, REM, MODE and the batch commands

int cmd_echo(Interp& in, std::string_view rest) {
    if (trim(rest).empty()) {
        sayln(in.echo ? "ECHO is on" : "ECHO is off");
        return in.errorlevel;
    }
    // The character after ECHO only separates; "ECHO." prints a blank line.
    const bool blank_sep = is_space(rest.front());
    std::string_view text = rest.substr(1);
    if (blank_sep) {
        const auto word = trim(text);
        if (ieq(word, "ON") || ieq(word, "OFF")) {
            in.echo = ieq(word, "ON");
            return in.errorlevel;
        }
    }
    sayln(text);
    return in.errorlevel;
}

int cmd_rem(Interp& in, std::string_view) { return in.errorlevel; }

// The editor repaints after every DOS command; nothing to reset here.
int cmd_mode(Interp&, std::string_view) { return 0; }

int cmd_cls(Interp& in, std::string_view) {
    write_all(1, "\x1b[H\x1b[2J");
    return in.errorlevel;
}

int cmd_pause(Interp& in, std::string_view) {
    say("Press any key to continue . . . ");
    for (;;) {
        const int c = read_byte_or_signal(0);
        if (c == -2 && break_requested()) return in.errorlevel;
        if (c < 0 || c == '\n') break;
    }
    sayln("");
    return in.errorlevel;
}

std::string first_token(std::string_view s) {
    auto t = tokens(s);
    return t.empty() ? std::string() : t.front();
}

std::string first_word(std::string_view s) {
    s = trim(s);
    std::size_t i = 0;
    while (i < s.size() && !is_space(s[i])) ++i;
    return std::string(s.substr(0, i));
}

int cmd_goto(Interp& in, std::string_view rest) {
    if (!in.batch) return in.errorlevel;
    std::string label = first_word(rest);
    if (!label.empty() && label.front() == ':') label.erase(0, 1);
    auto& lines = in.batch->lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto t = trim(lines[k]);
        if (!t.empty() && t.front() == ':' && ieq(first_word(t.substr(1)), label)) {
            in.batch->pc = k + 1;
            return in.errorlevel;
        }
    }
    sayln("Label not found");
    in.batch->pc = lines.size();
    return 1;
}

int cmd_shift(Interp& in, std::string_view) {
    if (in.batch && !in.batch->args.empty()) in.batch->args.erase(in.batch->args.begin());
    return in.errorlevel;
}

// Takes the next blank-separated word off the front of s.
std::string_view take_word(std::string_view& s) {
    s = trim(s);
    std::size_t i = 0;
    while (i < s.size() && !is_space(s[i])) ++i;
    const auto w = s.substr(0, i);
    s.remove_prefix(i);
    return w;
}

int cmd_if(Interp& in, std::string_view rest) {
    std::string_view s = rest;
    std::string_view w = take_word(s);
    bool negate = false;
    if (ieq(w, "NOT")) {
        negate = true;
        w = take_word(s);
    }
    bool cond = false;
    if (ieq(w, "ERRORLEVEL")) {
        std::int64_t v = 0;
        if (!read_count(take_word(s), 65535, v)) {
            sayln("Syntax error");
            return 1;
        }
        cond = in.errorlevel >= v;
    } else if (ieq(w, "EXIST")) {
        auto names = tokens(take_word(s));
        const std::string f = names.empty() ? std::string() : names.front();
        if (has_wild(f)) {
            const auto sp = split_dos(f);
            cond = !dfs().list(sp.dir, sp.name, true).empty();
        } else {
            cond = !f.empty() && dfs().exists(f);
        }
    } else {
        // s1==s2, compared as written; blanks may stand around "==".
        std::string_view all = trim(rest);
        if (negate) take_word(all);
        const std::size_t eq = all.find("==");
        if (eq == std::string_view::npos) {
            sayln("Syntax error");
            return 1;
        }
        const auto left = trim(all.substr(0, eq));
        std::string_view after = all.substr(eq + 2);
        const auto right = take_word(after);
        cond = left == right;
        s = after;
    }
    const auto command = trim(s);
    if (cond == negate || command.empty()) return in.errorlevel;
    return dispatch(in, command);
}

// ---- batch files

bool load_lines(const std::string& host, std::vector<std::string>& lines) {
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    std::string data;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    data = data.substr(0, data.find('\x1a'));
    lines.clear();
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string l = data.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
        start = end + 1;
    }
    return true;
}

// %0..%9 from the arguments, %% as '%', %NAME% from the environment.
std::string substitute(std::string_view line, const std::vector<std::string>& args) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c != '%' || i + 1 >= line.size()) {
            out += c;
            ++i;
            continue;
        }
        const char d = line[i + 1];
        if (d == '%') {
            out += '%';
            i += 2;
        } else if (d >= '0' && d <= '9') {
            const auto k = static_cast<std::size_t>(d - '0');
            if (k < args.size()) out += args[k];
            i += 2;
        } else {
            const std::size_t j = line.find('%', i + 1);
            const auto name = j == std::string_view::npos ? std::string_view{} : line.substr(i + 1, j - i - 1);
            if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
                out += c;
                ++i;
                continue;
            }
            if (const char* v = std::getenv(std::string(name).c_str())) out += utf8_to_cp437(v);
            i = j + 1;
        }
    }
    return out;
}

// Before each line of a batch file: after a Ctrl-C the user says whether
// the batch files of the line end.
bool batch_goes_on() {
    if (!break_requested()) return true;
    if (g_break.ending || g_break.batch_end) return false;
    if (terminate_batch()) {
        g_break.batch_end = true;
        return false;
    }
    g_break.ctrl_c = false;
    return true;
}

int run_batch(Interp& in, std::string host, std::vector<std::string> args) {
    if (in.depth >= kMaxBatchDepth) {
        sayln("Batch nesting too deep");
        return 1;
    }
    Batch b;
    if (!load_lines(host, b.lines)) {
        sayln("Batch file missing");
        return 1;
    }
    b.args = std::move(args);
    Batch* const outer = in.batch;
    in.batch = &b;
    ++in.depth;
    int status = in.errorlevel;
    while (b.pc < b.lines.size() && batch_goes_on()) {
        const std::string line = substitute(b.lines[b.pc++], b.args);
        const auto v = trim(line);
        if (v.empty() || v.front() == ':') continue;
        if (in.echo && v.front() != '@') sayln(prompt() + std::string(v));
        status = run_line(in, v);
        in.errorlevel = status;
        if (b.chain) {
            host = std::move(b.chain->first);
            b.args = std::move(b.chain->second);
            b.chain.reset();
            b.pc = 0;
            if (!load_lines(host, b.lines)) {
                sayln("Batch file missing");
                status = 1;
                break;
            }
        }
    }
    in.batch = outer;
    --in.depth;
    return status;
}

// The host path of the batch file that a command word names: X.BAT as
// written, or X when X.BAT exists.
std::optional<std::string> batch_file(const std::string& word) {
    if (word.empty() || has_wild(word) || DosFs::is_null_device(word)) return std::nullopt;
    const DosSplit sp = split_dos(word);
    if (sp.name.empty()) return std::nullopt;
    const std::size_t dot = sp.name.rfind('.');
    std::string candidate;
    if (dot == std::string::npos) candidate = word + ".BAT";
    else if (ieq(sp.name.substr(dot), ".BAT")) candidate = word;
    else return std::nullopt;
    const auto h = dfs().host_path(candidate);
    struct stat st{};
    if (!h || !stat_ok(*h, st) || !S_ISREG(st.st_mode)) return std::nullopt;
    return h;
}

int start_batch(Interp& in, const std::string& host, std::string_view text, bool call) {
    auto args = tokens(text);
    if (in.batch && !call) {
        in.batch->chain.emplace(host, std::move(args));
        return in.errorlevel;
    }
    return run_batch(in, host, std::move(args));
}

int cmd_call(Interp& in, std::string_view rest) {
    const auto text = trim(rest);
    if (auto b = batch_file(first_token(text))) return start_batch(in, *b, text, true);
    return dispatch(in, text);
}

// ---- dispatch

using Handler = int (*)(Interp&, std::string_view);

struct Builtin {
    const char* name;
    Handler run;
};

constexpr Builtin kBuiltins[] = {
    {"COPY", cmd_copy},   {"DEL", cmd_del},     {"ERASE", cmd_del},   {"MODE", cmd_mode},
    {"CD", cmd_cd},       {"CHDIR", cmd_cd},    {"MD", cmd_md},       {"MKDIR", cmd_md},
    {"RD", cmd_rd},       {"RMDIR", cmd_rd},    {"REN", cmd_ren},     {"RENAME", cmd_ren},
    {"TYPE", cmd_type},   {"DIR", cmd_dir},     {"ECHO", cmd_echo},   {"REM", cmd_rem},
    {"CLS", cmd_cls},     {"PAUSE", cmd_pause}, {"GOTO", cmd_goto},   {"SHIFT", cmd_shift},
    {"IF", cmd_if},       {"CALL", cmd_call},
};

struct Word {
    Handler run = nullptr;
    std::string_view rest;
};

// A built-in command word ends at a blank or at a character that DOS lets
// follow it directly ("CD..", "ECHO.", "DIR/W", "CD\").
Word builtin_word(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_alnum(s[i])) ++i;
    if (i == 0) return {};
    if (i < s.size() && !is_space(s[i]) && std::string_view(".\\/;,=+").find(s[i]) == std::string_view::npos)
        return {};
    const auto name = s.substr(0, i);
    for (const auto& b : kBuiltins)
        if (ieq(name, b.name)) return {b.run, s.substr(i)};
    return {};
}

bool is_drive_switch(std::string_view s) {
    return s.size() == 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

int dispatch(Interp& in, std::string_view text) {
    text = trim(text);
    while (!text.empty() && text.front() == '@') text = trim(text.substr(1));
    if (text.empty()) return in.errorlevel;
    if (is_drive_switch(text)) {
        if (!dfs().set_current_drive(text[0])) {
            sayln("Invalid drive");
            return 1;
        }
        return 0;
    }
    if (const Word w = builtin_word(text); w.run) return w.run(in, w.rest);
    if (auto b = batch_file(first_token(text))) return start_batch(in, *b, text, false);
    return run_shell(text);
}

int run_line(Interp& in, std::string_view line) {
    line = trim(line);
    while (!line.empty() && line.front() == '@') line = trim(line.substr(1));
    if (line.empty() || line.front() == ':') return in.errorlevel;
    // Pipes are the shell's business, redirections and all.
    if (has_pipe(line)) return run_shell(line);
    const bool builtin = builtin_word(line).run || is_drive_switch(line);
    auto parsed = parse_redirections(line, !builtin);
    if (!parsed) {
        sayln("Syntax error");
        return 1;
    }
    Redirection redirection;
    for (const auto& r : parsed->redirs)
        if (!redirection.add(r)) return 1;
    return dispatch(in, parsed->text);
}

}  // namespace

int run_dos_command(std::string_view line) {
    std::fflush(stdout);
    // One line: whatever follows a line break or a NUL is not part of it.
    line = line.substr(0, line.find_first_of(std::string_view("\r\n\0", 3)));
    if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) {
        std::string host = comspec;
        if (host.front() != '/') host = dfs().host_path(comspec).value_or(host);
        const RunResult r = run_program(host, {comspec, "/C", std::string(line)});
        if (r.dos_error) {
            sayln("Bad command or file name");
            return 1;
        }
        return r.signal ? 128 + r.signal : r.exit_status;
    }
    g_break = Breaks{};
    Interp in;
    const int status = run_line(in, line);
    // A Ctrl-C that no loop took belonged to the command, not to the editor.
    take_interrupt_signal();
    return broken() && status == 0 ? 1 : status;
}

}  // namespace platform
