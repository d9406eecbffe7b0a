// FILE, the file list: `FILE [pattern]` lists the files of the data
// directory, or those of the pattern's directory that match it (DOS
// wildcards * and ?, without regard to case), below the activated line, a
// file a line with its size and date. Each line is a command that opens
// what it names when Esc is pressed on it, the size and date being the
// comment after its "/":
//
//   LOAD REPORT.EDT     /   12034 2026-12-24 10:00    an edit file
//   TUTOR DEMO.TUT      /     311 2026-12-24 10:00    a demac
//   LOADP NOTES.TXT     /     560 2026-12-24 10:00    any other file
//   FILE OLD\           /   <DIR> 2026-12-24 10:00    a directory
//   LOADP README.       /     120 2026-12-24 10:00    no extension: the dot says so
//   / A B                     120 2026-12-24 10:00    a name no command takes
//
// The pattern becomes a path as the editor's file names do (a ':' as
// written, a leading '.' under the system directory, otherwise under the
// data directory); the lines name the files with the directory as it was
// typed, so the commands on them find the same files.
#include <algorithm>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"
#include "platform/dosfs.h"

namespace {

using module_line::refuse;

struct Entry {
    std::string command;  // what Esc runs, or "/ name" for a line that runs nothing
    bool runs = true;
    std::string size;     // digits, or <DIR>
    std::string date;
    bool dir = false;
};

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string upper_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : module_line::upper(name.substr(dot));
}

// A name that a command line can carry as one word: activation splits at
// blanks and commas and reads 0xFE as the start of the command.
bool one_word(const std::string& name) {
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == ',' || c == 0xFE || c == 127) return false;
    }
    return true;
}

Entry entry_for(const std::string& shown, const std::string& name, const struct stat& st) {
    Entry e;
    e.dir = S_ISDIR(st.st_mode);
    char date[32];
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &tm);
    e.date = date;
    e.size = e.dir ? "<DIR>" : std::to_string(static_cast<long long>(st.st_size));
    const std::string ext = upper_extension(name);
    const char* verb = nullptr;
    if (e.dir) verb = "FILE";
    else if (ext == ".EDT") verb = "LOAD";
    // TUTOR reads a '-' as the start of a library member's name.
    else if (ext == ".TUT") verb = name.find('-') == std::string::npos ? "TUTOR" : nullptr;
    else verb = "LOADP";
    // A ':' or '\\' in a host name would read as a drive or a directory.
    if (!one_word(shown) || name.find_first_of(":\\") != std::string::npos) verb = nullptr;
    e.runs = verb != nullptr;
    // A name without an extension ends with a dot, as on DOS, so that LOADP
    // takes it as it is instead of adding ".TXT".
    const std::string end = e.dir ? (platform::is_host_word(shown) ? "/" : "\\") : ext.empty() && e.runs ? "." : "";
    e.command = (verb ? std::string(verb) + " " : std::string("/ ")) + shown + end;
    return e;
}

void file_command(dalmo_sdk::Module& m, const std::vector<std::string>& words) {
    const std::uint16_t after = module_line::activated_line_number(m);
    if (!after) return refuse(m, "Use: FILE [pattern]");
    const std::string typed = words.size() >= 2 ? words[1] : std::string();
    if (const std::string why = data_path::unreachable(typed); !why.empty()) return refuse(m, why);
    auto& fs = platform::DosFs::instance();

    // The directory as typed (kept for the lines), the pattern after it.
    std::string typed_dir = typed.substr(0, data_path::last_name_at(typed));
    std::string pattern = typed.substr(typed_dir.size());
    std::string dir = data_path::compose(m, typed_dir);
    if (!pattern.empty() && !has_wildcard(pattern) && fs.is_directory(data_path::compose(m, typed))) {
        typed_dir = typed + (platform::is_host_word(typed) ? "/" : "\\");
        dir = data_path::compose(m, typed_dir);
        pattern.clear();
    }
    if (pattern.empty()) pattern = "*";
    if (dir.size() >= data_path::kPathCap) return refuse(m, data_path::message("Path ", dir, " is too long!"));
    const auto host_dir = fs.host_path(dir.empty() ? std::string(".") : dir);
    if (!host_dir || !fs.is_directory(dir.empty() ? std::string(".") : dir))
        return refuse(m, data_path::message("Path ", typed_dir.empty() ? dir : typed_dir, " not found!"));

    std::vector<Entry> dirs, files;
    for (const std::string& name : fs.list(dir, pattern, true)) {
        // Unix hides names that begin with a dot; a pattern that asks for
        // one shows them.
        if (name[0] == '.' && pattern[0] != '.') continue;
        const std::string host = (*host_dir == "/" ? "" : *host_dir) + "/" + name;
        struct stat st{};
        if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) continue;
        // A name of the data directory that begins with a dot would be read
        // as one under the system directory: it goes with its whole path.
        const std::string shown = typed_dir.empty() && name[0] == '.' ? dir + name : typed_dir + name;
        Entry e = entry_for(shown, name, st);
        (e.dir ? dirs : files).push_back(std::move(e));
    }
    if (dirs.empty() && files.empty()) {
        if (typed.empty()) return refuse(m, data_path::message("No files in ", dir, "!"));
        return refuse(m, data_path::message("File ", typed, " not found!"));
    }
    std::vector<Entry> all = std::move(dirs);
    all.insert(all.end(), files.begin(), files.end());

    const dalmo_sdk::FieldLines fl(m);
    if (fl.room_after(after) < all.size())
        return refuse(m, "Not room for " + std::to_string(all.size()) + " lines! (Use REDIM, please!)");
    dalmo_sdk::show_output(m, static_cast<std::uint16_t>(after + 1));
    // The "/" of the comments in one column, as far as the line allows.
    std::size_t cmd_width = 0, size_width = 0;
    for (const Entry& e : all) {
        cmd_width = std::max(cmd_width, e.command.size());
        size_width = std::max(size_width, e.size.size());
    }
    const std::size_t text_width = fl.last_col();
    const std::size_t comment_width = 3 + size_width + 1 + 16;
    cmd_width = std::min(cmd_width, text_width > comment_width ? text_width - comment_width : 0);
    std::vector<dalmo_sdk::Line> lines;
    std::size_t cut = 0;
    for (const Entry& e : all) {
        std::string t = e.command;
        if (t.size() < cmd_width) t.append(cmd_width - t.size(), ' ');
        t += e.runs ? " / " : "   ";
        t.append(size_width - e.size.size(), ' ');
        t += e.size + " " + e.date;
        if (e.command.size() > text_width) ++cut;
        lines.push_back(fl.text_line(t, '*'));
    }
    if (fl.insert(after, lines) != dalmo_sdk::Outcome::Done)
        return refuse(m, "Not room for " + std::to_string(all.size()) + " lines! (Use REDIM, please!)");
    const std::size_t nfiles = files.size(), ndirs = all.size() - nfiles;
    std::string report = std::to_string(nfiles) + (nfiles == 1 ? " file" : " files");
    if (ndirs) report += ", " + std::to_string(ndirs) + (ndirs == 1 ? " directory" : " directories");
    const std::string cut_text = cut ? ", " + std::to_string(cut) + " names cut" : "";
    report += " in ";
    m.notice(report + data_path::shown(dir, 79 > report.size() + cut_text.size() + 8 ? 79 - report.size() - cut_text.size() : 8) + cut_text);
    m.set_result(1);
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    file_command(m, module_line::activated_words(m));
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::field}, module_main);
}
