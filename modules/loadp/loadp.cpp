// LOADP and SAVEP: text files in and out of the edit field, the way the
// Unix tools meet the system.
//
//   LOADP file [line]        the file's lines are inserted after the
//                            activated line (or the line named), one text
//                            line a field line, control character '*'
//   SAVEP file [from [to]]   the lines (by default the block below the
//                            activated line) are written as UTF-8 text
//   SAVEP                    the field is written whole to the text file
//                            DM was started on (DM notes.txt); there, and
//                            for SAVEP with that file's name, the lines
//                            not changed keep the file's bytes
//                            (text_rewrite.h)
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
//
// A file named .CSV or .TSV, or any file with the word CSV or TSV on the
// line, is a table of records (csv_file.h): LOADP lays the records out in
// columns under a header line that names them and their column ranges,
// SAVEP writes such a block back as records. With the word, the name takes
// ".CSV" or ".TSV". LOADP takes the first record for the column names
// unless one of its fields is a number; the word HEADER or NOHEADER says
// which. Records that do not fit the lines or the field are refused whole.
// SAVEP alone writes a field DM was started on as records when its file is
// a .CSV or .TSV file, as DM read it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/csv_file.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/field_text.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "modules/sdk/replace_file.h"
#include "modules/sdk/run_module.h"
#include "modules/sdk/text_file.h"
#include "modules/sdk/text_rewrite.h"
#include "platform/dosfs.h"

namespace {

using dalmo_sdk::FieldLines;
using module_line::refuse;

// A thousand times the largest field: a file past it is no text for one.
constexpr std::size_t kMaxTextFile = 64u << 20;

bool path_of(dalmo_sdk::Module& m, const std::string& name, const char* ext, std::string& path) {
    if (const std::string why = data_path::unreachable(name); !why.empty()) {
        refuse(m, why);
        return false;
    }
    if (data_path::file_path(m, name, ext, path)) return true;
    refuse(m, data_path::message("Path ", path, " is too long!"));
    return false;
}

// How the file is read and written, from the words of the line and the
// file's extension.
struct Format {
    bool table = false;    // CSV or TSV
    char delimiter = ',';
    int header = -1;       // the first record names the columns: 1 yes, 0 no, -1 unless it holds a number
    const char* extension = ".TXT";
};

// The format, and the words without the ones that named it (CSV, TSV; for
// a table also HEADER and NOHEADER).
Format format_of(const std::vector<std::string>& words, std::vector<std::string>& rest) {
    Format f;
    rest.clear();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string w = module_line::upper(words[i]);
        if (i >= 2 && (w == "CSV" || w == "TSV")) {
            f.table = true;
            f.delimiter = w == "CSV" ? ',' : '\t';
            f.extension = w == "CSV" ? ".CSV" : ".TSV";
        } else {
            rest.push_back(words[i]);
        }
    }
    if (!f.table && rest.size() >= 2) {
        if (const char d = csv_file::delimiter_of(rest[1])) {
            f.table = true;
            f.delimiter = d;
        }
    }
    if (!f.table) return f;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string w = module_line::upper(rest[i]);
        if (i >= 2 && (w == "HEADER" || w == "NOHEADER")) f.header = w == "HEADER" ? 1 : 0;
        else kept.push_back(rest[i]);
    }
    rest = std::move(kept);
    return f;
}

// The whole file, or false with the reason reported.
bool read_file(dalmo_sdk::Module& m, const std::string& path, std::string& data) {
    auto& fs = platform::DosFs::instance();
    if (fs.is_directory(path)) {
        refuse(m, data_path::message("", path, " is a directory!"));
        return false;
    }
    std::FILE* f = fs.open(path, "rb");
    if (!f) {
        if (errno == ENOENT) refuse(m, data_path::message("Text file ", path, " not found!"));
        else
            refuse(m, data_path::message("Text file ", path,
                                         std::string(" cannot be read! (") + std::strerror(errno) + ")"));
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
        refuse(m, data_path::message("Text file ", path, " is larger than 64 MB!"));
        return false;
    }
    if (bad) {
        refuse(m, data_path::message("Text file ", path, std::string(" cannot be read! (") + std::strerror(e) + ")"));
        return false;
    }
    return true;
}

