// LOADP and SAVEP: text files in and out of the edit field, the way the
// Unix tools meet the system.
//
//   LOADP file [line]        the file's lines are inserted after the
//                            activated line (or the line named), one text
//                            line a field line, control character '*'
//   SAVEP file [from [to]]   the lines (by default the block below the
//                            activated line) are written as UTF-8 text
//   SAVEP                    the field is written whole to the text file
//                            DM was started on (DM notes.txt)
//
// The file name takes ".TXT" unless its last name has an extension, and
// becomes a path as the editor's file names do; LOADP of a name without
// an extension reads the file of that very name when there is no .TXT
// file. What could not be taken in
// full (a line longer than the field's, lines with no room left in the
// field, characters code page 437 has no form for, control bytes) is
// counted and said in the notice; nothing is lost silently. So is what
// was changed on the way in and is not written back (tabs as blanks, CR LF
// as LF, a byte order mark).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/field_text.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/replace_file.h"
#include "modules/sdk/text_file.h"
#include "platform/dosfs.h"

namespace {

using dalmo_sdk::FieldLines;
using module_line::refuse;

// A thousand times the largest field: a file past it is no text for one.
constexpr std::size_t kMaxTextFile = 64u << 20;

void fail(dalmo_sdk::Module& m, const std::string& before, const std::string& path, const std::string& after) {
    refuse(m, data_path::message(before, path, after));
}

bool path_of(dalmo_sdk::Module& m, const std::string& name, std::string& path) {
    if (const std::string why = data_path::unreachable(name); !why.empty()) {
        refuse(m, why);
        return false;
    }
    if (data_path::file_path(m, name, ".TXT", path)) return true;
    fail(m, "Path ", path, " is too long!");
    return false;
}

// The whole file, or false with the reason reported.
bool read_file(dalmo_sdk::Module& m, const std::string& path, std::string& data) {
    auto& fs = platform::DosFs::instance();
    if (fs.is_directory(path)) {
        fail(m, "", path, " is a directory!");
        return false;
    }
    std::FILE* f = fs.open(path, "rb");
    if (!f) {
        if (errno == ENOENT) fail(m, "Text file ", path, " not found!");
        else fail(m, "Text file ", path, std::string(" cannot be read! (") + std::strerror(errno) + ")");
        return false;
    }
    char buf[65536];
    std::size_t n;
    bool too_large = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.append(buf, n);
        if (data.size() > kMaxTextFile) {
            too_large = true;
            break;
        }
    }
    const bool bad = std::ferror(f) != 0;
    const int e = errno;
    std::fclose(f);
    if (too_large) {
        fail(m, "Text file ", path, " is larger than 64 MB!");
        return false;
    }
    if (bad) {
        fail(m, "Text file ", path, std::string(" cannot be read! (") + std::strerror(e) + ")");
        return false;
    }
    return true;
}

