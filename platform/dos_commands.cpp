// The built-in DOS commands on files and directories: COPY (wildcards,
// A+B joins, a directory or a pattern as target), DEL/ERASE, CD, MD, RD,
// REN, TYPE and DIR, with MODE and CLS. They speak DOS names through the
// drive table (platform/dosfs) and answer with DOS's own messages.
#include "platform/command_line.h"

#include "platform/keyboard.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform::interpreter {

namespace {

// A target name from a wildcard pattern and a source name, as COPY *.TXT
// *.BAK and REN do: '?' takes the source character in its place, '*' the
// rest of the name (or extension), anything else stands for itself.
std::string apply_part(std::string_view pat, std::string_view src) {
    // The index j counts pattern characters, so it is also the position in the source name that
    // the current pattern character stands over. "A?C*" on "wxyz" gives 'A', then 'x' from
    // position 1, then 'C', then the rest from position 3: "AxCz".
    std::string out;
    std::size_t j = 0;
    for (const char c : pat) {
        if (c == '*') {
            // The guard is needed because substr throws when j lies beyond the end of a short
            // name. Whatever follows the '*' in the pattern is ignored.
            if (j < src.size()) out.append(src.substr(j));
            return out;
        }
        if (c == '?') {
            // A '?' beyond the end of the source name adds nothing, so the result can be shorter
            // than the pattern.
            if (j < src.size()) out += src[j];
        } else {
            out += c;
        }
        // Literal characters move the source position too; otherwise a '?' after them would take
        // the wrong character.
        ++j;
    }
    return out;
}

// Splits both names at the last dot and matches base with base and extension with extension:
// "*.BAK" on "A.B.TXT" gives "A.B" and "BAK", so "A.B.BAK". A pattern without a dot is laid over
// the whole name, so "*" keeps the extension.
std::string apply_pattern(std::string_view pat, std::string_view name) {
    const std::size_t pd = pat.rfind('.');
    if (pd == std::string_view::npos) return apply_part(pat, name);
    const std::size_t nd = name.rfind('.');
    const std::string_view nbase = nd == std::string_view::npos ? name : name.substr(0, nd);
    const std::string_view next = nd == std::string_view::npos ? std::string_view{} : name.substr(nd + 1);
    std::string out = apply_part(pat.substr(0, pd), nbase);
    const std::string ext = apply_part(pat.substr(pd + 1), next);
    // The dot is written only with an extension behind it: "*.*" on "README" gives "README", not
    // "README.".
    if (!ext.empty()) out += "." + ext;
    return out;
}

// Reads a whole line from descriptor 0 but judges only its first character after trimming, so
// "yes" counts as Y. An empty line, or input that ends before anything was typed, counts as no.
bool confirm(std::string_view question) {
    say(question);
    say(" ");
    std::string answer;
    for (;;) {
        const int c = read_byte_or_signal(0);
        // A break answers no, whatever was typed before it. A -2 without a break is negative like
        // the other end conditions, so the loop ends and what was typed so far is judged.
        if (c == -2 && break_requested()) return false;
        if (c < 0 || c == '\n') break;
        answer += static_cast<char>(c);
    }
    // Input that is not a terminal echoes no newline, so one is written here to keep the next
    // message off the question's line.
    if (!isatty(0)) say("\n");
    const auto a = trim(answer);
    return !a.empty() && up(a.front()) == 'Y';
}

// The operands of a command that needs `least` of them, or nothing (and
// "Required parameter missing" said) when there are fewer.
std::optional<std::vector<std::string>> required_operands(std::string_view rest, std::size_t least = 1) {
    // Switches do not count towards the minimum, since operands() leaves them out. The message is
    // already printed when nothing is returned; callers just return 1.
    auto args = operands(rest);
    if (args.size() >= least) return args;
    sayln("Required parameter missing");
    return std::nullopt;
}

// The directory and the pattern of the files that a name stands for: a
// directory stands for all its files ("*.*").
DosSplit files_named(const std::string& name) {
    // The wildcard test comes first, so a pattern is never looked up as a directory. The "*.*"
    // made here looks to callers just like one that was typed, which is why DEL asks for
    // confirmation on a directory name too.
    if (!has_wild(name) && dfs().is_directory(name)) return {dir_prefix(name), "*.*"};
    return split_dos(name);
}

std::string with_commas(unsigned long long v) {
    std::string s = std::to_string(v);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // has 7 digits, i = 4 gives "1234,567" and i = 1 gives "1,234,567". The index is signed
    // because one or two digits make it negative, and i > 0 keeps a comma from the front of "123".
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(s.size()) - 3; i > 0; i -= 3)
        s.insert(static_cast<std::size_t>(i), ",");
    return s;
}