std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A table: the records in columns under their header lines, all or nothing.
void loadp_table(dalmo_sdk::Module& m, const std::string& path, std::uint16_t after, const Format& f) {
    std::string data;
    if (!read_file(m, path, data)) return;
    const FieldLines fl(m);
    const std::size_t room = fl.room_after(after);
    const unsigned last_col = fl.last_col();
    const csv_file::Table t = csv_file::table(data, f.delimiter, f.header, room + 1, last_col);
    if (t.read.unclosed_at)
        return refuse(m, data_path::message("The quote opened in line " + std::to_string(t.read.unclosed_at) + " of ",
                                            path, " never closes!"));
    if (t.read.records.empty()) {
        m.notice(csv_file::read_report(t));
        m.set_result(1);
        return;
    }
    const csv_file::Layout& l = t.layout;
    if (l.needed > last_col) {
        const std::string lines = ", lines have " + std::to_string(last_col) + "! (Use REDIM, please!)";
        if (l.past == 0) return refuse(m, "The columns need " + std::to_string(l.needed) + lines);
        return refuse(m, count(l.past, "record needs ", "records need ") + std::to_string(l.needed) + " columns" +
                             lines);
    }
    std::size_t too_long = 0;
    const std::vector<std::string> head = csv_file::header_lines(l.columns, t.header, last_col, too_long);
    if (too_long)
        return refuse(m, "Column " + std::to_string(too_long) + (t.header ? "'s name" : "") +
                             " does not fit a header line of " + std::to_string(last_col) + " columns!");
    // A blank line ends the records' block when text follows, so that the
    // commands on the header line read the records and nothing else.
    const bool closed = after < fl.ed2() && !fl.blank(static_cast<std::uint16_t>(after + 1));
    const std::size_t needed = head.size() + t.records + (closed ? 1 : 0);
    if (needed > room) return refuse(m, "Not room for " + count(needed, "line", "lines") + "! (Use REDIM, please!)");

    std::vector<dalmo_sdk::Line> lines;
    lines.reserve(needed);
    for (const std::string& h : head) lines.push_back(fl.text_line(h, '*'));
    for (const std::string& d : l.lines) lines.push_back(fl.text_line(d, '*'));
    if (closed) lines.push_back(fl.fresh());
    if (fl.insert(after, lines) != dalmo_sdk::Outcome::Done)
        return refuse(m, "Not room for " + count(lines.size(), "line", "lines") + "! (Use REDIM, please!)");
    m.notice(csv_file::read_report(t));
    m.set_result(1);
}

void loadp(dalmo_sdk::Module& m, const std::vector<std::string>& line_words) {
    std::vector<std::string> words;
    const Format f = format_of(line_words, words);
    if (words.size() < 2) return refuse(m, "Use: LOADP file [line] [CSV|TSV]");
    std::string path;
    if (!path_of(m, words[1], f.extension, path)) return;
    std::uint16_t after = module_line::activated_line_number(m);
    if (words.size() >= 3 && !dalmo_sdk::resolve_line_ref(m, words[2], 1, after)) return;
    if (!after) return refuse(m, "Use: LOADP file [line] [CSV|TSV]");
    // A name without an extension that has no file with the default one is
    // the file of that very name (GPL-3, README).
    auto& fs = platform::DosFs::instance();
    if (!fs.exists(path)) {
        std::string plain = data_path::compose(m, words[1]);
        if (plain + f.extension == path && plain.size() < data_path::kPathCap && fs.exists(plain)) path = plain;
    }
    if (f.table) return loadp_table(m, path, after, f);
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
    // to say (the notice line is one row: what does not fit waits for F1).
    std::string report = count(d.lines.size(), "line", "lines") + " read";
    if (cut) report += ", " + std::to_string(cut) + " cut";
    if (missing) report += ", " + std::to_string(missing) + " did not fit";
    if (d.replaced) report += ", " + count(d.replaced, "character", "characters") + " as ?";
    if (d.control) report += ", " + count(d.control, "control byte", "control bytes");
    if (d.tabs) report += ", " + count(d.tabs, "tab", "tabs") + " as blanks";
    if (d.cr_line_ends) report += ", CR LF as LF";
    if (d.byte_order_mark) report += ", byte order mark dropped";
    if (!d.utf8 && !data.empty()) report += " (code page 437)";
    m.notice(report);
    m.set_result(1);
}

// Text columns 1 .. last_col of line j (a NUL as a blank).
std::string text_of(const dalmo_sdk::Module& m, std::uint16_t j) {
    std::string t(reinterpret_cast<const char*>(m.line(j)) + 1, m.ed1() - 1u);
    for (char& c : t)
        if (c == 0) c = ' ';
    return t;
}

// What a write of records says it wrote.
std::string records_written(const csv_file::Written& w) {
    // As the read says it: "12 records and a header".
    std::string done = count(w.records, "record", "records") + (w.header ? " and a header" : "");
    if (w.blanks) done += " (" + count(w.blanks, "blank line", "blank lines") + " left out)";
    if (w.guessed) done += " (columns by the blanks)";
    return done;
}