std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void loadp(dalmo_sdk::Module& m, const std::vector<std::string>& words) {
    if (words.size() < 2) return refuse(m, "Use: LOADP file [line]");
    std::string path;
    if (!path_of(m, words[1], path)) return;
    std::uint16_t after = module_line::activated_line_number(m);
    if (words.size() >= 3) {
        after = dalmo_sdk::line_ref(m, words[2], 1);
        if (!after) return refuse(m, "Line '" + words[2].substr(0, 32) + "' not found!");
    }
    if (!after) return refuse(m, "Use: LOADP file [line]");
    // A name without an extension that has no .TXT file is the file of
    // that very name (GPL-3, README).
    auto& fs = platform::DosFs::instance();
    if (!fs.exists(path)) {
        std::string plain = data_path::compose(m, words[1]);
        if (plain + ".TXT" == path && plain.size() < data_path::kPathCap && fs.exists(plain)) path = plain;
    }
    std::string data;
    if (!read_file(m, path, data)) return;

    const FieldLines fl(m);
    const text_file::Decoded d = text_file::decode(data, fl.room_after(after));
    const std::size_t missing = d.line_count - d.lines.size();
    if (d.lines.empty() && missing > 0)
        return refuse(m, "Not room for " + count(missing, "line", "lines") + "! (Use REDIM, please!)");

    std::vector<dalmo_sdk::Line> lines;
    lines.reserve(d.lines.size());
    std::size_t cut = 0;
    const std::size_t width = fl.last_col();
    for (const std::string& t : d.lines) {
        if (t.size() > width && t.find_first_not_of(' ', width) != std::string::npos) ++cut;
        lines.push_back(fl.text_line(t, '*'));
    }
    if (fl.insert(after, lines) != dalmo_sdk::Outcome::Done)
        return refuse(m, "Not room for " + count(lines.size(), "line", "lines") + "! (Use REDIM, please!)");
    dalmo_sdk::show_output(m, static_cast<std::uint16_t>(after + 1));

    // What was lost first, then what was changed; nothing said is nothing
    // to say (the notice line has 80 columns for all of it).
    std::string report = count(d.lines.size(), "line", "lines") + " read";
    if (cut) report += ", " + std::to_string(cut) + " cut";
    if (missing) report += ", " + std::to_string(missing) + " did not fit";
    if (d.replaced) report += ", " + std::to_string(d.replaced) + " characters as ?";
    if (d.control) report += ", " + count(d.control, "control byte", "control bytes");
    if (d.tabs) report += ", " + count(d.tabs, "tab", "tabs") + " as blanks";
    if (d.cr_line_ends) report += ", CR LF as LF";
    if (d.byte_order_mark) report += ", byte order mark dropped";
    if (!d.utf8 && !data.empty()) report += " (code page 437)";
    m.notice(report);
    m.set_result(1);
}

// SAVEP alone: the field is the text file DM was started on (the
// environment names it), written whole.
void save_text_file(dalmo_sdk::Module& m) {
    const char* named = std::getenv("DALMO_TEXT_FILE");
    if (!named || !*named) return refuse(m, "Use: SAVEP file [from [to]]");
    const std::string path = named;
    const std::string text = text_file::field_text(m.field(), m.ed1(), m.ed2());
    const auto host = platform::DosFs::instance().host_path(path);
    if (!host) return fail(m, "Cannot write ", path, "! (No such directory)");
    const std::string why = replace_file::write(*host, text);
    if (!why.empty()) return fail(m, "Cannot write ", path, "! (" + why + ")");
    const auto n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const std::string written = count(n, "line", "lines") + " written to ";
    m.notice(written + data_path::shown(path, 79 - written.size()));
    m.set_result(1);
}

void savep(dalmo_sdk::Module& m, const std::vector<std::string>& words) {
    if (words.size() < 2) return save_text_file(m);
    std::string path;
    if (!path_of(m, words[1], path)) return;
    dalmo_sdk::LineRange range;
    if (!dalmo_sdk::range_from_words(m, words, 2, range)) return;
    if (range.empty()) return refuse(m, "No lines to write below this one!");

    std::string text;
    text.reserve(static_cast<std::size_t>(range.to - range.from + 1) * m.ed1());
    for (long j = range.from; j <= range.to; ++j) {
        const auto* p = reinterpret_cast<const char*>(m.line(static_cast<std::uint16_t>(j)));
        std::string_view body(p + 1, m.ed1() - 1u);
        const std::size_t end = body.find_last_not_of(std::string_view(" \0", 2));
        text_file::append_line_utf8(text, body.substr(0, end == std::string_view::npos ? 0 : end + 1));
        text += '\n';
    }
    const auto host = platform::DosFs::instance().host_path(path);
    if (!host) return fail(m, "Cannot write ", path, "! (No such directory)");
    const std::string why = replace_file::write(*host, text);
    if (!why.empty()) return fail(m, "Cannot write ", path, "! (" + why + ")");
    const long n = range.to - range.from + 1;
    const std::string written = count(static_cast<std::size_t>(n), "line", "lines") + " written to ";
    m.notice(written + data_path::shown(path, 79 - written.size()));
    m.set_result(1);
}

}  // namespace

int main(int argc, char** argv) {
    dalmo_sdk::Module m;
    if (!m.attach(argc, argv)) return 1;
    if (!dalmo_sdk::field_sane(m)) {
        m.set_result(-1);
        return 0;
    }
    const std::vector<std::string> words = module_line::activated_words(m);
    if (module_line::command_word(words) == "SAVEP") savep(m, words);
    else loadp(m, words);
    return 0;
}
