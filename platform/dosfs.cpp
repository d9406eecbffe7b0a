/*
 * Translates between DOS paths ("D:\SRC\A.TXT") and host paths. Each drive letter stands for a
 * host directory, its root, and has a current directory of its own; one shared state, filled by
 * configure, holds both. DOS paths, except those that name the null device, go through resolve,
 * which walks the host tree name by name without regard to ASCII case; opening, testing, listing
 * and changing directory build on its result. The way back, from host to DOS, compares path
 * components only and does not look at the disc.
 */
#include "platform/dosfs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Host paths are built from `root`; `real` serves only to recognise host paths that lie on the
// drive. `cwd` holds plain names, without "." or "..", and is empty at the root.
struct Drive {
    std::string root;               // as configured, normalised ("/" or "/a/b")
    std::string real;               // the root with symlinks resolved, or empty
    std::vector<std::string> cwd;   // host names below the root
};

// Folds ASCII letters only, whatever the locale. The bytes of accented UTF-8 letters pass
// unchanged, so names that differ in the case of such letters stay different.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_sep(char c) { return c == '\\' || c == '/'; }

// The order of directory listings. Names equal but for case are ordered by their bytes at the end,
// so "README" comes before "readme" in each run and no two different names count as equal to the
// sort.
bool iless(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes above 127 sort after ASCII instead of before it as
        // negative numbers.
        const auto x = static_cast<unsigned char>(upper(a[i]));
        const auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Components of a host path, with "." dropped and ".." applied lexically.
std::vector<std::string> host_components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        std::size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        std::string_view c = path.substr(i, j - i);
        if (c == "..") {
            // ".." at the top is dropped: "/../a" gives {a}, and "/a/./b/../c" gives {a, c}.
            if (!out.empty()) out.pop_back();
        } else if (!c.empty() && c != ".") {
            out.emplace_back(c);
        }
        i = j;
    }
    return out;
}