void write_to(dalmo_sdk::Module& m, const std::string& path, const std::string& text, const std::string& done) {
    const auto host = platform::DosFs::instance().host_path(path);
    if (!host) return refuse(m, data_path::message("Cannot write ", path, "! (No such directory)"));
    const std::string why = replace_file::write(*host, text);
    if (!why.empty()) return refuse(m, data_path::message("Cannot write ", path, "! (" + why + ")"));
    const std::string written = done + " written to ";
    m.notice(written + data_path::shown(path, written.size() < 75 ? 79 - written.size() : 4));
    m.set_result(1);
}

// Lines written over the text file they came from: the lines the user did
// not change keep the file's bytes (text_rewrite.h).
void write_over(dalmo_sdk::Module& m, const std::string& path, const std::vector<std::string_view>& lines,
                const std::string& done) {
    const auto host = platform::DosFs::instance().host_path(path);
    if (!host) return refuse(m, data_path::message("Cannot write ", path, "! (No such directory)"));
    std::string why;
    const std::string text = text_file::rewrite_file(lines, *host, why);
    if (!why.empty()) return refuse(m, data_path::message("Cannot write ", path, "! (" + why + ")"));
    write_to(m, path, text, done);
}

// SAVEP alone: the field is the text file DM was started on (the
// environment names it), written whole; a .CSV or .TSV file gets the
// field's records, as DM read them.
void save_text_file(dalmo_sdk::Module& m) {
    const char* named = std::getenv("DALMO_TEXT_FILE");
    if (!named || !*named) return refuse(m, "Use: SAVEP file [from [to]] [CSV|TSV]");
    const std::string path = named;
    if (const char d = csv_file::delimiter_of(path)) {
        std::string text;
        const csv_file::Written w = csv_file::field_records(m.field(), m.ed1(), m.ed2(), d, text);
        if (!w.fault.empty()) return refuse(m, w.fault);
        return write_to(m, path, text, records_written(w));
    }
    const std::vector<std::string_view> lines = text_file::field_text_lines(m.field(), m.ed1(), m.ed2());
    write_over(m, path, lines, count(lines.size(), "line", "lines"));
}

// The same file on the disk (a link, another spelling of the path).
bool same_file(const std::string& path, const std::string& other) {
    auto& fs = platform::DosFs::instance();
    const auto a = fs.host_path(path), b = fs.host_path(other);
    struct stat sa{}, sb{};
    return a && b && ::stat(a->c_str(), &sa) == 0 && ::stat(b->c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void savep(dalmo_sdk::Module& m, const std::vector<std::string>& line_words) {
    std::vector<std::string> words;
    const Format f = format_of(line_words, words);
    if (words.size() < 2) return save_text_file(m);
    std::string path;
    if (!path_of(m, words[1], f.extension, path)) return;
    dalmo_sdk::LineRange range;
    if (!dalmo_sdk::range_from_words(m, words, 2, range)) return;
    if (range.empty()) return refuse(m, "No lines to write below this one!");

    std::string text;
    std::string done;
    if (f.table) {
        std::vector<csv_file::BlockLine> block;
        for (long j = range.from; j <= range.to; ++j)
            block.push_back({static_cast<std::size_t>(j), text_of(m, static_cast<std::uint16_t>(j))});
        const csv_file::Written w = csv_file::write_records(block, m.ed1() - 1u, f.delimiter, text);
        if (!w.fault.empty()) return refuse(m, w.fault);
        done = records_written(w);
    } else if (const char* tied = std::getenv("DALMO_TEXT_FILE"); tied && *tied && same_file(path, tied)) {
        // The lines go back to the text file DM was started on.
        std::vector<std::string_view> lines;
        for (long j = range.from; j <= range.to; ++j)
            lines.push_back(text_file::line_body(m.line(static_cast<std::uint16_t>(j)), m.ed1()));
        return write_over(m, path, lines, count(lines.size(), "line", "lines"));
    } else {
        text.reserve(static_cast<std::size_t>(range.to - range.from + 1) * m.ed1());
        for (long j = range.from; j <= range.to; ++j)
            text_file::append_field_line(text, m.line(static_cast<std::uint16_t>(j)), m.ed1());
        done = count(static_cast<std::size_t>(range.to - range.from + 1), "line", "lines");
    }
    write_to(m, path, text, done);
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const std::vector<std::string> words = module_line::activated_words(m);
    if (module_line::command_word(words) == "SAVEP") savep(m, words);
    else loadp(m, words);
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, {dalmo_sdk::Needs::field}, module_main);
}