// ---- COPY

enum class Pump { Ok, NoSpace, ReadError, WriteError, Broken };

// Copies from the current position of one descriptor to the other in blocks of up to 64 KiB until
// end of file. It closes neither descriptor and prints nothing; the caller turns the result into
// messages and clean-up through finish_target.
Pump pump(int from, int to) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        if (break_requested()) return Pump::Broken;
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0) {
            // An interrupted read goes back to the top of the loop, where the break is checked
            // before reading again.
            if (errno == EINTR) continue;
            return Pump::ReadError;
        }
        if (n == 0) return Pump::Ok;
        const char* p = buf.data();
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            // A write may accept only part of the block, so the pointer and the remainder advance
            // by what was really taken. An interrupted write is retried at the same place, and a
            // break is noticed only once the block is out.
            const ssize_t w = ::write(to, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                // A full disk or an exhausted quota is kept apart from other write errors because
                // finish_target ends the whole command for it, while the others fail only the
                // current file.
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
    // The type must be read while the descriptor is still open; it decides below whether times may
    // be set and whether the name may be removed.
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The time is set after the last write, since writing would renew it. UTIME_OMIT leaves the
    // access time alone. Joined files pass no times and keep the time of their writing.
    if (r == Pump::Ok && times && regular) {
        const timespec ts[2] = {{0, UTIME_OMIT}, times->st_mtim};
        ::futimens(fd, ts);
    }
    // Some file systems report a full disk only at close, so a copy that seemed complete can still
    // turn into a failure here, before the partial file is removed.
    if (::close(fd) != 0 && r == Pump::Ok && (errno == ENOSPC || errno == EDQUOT)) r = Pump::NoSpace;
    if (r == Pump::Ok) return true;
    if (regular && remove_partial) ::unlink(host.c_str());
    if (r == Pump::NoSpace) {
        sayln("Insufficient disk space");
        stop = true;
    } else if (r == Pump::Broken) {
        stop = true;
    } else {
        // Read and write errors leave stop unset, so COPY goes on with its next source.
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
    // The wildcard test looks at the pattern after files_named, not at the name typed, so a
    // directory sets wild as well and COPY then lists each of its files.
    const auto [dir, pat] = files_named(name);
    wild = has_wild(pat);
    std::vector<Source> out;
    if (wild) {
        const auto hd = host_dir(dir);
        if (!hd) return out;
        for (auto& n : dfs().list(dir, pat)) out.push_back({join_host(*hd, n), dir + n, n});
    } else {
        const auto h = dfs().host_path(name);
        struct stat st{};
        // A single name must be an existing file that is not a directory; otherwise the result
        // stays empty and the caller reports it.
        if (h && stat_ok(*h, st) && !S_ISDIR(st.st_mode)) out.push_back({*h, name, base_name(*h)});
    }
    return out;
}

bool copy_file(const Source& s, const std::string& dst, bool& stop) {
    // This must come before the target is opened: O_TRUNC would empty the file, and with it the
    // source, before a byte was read.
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
    // A new file gets read and write permission plus the source's execute bits, less the umask. An
    // existing target keeps its own permissions, as the mode counts only on creation.
    const int to = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0666 | (st.st_mode & 0111));
    if (to < 0) {
        // Saved first because close may overwrite errno, and the message depends on why the open
        // failed.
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
    // Append mode decides three things: how the target is opened, whether the first source may be
    // the target itself, and whether a failed target may be removed. In append mode the target
    // holds the user's own data, so it is neither truncated nor deleted. The caller guarantees at
    // least one source.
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
            // In append mode the first source is already in place and is skipped silently. In any
            // other position the target cannot be read as a source, because it was truncated at
            // opening or is growing with each append; it is reported and skipped, and the
            // remaining sources still follow.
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
    // However many sources went in, one file comes out, so the count is 1 or 0.
    std::snprintf(line, sizeof line, "%9d file(s) copied", written ? 1 : 0);
    sayln(line);
    return written && ok ? 0 : 1;
}

}  // namespace

