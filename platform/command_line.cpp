// The command line of the system's own interpreter: a line's words and DOS
// names, its redirections, the command that runs it (a built-in one, a batch
// file or, for anything else, /bin/sh), and the output and breaks that every
// command shares. The commands themselves are in dos_commands.cpp and
// batch_files.cpp.
#include "platform/command_interpreter.h"
#include "platform/command_line.h"

#include "platform/codepage.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::interpreter {

namespace {

// Set while standard output is a file that a DOS redirection opened: such a
// file is a DOS file and gets the code page bytes unchanged.
bool g_raw_output = false;

}  // namespace

// ---------------------------------------------------------------- output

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

// ---------------------------------------------------------------- words

char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_sep(char c) { return c == '\\' || c == '/'; }

bool ieq(std::string_view a, std::string_view b) { return DosFs::same_name(a, b); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool has_wild(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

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

namespace {

// "/W", "/Y", "/-Y". A longer word after '/' is a path ("/tmp").
bool is_switch(const std::string& t) {
    if (t.size() < 2 || t[0] != '/') return false;
    const char last = up(t.back());
    if (last < 'A' || last > 'Z') return false;
    return t.size() == 2 || (t.size() == 3 && t[1] == '-');
}

}  // namespace

std::vector<std::string> operands(std::string_view rest) {
    std::vector<std::string> out;
    for (auto& t : tokens(rest))
        if (!is_switch(t)) out.push_back(std::move(t));
    return out;
}

std::string first_token(std::string_view s) {
    auto t = tokens(s);
    return t.empty() ? std::string() : t.front();
}

// ---------------------------------------------------------------- DOS names

DosFs& dfs() { return DosFs::instance(); }

DosSplit split_dos(std::string_view p) {
    const std::size_t k = p.find_last_of("\\/");
    if (k != std::string_view::npos)
        return {std::string(p.substr(0, k + 1)), std::string(p.substr(k + 1))};
    if (p.size() >= 2 && p[1] == ':') return {std::string(p.substr(0, 2)), std::string(p.substr(2))};
    return {"", std::string(p)};
}

bool drive_only(std::string_view p) { return p.size() == 2 && p[1] == ':'; }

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

std::string prompt() {
    const char d = dfs().current_drive();
    return std::string{d, ':'} + dfs().current_dir(d) + ">";
}

namespace {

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

// ---- programs of the current directory

// Whether the shell would find a bare command word on PATH.
bool on_search_path(const std::string& word) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    const std::string name = cp437_to_utf8(word);
    for (std::string_view rest = path; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty()) continue;  // the current directory: not taken from PATH
        if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// DOS ran a program it found in the current directory (X, X.COM, X.EXE)
// before it searched anywhere else, and a DOS path names one directly:
// "DM" after "CD \E" starts C:\E\DM, as DALMO.BAT does. A word with '/'
// is a Unix path and stays the shell's, and so does a bare word the shell
// finds on PATH: a file called LS in a data directory never takes the
// place of ">ls".
std::optional<std::string> program_file(const std::string& word) {
    if (word.empty() || has_wild(word) || word.find('/') != std::string::npos ||
        DosFs::is_null_device(word) || drive_only(word))
        return std::nullopt;
    const bool bare = word.find('\\') == std::string::npos && word.find(':') == std::string::npos;
    if (bare && on_search_path(word)) return std::nullopt;
    for (const char* ext : {"", ".COM", ".EXE"}) {
        const auto h = dfs().host_path(word + ext);
        struct stat st{};
        if (h && stat_ok(*h, st) && S_ISREG(st.st_mode) && ::access(h->c_str(), X_OK) == 0) return h;
    }
    return std::nullopt;
}

// The program runs in the current directory of the current drive, with
// the rest of the line as its arguments.
int run_program_file(const std::string& host, std::string_view text) {
    std::vector<std::string> argv{host};
    auto words = tokens(text);
    for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(cp437_to_utf8(words[i]));
    char saved[PATH_MAX];
    const bool have_saved = ::getcwd(saved, sizeof saved) != nullptr;
    const auto here = dfs().host_path(".");
    const bool moved = here && ::chdir(here->c_str()) == 0;
    std::fflush(stdout);
    const RunResult r = run_program(host, argv);
    if (moved && have_saved && ::chdir(saved) != 0) {
        // The old directory is gone; the DOS drives do not depend on it.
    }
    if (r.dos_error) {
        sayln("Bad command or file name");
        return 1;
    }
    if (r.signal == SIGINT) g_break.ctrl_c = true;
    if (r.signal) return 128 + r.signal;
    return r.exit_status;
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

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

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

}  // namespace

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
    if (auto p = program_file(first_token(text))) return run_program_file(*p, text);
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

}  // namespace platform::interpreter

namespace platform {

int run_dos_command(std::string_view line) {
    using namespace interpreter;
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

bool dos_command_interrupted() { return interpreter::g_break.ctrl_c; }

}  // namespace platform
