// Batch files and the batch commands of the system's own interpreter: a
// batch file's lines with %0..%9, %% and %NAME% put in, ECHO, REM, PAUSE,
// GOTO, SHIFT, IF and CALL, a batch file that names another, and the
// "Terminate batch job (Y/N)?" after a Ctrl-C.
#include "platform/command_line.h"

#include "platform/bounded_int.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::interpreter {

namespace {

// Bounds the batch files running inside one another through CALL; a file that chains to another
// stays at its depth.
constexpr int kMaxBatchDepth = 16;

// One key (a byte) from standard input, the terminal's line editing off
// meanwhile; -1 at the end of input, -2 for a Ctrl-C or the editor's end.
int read_key_byte() {
    termios saved{};
    const bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    if (tty) {
        termios t = saved;
        // Without ICANON a key arrives before Enter is pressed; ISIG is left alone, so this does
        // not turn off the signal of Ctrl-C.
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &t);
    }
    const int c = read_byte_or_signal(0);
    // Put back for every result, -1 and -2 too, or later input would be read without echo and line
    // editing.
    if (tty) tcsetattr(0, TCSANOW, &saved);
    return c;
}

// "Terminate batch job (Y/N)?" after a Ctrl-C: Y (or the end of input)
// ends every batch file of the line, N goes on; a Ctrl-C asks again.
bool terminate_batch() {
    for (;;) {
        say("Terminate batch job (Y/N)? ");
        int c;
        // Other keys are passed over without repeating the question; a negative code leaves the
        // loop.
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
        // The terminal's echo was off while the key was read, so the answer is written here.
        say(c < 0 ? "\n" : std::string{static_cast<char>(c), '\n'});
        return yes;
    }
}

// Takes the next blank-separated word off the front of s.
std::string_view take_word(std::string_view& s) {
    // The result is a view into the same text, and s is left at the separator after the word. With
    // no word left, both are empty.
    s = trim(s);
    std::size_t i = 0;
    while (i < s.size() && !is_space(s[i])) ++i;
    const auto w = s.substr(0, i);
    s.remove_prefix(i);
    return w;
}

// s is a copy here, so the caller's view does not advance.
std::string first_word(std::string_view s) { return std::string(take_word(s)); }

// ---- reading and running a batch file

bool load_lines(const std::string& host, std::vector<std::string>& lines) {
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    std::string data;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    // Text ends at the first Ctrl-Z (0x1A), the DOS end-of-file mark; without one, everything is
    // kept.
    data = data.substr(0, data.find('\x1a'));
    lines.clear();
    std::size_t start = 0;
    // A final newline adds no empty line: "a\r\nb\r\n" gives just "a" and "b".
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
        // A '%' that ends the line stands for itself.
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
            // An argument that was not given puts in nothing.
            if (k < args.size()) out += args[k];
            i += 2;
        } else {
            const std::size_t j = line.find('%', i + 1);
            const auto name = j == std::string_view::npos ? std::string_view{} : line.substr(i + 1, j - i - 1);
            // No closing '%', or a name with a blank in it, makes this '%' plain text: "50% of
            // 60%" stays as it is. Scanning resumes right after it, so a later '%' can still open
            // a name.
            if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
                out += c;
                ++i;
                continue;
            }
            // An unset variable vanishes from the line. A value is not scanned again, so a '%'
            // inside it stays.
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
    // Tested before asking, so that the enclosing batch files stop on an earlier yes without a
    // second question.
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
    // Loaded before in.batch and the depth change, so a failure here has nothing to undo.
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
        // pc moves on before the line runs, so that GOTO can overwrite it. The line is a copy and
        // stays valid when SHIFT changes the arguments.
        const std::string line = substitute(b.lines[b.pc++], b.args);
        const auto v = trim(line);
        if (v.empty() || v.front() == ':') continue;
        if (in.echo && v.front() != '@') sayln(prompt() + std::string(v));
        status = run_line(in, v);
        // Commands that return in.errorlevel therefore leave it as it was.
        in.errorlevel = status;
        // start_batch() only notes the next file; it takes over this Batch here, once the line has
        // returned. The rest of the old file is dropped, and neither depth nor stack grows.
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
    // b is about to go out of scope, so the pointer must return to the calling file's Batch, or to
    // null at the outermost level.
    in.batch = outer;
    --in.depth;
    return status;
}

}  // namespace

// ---- the batch commands