int cmd_copy(Interp&, std::string_view rest) {
    // "A + B", "A+ B" and "A +B" all join sources.
    std::vector<std::string> params;
    // Glues words around '+' together: "A", "+", "B" becomes "A", "A+" and then "A+B", one
    // parameter. Skipping empty words keeps front() and back() valid.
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
        // Cuts the first parameter at each '+' and drops empty pieces: "A++B" gives "A", then
        // nothing between the signs, then "B". Without a further '+', substr takes the whole
        // remainder and the loop ends.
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
    // Source names are printed when sources are joined or a wildcard or directory was expanded; a
    // single plain file gets only the count.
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

    // A missing target becomes the empty string, which counts as a directory below and goes to
    // host_dir as such. The empty test must stay first, as back() is not allowed on an empty
    // string.
    const std::string t = target.value_or("");
    const bool to_dir = t.empty() || drive_only(t) || is_sep(t.back()) ||
                        (!has_wild(t) && dfs().is_directory(t));
    const DosSplit tsplit = split_dos(t);
    const bool to_pattern = !to_dir && has_wild(tsplit.name);
    // The target is now a single plain file name, so several sources can only go into it one after
    // another. Past this line a plain target has exactly one source.
    if (!to_dir && !to_pattern && (concat || sources.size() > 1)) return concatenate(sources, target);

    std::optional<std::string> dst_dir;
    if (to_dir) dst_dir = host_dir(t);
    else if (to_pattern) dst_dir = host_dir(tsplit.dir);
    // dst_dir stays empty for a plain target, whose path is looked up in the loop instead. For the
    // other two kinds this check is what makes dereferencing it there valid.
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
        // Set for a full disk or a break, where trying the remaining sources would be pointless.
        // Other failures only clear ok.
        if (stop) break;
    }
    if (broken()) return 1;  // Ctrl-C: no count, as DOS gave none
    report(copied);
    // One failed file makes the result 1 even when others were copied.
    return ok && copied > 0 ? 0 : 1;
}

// ---- DEL

