#include "install/lst_installer.h"

#include "install/lst_params.h"
#include "platform/dosfs.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace install {

namespace {

platform::DosFs& dfs() { return platform::DosFs::instance(); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Ctrl-Z, the end of a DOS text file: what follows it is not read.
constexpr int kDosEof = 0x1a;

// Changes a to z only; letters beyond ASCII stay as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Copies the text and puts a and b in place of the first and second %s. Inserted text is not
// scanned again, so a % inside a path stays as it is.
std::string format(const char* fmt, const std::string& a, const std::string& b) {
    // The texts hold at most two %s (or one %d in the list faults, which
    // are formatted where they arise).
    std::string out;
    const std::string* args[] = {&a, &b};
    int k = 0;
    for (const char* p = fmt; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A third %s would become an empty string rather than read past the two arguments.
            out += k < 2 ? *args[k++] : std::string();
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The marker of a diskette is a file with its name and .TXT. A path that has no host equivalent
// counts as absent. It also serves as the test that wait_key_or repeats while it waits for a key.
bool marker_present(const std::string& name) {
    const auto h = dfs().host_path(name + ".TXT");
    if (!h) return false;
    std::FILE* f = std::fopen(h->c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

std::string list_fault(const char* fmt, const std::string& list, int line) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, list.c_str(), line);
    return buf;
}

// The first part of an installation directory that exists and is not a
// directory ("C:\E" for C:\E\ when C:\E is a file), or nothing.
std::optional<std::string> file_on_the_way(const std::string& inst_dir) {
    for (std::size_t k = inst_dir.find('\\', 3); k != std::string::npos; k = inst_dir.find('\\', k + 1)) {
        const std::string part = inst_dir.substr(0, k);
        if (!dfs().exists(part)) return std::nullopt;
        if (!dfs().is_directory(part)) return part;
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- pieces

bool read_list_line(std::FILE* f, std::string& line) {
    line.clear();
    int c = std::getc(f);
    // The Ctrl-Z stays unread, so that every later call meets it too.
    if (c == kDosEof) std::ungetc(c, f);
    if (c == EOF || c == kDosEof) return false;
    bool ended = false;
    while (c != EOF) {
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c == kDosEof) {
            std::ungetc(c, f);
            break;
        }
        line += static_cast<char>(c);
        if (line.size() == kListPiece) break;
        c = std::getc(f);
    }
    // A piece that fills its buffer just before its line end ends the line.
    if (!ended && line.size() == kListPiece) {
        c = std::getc(f);
        if (c == '\r') {
            const int d = std::getc(f);
            if (d != '\n') {
                if (d != EOF) std::ungetc(d, f);
                line += '\r';  // trimmed below with the line end
            }
        } else if (c != '\n' && c != EOF) {
            std::ungetc(c, f);
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && is_blank(line.back())) line.pop_back();
    return true;
}

std::optional<Section> parse_section(std::string_view line) {
    if (line.substr(0, 2) != "??") return std::nullopt;
    std::size_t i = 2;
    Section s;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i < line.size() && line[i] == '!') {
        s.bang = true;
        ++i;
        while (i < line.size() && is_blank(line[i])) ++i;
    }
    while (i < line.size() && !is_blank(line[i])) s.word += line[i++];
    while (i < line.size() && is_blank(line[i])) ++i;
    // A section needs both a word and a label; without the label nothing would say where skipping
    // ends.
    if (s.word.empty() || i >= line.size()) return std::nullopt;
    // The label is a single character, and what follows it is ignored.
    s.label = line[i];
    return s;
}

// The word counts as chosen when it occurs anywhere in the options, even inside a longer word. A
// leading * chooses the sections without a bang as well: with options "*X", section A runs, !A is
// skipped and !X runs because X is named.
bool section_runs(const Section& s, const std::string& options) {
    if (options.find(s.word) != std::string::npos) return true;
    return !options.empty() && options[0] == '*' && !s.bang;
}

// Splits at the first //: "COPY A B //X" gives the command "COPY A B" and the condition "X".
CommandLine split_command(std::string_view line) {
    CommandLine c;
    const std::size_t k = line.find("//");
    std::string_view cmd = line.substr(0, k);
    while (!cmd.empty() && is_blank(cmd.back())) cmd.remove_suffix(1);
    c.command = std::string(cmd);
    // A line with // and nothing after it has an empty condition, which is not the same as none:
    // its command runs only if the options begin with *, while a line without // runs
    // unconditionally.
    if (k != std::string_view::npos) c.condition = std::string(line.substr(k + 2));
    return c;
}

std::string substitute(std::string command, const State& st) {
    if (!st.substitute) return command;
    // Replaces all occurrences from left to right; the extra step of i passes over the second
    // character of the pattern.
    auto replace = [&](const char* pat, const std::string& with) {
        std::string out;
        for (std::size_t i = 0; i < command.size(); ++i) {
            if (command.compare(i, 2, pat) == 0) {
                out += with;
                ++i;
            } else {
                out += command[i];
            }
        }
        command = std::move(out);
    };
    replace("%1", st.inst_drive);
    std::string dir = st.inst_dir;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    replace("%2", dir);
    return command;
}

// The blank after the word is required, so a command that merely begins with these four letters is
// not a COPY.
bool is_copy_command(std::string_view command) {
    return command.size() >= 5 && upper(command[0]) == 'C' && upper(command[1]) == 'O' &&
           upper(command[2]) == 'P' && upper(command[3]) == 'Y' && command[4] == ' ';
}

std::optional<std::string> check_list(std::FILE* f, const std::string& name, const Messages& m,
                                      const std::string* options) {
    std::vector<std::string> lines;
    std::string line;
    // A list is text: a byte below 32 other than tab, carriage return and
    // line feed before the Ctrl-Z that may end it makes it something else.
    for (int c; (c = std::getc(f)) != EOF && c != kDosEof;) {
        if (c < 32 && c != '\t' && c != '\r' && c != '\n') return format(m.not_a_list, name, {});
    }
    std::rewind(f);
    while (read_list_line(f, line)) lines.push_back(line);
    std::rewind(f);
    bool any_command = false;
    for (const auto& l : lines)
        any_command = any_command || (!l.empty() && l[0] != '#' && l.substr(0, 2) != "??" &&
                                      !split_command(l).command.empty());
    if (!any_command) return format(m.empty_list, name, {});
    if (!options) return std::nullopt;
    // The lines as the copying reads them: a skipped section is passed over
    // unread up to its label, or to the end when the label never comes.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].substr(0, 2) != "??") continue;
        const auto s = parse_section(lines[i]);
        if (!s) return list_fault(m.bad_section, name, static_cast<int>(i + 1));
        if (section_runs(*s, *options)) continue;
        while (++i < lines.size() && !(lines[i].size() >= 2 && lines[i][0] == '#' && lines[i][1] == s->label)) {
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- arguments

namespace {

// The text must not be empty, since its first character is read at the end; take_arguments sees to
// that.
bool path_chars_ok(std::string_view p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Compared as unsigned, so that letters above 127 are not taken for control characters.
        const auto c = static_cast<unsigned char>(p[i]);
        if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '|' || c == '*' || c == '?' ||
            c == '/' || c == ';' || c == ',' || c == '%')
            return false;
        // A colon may stand only as the second character, behind the drive letter.
        if (c == ':' && i != 1) return false;
    }
    const char d = upper(p[0]);
    return d >= 'A' && d <= 'Z';
}

}  // namespace

// Takes either "0" with an optional list variant, or a target directory. A refused path leaves the
// state as it was, because the fields are set after the last test.
ArgsResult take_arguments(State& st, const std::vector<std::string>& args) {
    if (args.empty()) return ArgsResult::Ok;
    if (args[0] == "0") {
        st.direct_mode = true;
        // An unknown second word is ignored and keeps the variant already in the state.
        if (args.size() > 1) {
            if (args[1] == "360") st.list_variant = ListVariant::V360;
            else if (args[1] == "720") st.list_variant = ListVariant::V720;
            else if (args[1] == "RUZIDI") st.list_variant = ListVariant::Ruzidi;
        }
        return ArgsResult::Ok;
    }
    std::string p = args[0];
    if (p.size() < 2 || p[1] != ':' || !path_chars_ok(p)) return ArgsResult::BadPath;
    // Completes the path so that it ends in a backslash: "D:" becomes "D:\E\" and "D:\X" becomes
    // "D:\X\".
    if (p.size() == 2) p += "\\E\\";
    else if (p.back() != '\\') p += '\\';
    // The length is tested after the completion, so the limit includes the final backslash.
    if (p.size() > kMaxInstDir || p.find("\\\\") != std::string::npos) return ArgsResult::BadPath;
    st.inst_dir = p;
    st.inst_drive = p.substr(0, 2);
    return ArgsResult::Ok;
}

// ---------------------------------------------------------------- the run

void Installer::say(const char* fmt, const std::string& a, const std::string& b) {
    con_.show(format(fmt, a, b));
}

void Installer::press_any_key() {
    // Keys typed earlier are dropped, so that they cannot dismiss a message the user has not read
    // yet.
    con_.discard_keys();
    say(m_.press_any_key);
    con_.read_key();
}

int Installer::ask(const char* fmt, const std::string& a) {
    con_.discard_keys();
    say(fmt, a);
    const int k = con_.read_key();
    // The console reads keys without echo, so a printable answer is shown here; control codes are
    // left out.
    if (k >= 32 && k != 127) con_.show(std::string(1, static_cast<char>(k)));
    return k;
}

void Installer::error_report(const std::string& text) {
    say(m_.error_report, text);
    press_any_key();
}

void Installer::not_all_moved() {
    say(m_.stars_not_moved);
    say(m_.not_moved);
    say(m_.stars_not_moved);
    press_any_key();
}

bool Installer::diskette_check(const std::string& name) {
    // A distribution folder that holds the diskette's marker is that
    // diskette already. Otherwise the key says that the diskette is in:
    // its marker may be there before the rest of its files.
    if (marker_present(name)) return true;
    for (;;) {
        say(m_.insert_disk, name);
        if (con_.read_key() == kEndOfInput) return false;
        if (marker_present(name)) {
            con_.show("\n");
            return true;
        }
        say(m_.not_the_disk, name);
    }
}

// Works through the condition from left to right, word by word between commas, and tells whether
// the command runs. The first word found in the options ends the scan, so "A,/text" shows its text
// only when A is not among them. What '/', '&' and '+' do is done even if the command itself then
// does not run.
bool Installer::condition_holds(std::string_view cond, bool& stop) {
    bool bang = false, run = false;
    while (!cond.empty()) {
        if (cond.front() == '!') {
            // Holds for the rest of the condition and turns off the effect of a leading * in the
            // options.
            bang = true;
            cond.remove_prefix(1);
            continue;
        }
        const char c = cond.front();
        if (c == '/') {
            // Everything after the slash is text, commas included.
            con_.show("\n" + std::string(cond.substr(1)));
            break;
        }
        if (c == '&') {
            std::string_view rest = cond.substr(1);
            // The diskette name ends at the first blank; without one it is the whole rest.
            const std::size_t b = rest.find_first_of(" \t");
            if (!diskette_check(std::string(rest.substr(0, b)))) stop = true;
            break;
        }
        if (c == '-') break;
        if (c == '+') {
            // Changes where write_start_files later puts the batch file: "+X.BAT" with drive C:
            // gives C:\X.BAT.
            st_.bat_path = st_.inst_drive + "\\" + std::string(cond.substr(1));
            break;
        }
        const std::size_t comma = cond.find(',');
        const std::string_view word = cond.substr(0, comma);
        // An empty word, as between two commas, must be passed over, because find would report it
        // as present in any options.
        if (!word.empty() && st_.options.find(word) != std::string::npos) {
            run = true;
            break;
        }
        if (comma == std::string_view::npos) break;
        cond.remove_prefix(comma + 1);
    }
    // Applied after the scan, so a leading * also runs commands whose words were not found: with
    // options "*A", the condition "B" runs and "!B" does not.
    if (!st_.options.empty() && st_.options[0] == '*' && !bang) run = true;
    return run;
}

bool Installer::copy_files(const std::string& list_path) {
    const auto host = dfs().host_path(list_path);
    std::FILE* f = host ? std::fopen(host->c_str(), "rb") : nullptr;
    if (!f) {
        error_report(format(m_.list_missing, list_path, {}));
        return false;
    }
    if (const auto fault = check_list(f, list_path, m_, &st_.options)) {
        std::fclose(f);
        error_report(*fault);
        return false;
    }
    con_.show("\n");
    std::string line;
    bool ok = true;
    while (ok && read_list_line(f, line)) {
        if (con_.key_waiting()) {
            const int k = con_.read_key();
            if (k == '.' || k == kCtrlC || k == kEndOfInput) {
                ok = false;
                break;
            }
            if (k == ' ') {
                st_.echo_commands = !st_.echo_commands;
            } else {
                if (con_.key_waiting()) con_.read_key();
                say(m_.if_interrupt);
                const int k2 = con_.read_key();
                if (k2 == '.' || k2 == kCtrlC || k2 == kEndOfInput) {
                    ok = false;
                    break;
                }
                if (con_.key_waiting()) con_.read_key();
            }
        }
        if (line.empty() || line[0] == '#') continue;
        if (line.substr(0, 2) == "??") {
            const auto s = parse_section(line);  // check_list saw it whole
            if (!s || section_runs(*s, st_.options)) continue;
            std::string skipped;
            while (read_list_line(f, skipped))
                if (skipped.size() >= 2 && skipped[0] == '#' && skipped[1] == s->label) break;
            continue;
        }
        const CommandLine cl = split_command(line);
        bool stop = false;
        const bool run = !cl.condition || condition_holds(*cl.condition, stop);
        if (stop) {
            ok = false;
            break;
        }
        if (!run || cl.command.empty()) continue;
        std::string cmd = substitute(cl.command, st_);
        if (st_.echo_commands) con_.show(cmd + "\n");
        const bool copy = is_copy_command(cmd) && !st_.direct_mode;
        if (copy) cmd += ">" + st_.tmp_path;
        if (con_.run_command(cmd)) {
            ok = false;
            break;
        }
        if (!copy) continue;
        std::vector<std::string> output;
        if (const auto th = dfs().host_path(st_.tmp_path)) {
            if (std::FILE* t = std::fopen(th->c_str(), "rb")) {
                std::string l;
                while (read_list_line(t, l)) output.push_back(l);
                std::fclose(t);
            }
        }
        const std::string first = output.empty() ? std::string() : output.front();
        if (first.find("Insufficient") == std::string::npos) {
            // A source that is missing or a target that cannot be written
            // stops the copying too, with the interpreter's word for it:
            // the start files must not announce a system that is not there.
            for (const auto& l : output) {
                if (l.find("Access denied") == std::string::npos && l.find("File creation error") == std::string::npos &&
                    l.find("Write failure") == std::string::npos && l.find("Invalid directory") == std::string::npos &&
                    l.find("File not found") == std::string::npos)
                    continue;
                error_report(cmd.substr(0, cmd.size() - st_.tmp_path.size() - 1) + ": " + l);
                ok = false;
                break;
            }
        } else {
            con_.run_command("DEL " + st_.inst_drive + "DALMO.TMP");
            con_.show("\n***********************************************");
            say(m_.no_space, st_.inst_drive);
            press_any_key();
            ok = false;
        }
    }
    std::fclose(f);
    return ok;
}

void Installer::write_start_files() {
    const auto host = dfs().host_path(st_.bat_path);
    if (!host) return;
    struct stat st{};
    // A batch file that is already there is kept as it is.
    if (::stat(host->c_str(), &st) != 0) {
        // "CD \E" for C:\E\: the directory without its drive and its first
        // and final backslashes.
        std::string dir = st_.inst_dir.substr(st_.inst_drive.size());
        if (!dir.empty() && dir.front() == '\\') dir.erase(0, 1);
        if (!dir.empty() && dir.back() == '\\') dir.pop_back();
        if (std::FILE* f = std::fopen(host->c_str(), "wx")) {
            // The batch file changes to the system directory, starts DM with its first argument
            // and then goes to the root directory.
            const std::string text = std::string(m_.bat_rem) + "CD \\" + dir + "\nDM %1\nCD \\\n";
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    // The launcher beside it, named as a Unix program is.
    const std::size_t slash = host->rfind('/');
    // Keeps the path up to and including the last slash: /c/DALMO.BAT gives /c/dalmo. Without a
    // slash the name stands alone.
    const std::string launcher = host->substr(0, slash == std::string::npos ? 0 : slash + 1) + "dalmo";
    const auto sys = dfs().host_path(st_.inst_dir);
    // lstat does not follow links, so even a link that points nowhere counts as an existing
    // launcher and is left alone.
    if (!sys || ::lstat(launcher.c_str(), &st) == 0) return;
    const char* drives = std::getenv("DALMO_DRIVES");
    std::string table = drives && *drives ? drives : "C=/";
    // Exclusive creation fails if the file has appeared since the test above, so nothing is
    // overwritten.
    if (std::FILE* f = std::fopen(launcher.c_str(), "wx")) {
        const std::string text = launcher_text(*sys, table, st_.inst_dir);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ::chmod(launcher.c_str(), 0755);
    }
}

std::string launcher_text(const std::string& dm_host, const std::string& drives,
                          const std::string& inst_dir) {
    // Between single quotes the shell takes all characters literally except the quote itself,
    // which has to be written as close, escaped quote, reopen: it's becomes 'it'\''s'.
    auto quote = [](const std::string& s) {
        std::string out = "'";
        for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    // If the directory cannot be entered the script ends with 1 instead of looking for DM
    // elsewhere. The quoted "$@" hands on the arguments with their blanks intact.
    return "#!/bin/sh\n"
           "# Starts Dalmo as DALMO.BAT does: DM in its system directory " + inst_dir + ",\n"
           "# under the drive table the installation used (its paths are DOS paths).\n"
           "DALMO_DRIVES=" + quote(drives) + "\n"
           "export DALMO_DRIVES\n"
           "cd " + quote(dm_host) + " || exit 1\n"
           "exec ./DM \"$@\"\n";
}

// Continues only after three answers of Y or y; another key, Ctrl-C or the end of input counts as
// no. Up to here run has only read files, so a refusal leaves the disk unchanged.
bool Installer::safety_dialogue() {
    const std::string& d = st_.inst_drive;
    auto yes = [](int k) { return k == 'Y' || k == 'y'; };
    con_.discard_keys();
    say(m_.backup_q1, d);
    if (!yes(ask(m_.backup_q2, d))) {
        say(m_.make_backup1);
        say(m_.restart_after);
        press_any_key();
        return false;
    }
    say(m_.have_backup1);
    say(m_.have_backup2, d);
    say(m_.have_backup3);
    press_any_key();
    con_.show("\n");
    say(m_.check_disk1, d);
    say(m_.check_disk2);
    say(m_.check_disk3, d);
    if (!yes(ask(m_.checked_q, d))) {
        say(m_.please_check, d);
        say(m_.restart_after);
        press_any_key();
        return false;
    }
    con_.show("\n");
    say(m_.move_all1);
    say(m_.move_all2, st_.inst_dir, d);
    if (!yes(ask(m_.is_ok_q))) {
        say(m_.interrupted);
        press_any_key();
        return false;
    }
    return true;
}

int Installer::run(const std::vector<std::string>& args) {
    say(m_.installing);
    st_ = State{};
    {
        const auto host = dfs().host_path("DALMO.LST");
        std::FILE* f = host ? std::fopen(host->c_str(), "rb") : nullptr;
        if (!f) {
            error_report(m_.lst_missing);
            return 1;
        }
        const auto fault = check_list(f, "DALMO.LST", m_);
        std::string first;
        const bool got = read_list_line(f, first);
        std::fclose(f);
        if (fault) {
            error_report(*fault);
            return 1;
        }
        if (got && first.substr(0, 3) == "//-") {
            const std::string dir = first.substr(3);
            // The list's own directory goes through the rules of the
            // argument; one that breaks them keeps the default.
            State probe;
            if (take_arguments(probe, {dir}) == ArgsResult::Ok && dir.back() == '\\') st_.inst_dir = dir;
        }
    }
    st_.inst_drive = std::string{upper(st_.inst_dir[0]), ':'};
    st_.bat_path = st_.inst_drive + "\\DALMO.BAT";
    if (take_arguments(st_, args) == ArgsResult::BadPath) {
        say(m_.path_form);
        press_any_key();
        return 1;
    }
    st_.tmp_path = st_.inst_drive + "DALMO.TMP";
    // A drive that no host directory stands for (none in DALMO_DRIVES, or
    // one that is missing) can take no file: the answers to the questions
    // about it would be asked for nothing. A file where the directory
    // should be would take the first COPY into the directory and be
    // overwritten by it.
    if (!st_.direct_mode) {
        if (!dfs().is_directory(st_.inst_drive + "\\")) {
            error_report(format(m_.no_drive, st_.inst_drive, {}));
            return 1;
        }
        if (const auto blocked = file_on_the_way(st_.inst_dir)) {
            error_report(format(m_.not_a_directory, *blocked, {}));
            return 1;
        }
    }

    if (!st_.direct_mode && !safety_dialogue()) return 1;

    {
        const auto host = dfs().host_path("DALMO.OPT");
        std::FILE* f = host ? std::fopen(host->c_str(), "rb") : nullptr;
        if (!f) {
            error_report(m_.opt_missing);
            return 1;
        }
        std::string line;
        read_list_line(f, line);
        std::fclose(f);
        st_.options = line;
    }
    if (!st_.direct_mode) {
        // Now that the options tell which sections are read, the list is
        // checked again, before anything of it is copied.
        const auto host = dfs().host_path("DALMO.LST");
        std::FILE* f = host ? std::fopen(host->c_str(), "rb") : nullptr;
        const auto fault = f ? check_list(f, "DALMO.LST", m_, &st_.options) : std::nullopt;
        if (f) std::fclose(f);
        if (fault) {
            error_report(*fault);
            return 1;
        }
    }

    std::string list;
    if (st_.direct_mode) {
        switch (st_.list_variant) {
        case ListVariant::Plain: list = "\\PRO\\DAL0.LST"; break;
        case ListVariant::V360: list = "\\PRO\\DALMO0.LST"; break;
        case ListVariant::V720: list = "\\PRO\\DALM0.LST"; break;
        case ListVariant::Ruzidi: list = "\\PROS\\DAL0.LST"; break;
        }
    } else {
        // The working copy of the list lives on the target drive: a
        // distribution on that very drive would copy the list onto itself
        // and delete it at the end.
        const auto src = dfs().host_path("DALMO.LST");
        const auto dst = dfs().host_path(st_.inst_drive + "DALMO.LST");
        struct stat a{}, b{};
        if (src && dst && ::stat(src->c_str(), &a) == 0 && ::stat(dst->c_str(), &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
            error_report(format(m_.same_drive, st_.inst_drive, {}));
            not_all_moved();
            return 1;
        }
        con_.show("\n\n********************************************");
        say(m_.copied_now);
        say(m_.to_directory, st_.inst_dir);
        st_.substitute = true;
        con_.show("\n");
        con_.run_command("COPY DALMO.LST " + st_.inst_drive);
        list = st_.inst_drive + "DALMO.LST";
    }
    if (!copy_files(list)) {
        not_all_moved();
        return 1;
    }
    if (st_.direct_mode) return 0;
    con_.run_command("DEL " + st_.inst_drive + "DALMO.LST");
    // The parameter file is rewritten in place (lst_params.h) rather than
    // from a copy in tmp_path; the file of the COPY output goes as the
    // rewrite's copy went. A system whose parameters still name the
    // distribution's directories gets no start files.
    const ParamsUpdate params = update_params(st_.inst_dir, st_.inst_drive, st_.options);
    con_.run_command("DEL " + st_.inst_drive + "DALMO.TMP");
    if (params == ParamsUpdate::Failed) {
        error_report(format(m_.params_failed, st_.inst_dir + "DALMO.APU", {}));
        return 1;
    }
    write_start_files();
    return 0;
}

}  // namespace install