std::string join_host(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Works on the text alone: "/a/b/.." becomes "/a" even where b is a symlink. A final slash is
// lost, so a caller that needs it must note it beforehand.
std::string normalise_host(std::string_view path) { return join_host(host_components(path)); }

// The components of `path` below `root`, or nullopt when it is not inside.
std::optional<std::vector<std::string>> below(const std::string& root,
                                              const std::vector<std::string>& path) {
    // An empty root means that realpath failed. Without this test it would have no components and
    // would seem to hold every path.
    if (root.empty()) return std::nullopt;
    const auto r = host_components(root);
    // Whole components are compared, so "/home/al" does not hold "/home/alice". The size test must
    // come first, because std::equal reads as many elements from `path` as `r` has.
    if (r.size() > path.size() || !std::equal(r.begin(), r.end(), path.begin()))
        return std::nullopt;
    return std::vector<std::string>(path.begin() + static_cast<std::ptrdiff_t>(r.size()),
                                    path.end());
}

bool is_dir_host(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The host name in `dir` that `name` stands for: the name itself when it
// exists, else the first entry (in sorted order, so the choice is stable)
// that equals it without regard to case.
std::optional<std::string> find_entry(const std::string& dir, const std::string& name) {
    struct stat st{};
    // lstat, not stat, so a symlink whose target is gone still counts as an entry.
    if (::lstat(child(dir, name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (!DosFs::same_name(n, name)) continue;
        // readdir gives entries in no fixed order, so the smallest by bytes is kept: of "ReadMe"
        // and "README", a search for "readme" finds "README".
        if (!best || n < *best) best = std::string(n);
    }
    ::closedir(d);
    return best;
}

// A name without the dots it ends with ("NAME." is NAME); "." and ".."
// and names of dots alone stay as they are.
std::string without_final_dots(const std::string& name) {
    const std::size_t end = name.find_last_not_of('.');
    if (end == std::string::npos) return name;
    return name.substr(0, end + 1);
}

// Wildcard matching over names: '*' any run of characters, '?' one
// character other than '.', or none at the end of the name or before a dot
// (so "FILE?.TXT" still finds FILE.TXT, as DOS did).
bool glob(std::string_view p, std::string_view n) {
    // A table instead of recursion keeps the work in proportion to pattern length times name
    // length, however many '*' the pattern has.
    const std::size_t P = p.size(), N = n.size();
    // m[i][j]: p[i..] matches n[j..]; filled from the end.
    std::vector<std::vector<char>> m(P + 1, std::vector<char>(N + 1, 0));
    // Only the empty rest of a name matches the empty rest of a pattern; the other cells of this
    // row stay 0, since characters would be left over.
    m[P][N] = 1;
    // Each cell needs the row below it and the cell to its right, hence both loops run downwards.
    for (std::size_t ii = P; ii-- > 0;) {
        for (std::size_t jj = N + 1; jj-- > 0;) {
            const char c = p[ii];
            bool r = false;
            if (c == '*') {
                // '*' either stands for nothing more, and the pattern moves on, or takes one
                // character and stays.
                r = m[ii + 1][jj] || (jj < N && m[ii][jj + 1]);
            } else if (c == '?') {
                const bool end_of_part = jj == N || n[jj] == '.';
                // With "FILE?.TXT" and "FILE.TXT" the '?' meets the dot, takes nothing, and the
                // pattern's own dot then matches it. The column jj + 1 is read only when jj < N.
                r = (!end_of_part && m[ii + 1][jj + 1]) || (end_of_part && m[ii + 1][jj]);
            } else {
                // The test jj < N comes first: it guards both n[jj] and the column jj + 1.
                r = jj < N && upper(c) == upper(n[jj]) && m[ii + 1][jj + 1];
            }
            m[ii][jj] = r;
        }
    }
    return m[0][0];
}

}  // namespace

// Drives are indexed by letter minus 'A'; an empty slot is a letter without a drive. Once
// configured, `current` names a mapped drive, and resolve and current-drive changes keep to that.
struct DosFs::State {
    std::array<std::optional<Drive>, 26> drives;
    char current = 'C';
    std::string host_cwd = "/";  // the working directory given to configure
};

DosFs& DosFs::instance() {
    static DosFs fs;
    return fs;
}

DosFs::DosFs() : s_(new State) {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) std::strcpy(cwd, "/");
    // The state must exist before this call, which assigns through s_.
    configure(std::getenv("DALMO_DRIVES"), cwd);
}

// Starts afresh: earlier drives and their current directories are gone. `drives` is a list such as
// "C=/;D=/home/u"; null, or a list without one valid entry, gives C: on "/".
void DosFs::configure(const char* drives, const std::string& host_cwd) {
    *s_ = State{};
    s_->host_cwd = normalise_host(host_cwd);
    auto add = [this](char letter, std::string_view root) {
        Drive d;
        d.root = normalise_host(root);
        char buf[PATH_MAX];
        // Fails when the root does not exist; the drive is mapped all the same, with `real` left
        // empty.
        if (::realpath(d.root.c_str(), buf)) d.real = buf;
        // The letter was checked by the caller, so the index is 0 to 25. A letter given twice
        // keeps its last root.
        s_->drives[static_cast<std::size_t>(upper(letter) - 'A')] = std::move(d);
    };
    bool any = false;
    if (drives) {
        std::string_view rest = drives;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            std::string_view entry = rest.substr(0, semi);
            // Moved on before the entry is checked, so that the `continue` for a bad entry cannot
            // loop on it for ever.
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
            while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
            // "X=/abs/path"; anything else is not a drive.
            if (entry.size() < 3 || !is_letter(entry[0]) || entry[1] != '=' || entry[2] != '/')
                continue;
            add(entry[0], entry.substr(2));
            any = true;
        }
    }
    if (!any) add('C', "/");

    // The drive holding the working directory becomes current, and the
    // working directory its current directory.
    const auto cwd = host_components(host_cwd);
    // The deepest root wins. With C=/ and D=/home/u, the directory /home/u/src scores 1 on C: and
    // 3 on D:, so D: becomes current with {src} as its directory. On a tie the earlier letter
    // stays.
    std::size_t best_len = 0;
    int best = -1;
    for (int i = 0; i < 26; ++i) {
        auto& d = s_->drives[static_cast<std::size_t>(i)];
        if (!d) continue;
        // getcwd reports a path with symlinks resolved, so a root configured through a symlink is
        // matched only by its resolved form.
        for (const std::string* r : {&d->root, &d->real}) {
            auto rel = below(*r, cwd);
            if (!rel) continue;
            const std::size_t len = cwd.size() - rel->size() + 1;
            if (best < 0 || len > best_len) {
                best = i;
                best_len = len;
                d->cwd = *rel;
            }
        }
    }
    // The working directory lies on no drive: the first mapped letter becomes current, at its
    // root. One exists, since C: was added when the list gave none.
    if (best < 0) {
        for (int i = 0; i < 26; ++i)
            if (s_->drives[static_cast<std::size_t>(i)]) { best = i; break; }
    }
    // A losing drive may have recorded a directory on the way; only the
    // winner keeps one.
    for (int i = 0; i < 26; ++i)
        if (i != best && s_->drives[static_cast<std::size_t>(i)])
            s_->drives[static_cast<std::size_t>(i)]->cwd.clear();
    s_->current = static_cast<char>('A' + best);
}

namespace {

// A path found on a drive. Empty `comps` mean the root. When `last_exists` is false, the last name
// is free for a new file or directory in an existing one.
struct Parsed {
    char drive;
    std::vector<std::string> comps;  // host names, the last possibly as written
    bool last_exists = true;
};

}  // namespace

// Splits off the drive, starts from the root or the drive's current
// directory, applies "." and "..", then walks the host tree.
static std::optional<Parsed> resolve(const std::array<std::optional<Drive>, 26>& drives,
                                     char current, std::string_view dos) {
    Parsed p{current, {}, true};
    // The host calls take C strings, which would end at the NUL and name a different file.
    if (dos.find('\0') != std::string_view::npos) return std::nullopt;
    if (dos.size() >= 2 && dos[1] == ':' && is_letter(dos[0])) {
        p.drive = upper(dos[0]);
        dos.remove_prefix(2);
    }
    const auto& d = drives[static_cast<std::size_t>(p.drive - 'A')];
    if (!d) return std::nullopt;

    std::vector<std::string> want;
    // "D:FOO" starts from D:'s own current directory, "D:\FOO" from its root; "D:" alone is that
    // current directory.
    if (dos.empty() || !is_sep(dos.front())) want = d->cwd;
    std::size_t i = 0;
    while (i < dos.size()) {
        while (i < dos.size() && is_sep(dos[i])) ++i;
        std::size_t j = i;
        while (j < dos.size() && !is_sep(dos[j])) ++j;
        const std::string_view c = dos.substr(i, j - i);
        if (c == "..") {
            // Applied before the disc is consulted, so "NOPE\..\X" is X even when NOPE does not
            // exist. At the drive's root ".." has no effect.
            if (!want.empty()) want.pop_back();
        } else if (!c.empty() && c != ".") {
            want.emplace_back(c);
        }
        i = j;
    }

    std::string at = d->root;
    for (std::size_t k = 0; k < want.size(); ++k) {
        const bool last = k + 1 == want.size();
        // As on DOS, "NAME." is NAME without an extension; a host name that
        // really ends with the dot is still found as written first.
        const std::string plain = without_final_dots(want[k]);
        auto found = find_entry(at, want[k]);
        if (!found && plain != want[k]) found = find_entry(at, plain);
        if (!found) {
            // Only the last name may be missing, and only inside a real directory; that lets
            // callers create files through the same path. "A\B" without an A gives nothing.
            if (!last || !is_dir_host(at)) return std::nullopt;
            p.last_exists = false;
            // Stored without the final dots, so creating "NEW." makes NEW.
            p.comps.push_back(plain);
            break;
        }
        at = child(at, *found);
        if (!last && !is_dir_host(at)) return std::nullopt;
        p.comps.push_back(*found);
    }
    return p;
}

static std::string host_of(const Drive& d, const std::vector<std::string>& comps) {
    std::string out = d.root;
    for (const auto& c : comps) out = child(out, c);
    return out;
}

// As on DOS, the device is meant whatever the directory or extension: "NUL:", "C:\X\nul.txt" and
// "nul" all qualify, "NULL" does not.
bool DosFs::is_null_device(std::string_view dos) {
    while (!dos.empty() && (dos.back() == ':' || dos.back() == ' ')) dos.remove_suffix(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < dos.size(); ++i)
        if (is_sep(dos[i]) || dos[i] == ':') start = i + 1;
    std::string_view name = dos.substr(start);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return DosFs::same_name(name, "NUL");
}

// A result does not mean that the file exists: the last name may be new. The null device is tested
// first, so it works even with a letter that has no drive.
std::optional<std::string> DosFs::host_path(std::string_view dos) const {
    if (is_null_device(dos)) return std::string("/dev/null");
    auto p = resolve(s_->drives, s_->current, dos);
    if (!p) return std::nullopt;
    return host_of(*s_->drives[static_cast<std::size_t>(p->drive - 'A')], p->comps);
}

// With D=/home/u, "/home/u/src/" gives "D:\src\". Names keep their host case, and the deepest root
// wins as in configure.
std::optional<std::string> DosFs::dos_path(const std::string& host_abs) const {
    if (host_abs.empty() || host_abs.front() != '/') return std::nullopt;
    const auto comps = host_components(host_abs);
    int best = -1;
    std::size_t best_len = 0;
    std::vector<std::string> rel;
    for (int i = 0; i < 26; ++i) {
        const auto& d = s_->drives[static_cast<std::size_t>(i)];
        if (!d) continue;
        for (const std::string* r : {&d->root, &d->real}) {
            auto below_root = below(*r, comps);
            if (!below_root) continue;
            const std::size_t len = comps.size() - below_root->size() + 1;
            if (best < 0 || len > best_len) {
                best = i;
                best_len = len;
                rel = std::move(*below_root);
            }
        }
    }
    if (best < 0) return std::nullopt;
    std::string out{static_cast<char>('A' + best), ':', '\\'};
    for (std::size_t k = 0; k < rel.size(); ++k) {
        if (k) out += '\\';
        out += rel[k];
    }
    // The root already ends in a backslash ("D:\"), so only longer paths get one here.
    if (!rel.empty() && host_abs.back() == '/') out += '\\';
    return out;
}

bool is_host_word(std::string_view w) {
    if (w.size() < 2) return false;
    // Two characters are enough after a slash test, so "/W" counts as a host word too; a lone "/",
    // "." or ".." does not.
    return w[0] == '/' || w.substr(0, 2) == "./" || w.substr(0, 3) == "../" || w.substr(0, 2) == "~/";
}

std::string host_word_refusal(const HostWord& w, std::size_t room) {
    if (w.kind == HostWord::NoHome) return "~/ names no directory: HOME is not set!";
    std::string shown = w.host;
    // The end of the path tells more than its start: with room for 10, "/home/user/x" shows as
    // ".../user/x". The test room > 3 keeps the subtraction from wrapping around.
    if (shown.size() > room && room > 3) shown = "..." + shown.substr(shown.size() - (room - 3));
    return "No drive holds " + shown + "! (DALMO_DRIVES)";
}

HostWord DosFs::host_word(std::string_view word) const {
    HostWord w;
    std::string abs;
    if (word.substr(0, 2) == "~/") {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            w.kind = HostWord::NoHome;
            return w;
        }
        abs = std::string(home) + "/" + std::string(word.substr(2));
    } else if (!word.empty() && word[0] == '/') {
        abs = std::string(word);
    } else {
        // Relative words start from the directory given to configure; changing directory on a DOS
        // drive does not move them.
        abs = s_->host_cwd + "/" + std::string(word);
    }
    // Noted before normalising, which drops the final slash; `abs` is not empty in any of the
    // three branches.
    const bool dir = abs.back() == '/';
    w.host = normalise_host(abs);
    if (dir && w.host != "/") w.host += '/';
    if (auto dos = dos_path(w.host)) {
        w.kind = HostWord::Dos;
        w.dos = std::move(*dos);
    }
    return w;
}