int cmd_echo(Interp& in, std::string_view rest) {
    if (trim(rest).empty()) {
        sayln(in.echo ? "ECHO is on" : "ECHO is off");
        return in.errorlevel;
    }
    // The character after ECHO only separates; "ECHO." prints a blank line.
    const bool blank_sep = is_space(rest.front());
    // Only one character is dropped, so further leading blanks are printed. "ECHO.ON" prints "ON"
    // and switches nothing, as its separator is no blank.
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

int cmd_pause(Interp& in, std::string_view) {
    say("Press any key to continue . . . ");
    for (;;) {
        const int c = read_byte_or_signal(0);
        // The break is not cleared here, so batch_goes_on() can ask about it before the next line.
        if (c == -2 && break_requested()) return in.errorlevel;
        if (c < 0 || c == '\n') break;
    }
    sayln("");
    return in.errorlevel;
}

int cmd_goto(Interp& in, std::string_view rest) {
    if (!in.batch) return in.errorlevel;
    std::string label = first_word(rest);
    if (!label.empty() && label.front() == ':') label.erase(0, 1);
    auto& lines = in.batch->lines;
    // The search starts at the top, so GOTO can jump backwards, and the first of several equal
    // labels wins.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto t = trim(lines[k]);
        // Only the first word after the colon counts: "GOTO end" finds ":end of job".
        if (!t.empty() && t.front() == ':' && ieq(first_word(t.substr(1)), label)) {
            in.batch->pc = k + 1;
            return in.errorlevel;
        }
    }
    sayln("Label not found");
    // With pc past the last line, the loop in run_batch() ends.
    in.batch->pc = lines.size();
    return 1;
}

int cmd_shift(Interp& in, std::string_view) {
    // %0 is dropped as well: after A B C, %0 gives B and %2 gives nothing.
    if (in.batch && !in.batch->args.empty()) in.batch->args.erase(in.batch->args.begin());
    return in.errorlevel;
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
        // True for the given level and above: an errorlevel of 2 satisfies "IF ERRORLEVEL 1".
        cond = in.errorlevel >= v;
    } else if (ieq(w, "EXIST")) {
        const std::string f = first_token(take_word(s));
        if (has_wild(f)) {
            const auto sp = split_dos(f);
            cond = !dfs().list(sp.dir, sp.name, true).empty();
        } else {
            cond = !f.empty() && dfs().exists(f);
        }
    } else {
        // s1==s2, compared as written; blanks may stand around "==".
        std::string_view all = trim(rest);
        // The scan starts over from the whole text, because the word already taken may be just "a"
        // of "a == b" or all of "a==b".
        if (negate) take_word(all);
        const std::size_t eq = all.find("==");
        if (eq == std::string_view::npos) {
            sayln("Syntax error");
            return 1;
        }
        const auto left = trim(all.substr(0, eq));
        std::string_view after = all.substr(eq + 2);
        // The right side is a single word: in "a==b ECHO x" it is "b", and " ECHO x" remains as
        // the command.
        const auto right = take_word(after);
        cond = left == right;
        s = after;
    }
    const auto command = trim(s);
    // Equal flags mean the condition failed, or held under NOT; the command is skipped and the
    // errorlevel kept.
    if (cond == negate || command.empty()) return in.errorlevel;
    return dispatch(in, command);
}

// ---- starting a batch file

std::optional<std::string> batch_file(const std::string& word) {
    if (word.empty() || has_wild(word) || DosFs::is_null_device(word)) return std::nullopt;
    const DosSplit sp = split_dos(word);
    if (sp.name.empty()) return std::nullopt;
    // Looked for in the name part alone, so a dot in a directory does not count as an extension.
    const std::size_t dot = sp.name.rfind('.');
    std::string candidate;
    if (dot == std::string::npos) candidate = word + ".BAT";
    else if (ieq(sp.name.substr(dot), ".BAT")) candidate = word;
    else return std::nullopt;
    const auto h = dfs().host_path(candidate);
    struct stat st{};
    // A directory whose name ends in .BAT is turned down too.
    if (!h || !stat_ok(*h, st) || !S_ISREG(st.st_mode)) return std::nullopt;
    return h;
}

int start_batch(Interp& in, const std::string& host, std::string_view text, bool call) {
    // The text still begins with the batch file's own word, which becomes %0.
    auto args = tokens(text);
    if (in.batch && !call) {
        // Without CALL the running file is replaced, not nested; run_batch() picks this up when
        // the current line returns.
        in.batch->chain.emplace(host, std::move(args));
        return in.errorlevel;
    }
    return run_batch(in, host, std::move(args));
}

int cmd_call(Interp& in, std::string_view rest) {
    const auto text = trim(rest);
    if (auto b = batch_file(first_token(text))) return start_batch(in, *b, text, true);
    // Anything that is not a batch file runs as if CALL were not there.
    return dispatch(in, text);
}

}  // namespace platform::interpreter