int cmd_del(Interp&, std::string_view rest) {
    const auto required = required_operands(rest);
    if (!required) return 1;
    const auto& args = *required;
    int status = 0;
    for (const auto& a : args) {
        const auto [dir, pat] = files_named(a);
        std::vector<std::string> victims;
        // A wildcard that matches nothing and a plain name without a host path both leave the list
        // empty, so they end in the same message below. The null device is never looked up.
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
            // lstat looks at a symbolic link itself, and unlink later removes the link and not the
            // file it points to.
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
        // Asked only after files were found, so an empty directory raises no question. A no skips
        // just this operand and leaves the status alone; narrower patterns such as "*.TXT" are
        // deleted without asking.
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
    // The rest is taken as one name instead of being split into words, so the quotes that tokens()
    // would drop are removed here.
    for (const char c : trim(rest))
        if (c != '"') arg += c;
    // Without a path CD only reports: "CD" shows the current drive's directory, "CD D:" that of D,
    // and neither changes anything.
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
    const auto required = required_operands(rest);
    if (!required) return 1;
    const auto& args = *required;
    // The null device is treated as a name without a path, so it fails with the same message as a
    // mkdir that did not succeed.
    const auto h = DosFs::is_null_device(args[0]) ? std::nullopt : dfs().host_path(args[0]);
    if (!h || ::mkdir(h->c_str(), 0777) != 0) {
        sayln("Unable to create directory");
        return 1;
    }
    return 0;
}

int cmd_rd(Interp&, std::string_view rest) {
    const auto required = required_operands(rest);
    if (!required) return 1;
    const auto& args = *required;
    const auto h = dfs().host_path(args[0]);
    if (h) {
        // Each mapped drive has its own current directory, so all of them are compared, not just
        // the current drive's. same_file compares the directories behind the paths, as two drives
        // may reach the same one.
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
    const auto required = required_operands(rest, 2);
    if (!required) return 1;
    const auto& args = *required;
    const std::string& to_pat = args[1];
    // The new name must be bare, because REN keeps the file in its directory: both old and new
    // names are joined to the same host directory below.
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
            // lstat accepts a symbolic link whose target is gone, so such a link can still be
            // renamed.
            if (::lstat(h->c_str(), &st) == 0) names.push_back(base_name(*h));
        }
    }
    if (names.empty()) {
        sayln("Duplicate file name or file not found");
        return 1;
    }
    int status = 0;
    for (const auto& n : names) {
        // REN *.TXT *.BAK turns A.TXT into A.BAK. With a plain new name and several matches the
        // first file takes the name, and the others then find it taken and fail.
        const std::string new_name = has_wild(to_pat) ? apply_pattern(to_pat, n) : to_pat;
        const std::string from = join_host(*hd, n);
        // The new name may already exist in another case; only the file
        // itself (a change of case) may be renamed onto it.
        const auto existing = dfs().host_path(sp.dir + new_name);
        struct stat st{};
        // Checked beforehand because rename would silently replace an existing file. An empty new
        // name or one without a host path is refused in the same way.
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
    const auto required = required_operands(rest);
    if (!required) return 1;
    const auto& args = *required;
    // TYPE takes one plain name; a wildcard is given no path and so ends as a file not found.
    const auto h = has_wild(args[0]) ? std::nullopt : dfs().host_path(args[0]);
    const int fd = h ? ::open(h->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        sayln("File not found - " + args[0]);
        return 1;
    }
    struct stat st{};
    // Opening a directory for reading succeeds, so it has to be recognised after the open.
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
        // Without a Ctrl-Z the position is npos and substr passes the whole block; with one, only
        // the text before it is shown and the loop ends.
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
        const DosSplit sp = files_named(args[0]);
        dir = sp.dir;
        if (!sp.name.empty()) pat = sp.name;
        // A name without a dot matches any extension: "DIR README" looks for "README.*", "DIR *"
        // for "*.*".
        if (pat.find('.') == std::string::npos) pat += ".*";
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
        // Shows what a link points to, or the link itself when its target cannot be reached. An
        // entry that fails both ways, such as one deleted since the listing, is left out.
        if (!stat_ok(join_host(*hd, n), st) && ::lstat(join_host(*hd, n).c_str(), &st) != 0) continue;
        std::tm tm{};
        const std::time_t t = st.st_mtime;
        localtime_r(&t, &tm);
        char line[64];
        // tm counts months from 0 and years from 1900, so month 0 of year 100 prints as 01 and
        // 2000.
        std::snprintf(line, sizeof line, "%02d-%02d-%04d  %02d:%02d    ", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
        std::string out = line;
        if (S_ISDIR(st.st_mode)) {
            out += "<DIR>          ";
            ++dirs;
        } else {
            const auto size = static_cast<unsigned long long>(st.st_size);
            // Fourteen places and a blank equal the 15 characters of the "<DIR>" column, so the
            // names line up.
            std::snprintf(line, sizeof line, "%14s ", with_commas(size).c_str());
            out += line;
            bytes += size;
            ++files;
        }
        sayln(out + n);
    }
    struct statvfs vfs{};
    // Available blocks are counted in units of f_frsize; widening before the multiplication keeps
    // the product from overflowing a narrower type. If the query fails, 0 is shown and DIR still
    // succeeds.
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

// ---- MODE and CLS

// The editor repaints after every DOS command; nothing to reset here.
int cmd_mode(Interp&, std::string_view) { return 0; }

int cmd_cls(Interp& in, std::string_view) {
    // Moves the cursor to the top left and then erases the screen, since the erase sequence alone
    // leaves the cursor where it was.
    write_all(1, "\x1b[H\x1b[2J");
    // Returns the error level already in force instead of 0, so clearing the screen does not hide
    // an earlier command's result.
    return in.errorlevel;
}

}  // namespace platform::interpreter