char DosFs::current_drive() const { return s_->current; }

bool DosFs::drive_mapped(char letter) const {
    if (!is_letter(letter)) return false;
    return s_->drives[static_cast<std::size_t>(upper(letter) - 'A')].has_value();
}

bool DosFs::set_current_drive(char letter) {
    if (!drive_mapped(letter)) return false;
    s_->current = upper(letter);
    return true;
}

std::string DosFs::current_dir(char letter) const {
    if (!drive_mapped(letter)) return "\\";
    const auto& d = *s_->drives[static_cast<std::size_t>(upper(letter) - 'A')];
    std::string out;
    for (const auto& c : d.cwd) out += "\\" + c;
    return out.empty() ? "\\" : out;
}

// Changes the directory of the drive named in the path, but not the current drive, nor the working
// directory of the process. On failure the old directory stays.
bool DosFs::change_dir(std::string_view dos) {
    if (is_null_device(dos)) return false;
    auto p = resolve(s_->drives, s_->current, dos);
    if (!p || !p->last_exists) return false;
    auto& d = *s_->drives[static_cast<std::size_t>(p->drive - 'A')];
    if (!is_dir_host(host_of(d, p->comps))) return false;
    d.cwd = std::move(p->comps);
    return true;
}

std::FILE* DosFs::open(std::string_view dos, const char* mode) const {
    auto h = host_path(dos);
    if (!h) {
        // No host call was made, so errno is set here; callers can report the failure as they
        // would one of fopen.
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(h->c_str(), mode);
}

bool DosFs::exists(std::string_view dos) const {
    auto h = host_path(dos);
    struct stat st{};
    // stat follows symlinks, so a link without a target does not exist here, though path lookup
    // finds its name.
    return h && ::stat(h->c_str(), &st) == 0;
}

bool DosFs::is_directory(std::string_view dos) const {
    auto h = host_path(dos);
    return h && is_dir_host(*h);
}

std::vector<std::string> DosFs::list(std::string_view dos_dir, std::string_view pattern,
                                     bool with_dirs) const {
    std::vector<std::string> out;
    // An empty directory means the current one. A directory that cannot be read gives an empty
    // list, the same as no match.
    auto h = dos_dir.empty() ? host_path(".") : host_path(dos_dir);
    if (!h) return out;
    DIR* d = ::opendir(h->c_str());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!wildcard_match(pattern, name)) continue;
        // The test follows symlinks, so links to directories are left out as well.
        if (!with_dirs && is_dir_host(child(*h, name))) continue;
        out.push_back(name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), iless);
    return out;
}

bool DosFs::same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool DosFs::wildcard_match(std::string_view pattern, std::string_view name) {
    // The plain match comes first, and the DOS special cases only add to it: "*.*" fails on README
    // for want of a dot, then is retried as "*" and matches.
    if (glob(pattern, name)) return true;
    const bool no_dot = name.find('.') == std::string_view::npos;
    // "X.*" also finds "X", and "*." finds only names without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && no_dot)
        return glob(pattern.substr(0, pattern.size() - 2), name);
    if (!pattern.empty() && pattern.back() == '.' && no_dot)
        return glob(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

}  // namespace platform
