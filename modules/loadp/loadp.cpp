// LOADP and SAVEP: text files in and out of the edit field, the way the
// Unix tools meet the system.
//
//   LOADP file [line]        the file's lines are inserted after the
//                            activated line (or the line named), one text
//                            line a field line, control character '*'
//   SAVEP file [from [to]]   the lines (by default the block below the
//                            activated line) are written as UTF-8 text
//
// The file name takes ".TXT" unless its last name has an extension, and
// becomes a path as the editor's file names do. What could not be taken in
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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/loadp/csv_file.h"
#include "modules/loadp/replace_file.h"
#include "modules/loadp/text_file.h"
#include "modules/sdk/activated_line.h"
#include "modules/sdk/data_path.h"
#include "modules/sdk/field_lines.h"
#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"
#include "platform/dosfs.h"

namespace {

using dalmo_sdk::FieldLines;
using module_line::refuse;

// A thousand times the largest field: a file past it is no text for one.
constexpr std::size_t kMaxTextFile = 64u << 20;

void fail(dalmo_sdk::Module& m, const std::string& before, const std::string& path, const std::string& after) {
    refuse(m, data_path::message(before, path, after));
}

bool path_of(dalmo_sdk::Module& m, const std::string& name, const char* ext, std::string& path) {
    if (data_path::file_path(m, name, ext, path)) return true;
    fail(m, "Path ", path, " is too long!");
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
        const std::string& name = rest[1];
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot >= data_path::last_name_at(name)) {
            const std::string ext = module_line::upper(name.substr(dot + 1));
            if (ext == "CSV" || ext == "TSV") {
                f.table = true;
                f.delimiter = ext == "CSV" ? ',' : '\t';
            }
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

// A table: the records in columns under their header lines, all or nothing.
void loadp_table(dalmo_sdk::Module& m, const std::string& path, std::uint16_t after, const Format& f) {
    std::string data;
    if (!read_file(m, path, data)) return;
    const FieldLines fl(m);
    const std::size_t room = fl.room_after(after);
    const unsigned last_col = fl.last_col();
    csv_file::Read r = csv_file::read(data, f.delimiter, room + 1, last_col + 1u);
    if (r.unclosed_at)
        return fail(m, "The quote opened in line " + std::to_string(r.unclosed_at) + " of ", path, " never closes!");
    if (r.records.empty()) {
        m.notice("0 records read" + (r.empty ? ", " + count(r.empty, "empty record", "empty records") + " left out"
                                               : std::string()));
        m.set_result(1);
        return;
    }
    bool header = f.header == 1;
    if (f.header == -1) {
        header = true;
        const csv_file::Record& first = r.records[0];
        for (std::size_t k = 0; k < first.kept(); ++k)
            if (csv_file::is_number(first.field(k))) header = false;
    }
    if (header) {
        // The mark would begin a command inside the header line.
        for (char& c : r.records[0].text)
            if (c == csv_file::kMark) {
                c = text_file::kReplacement;
                ++r.replaced;
            }
    }
    const std::size_t first_data = header ? 1 : 0;
    const std::size_t records = r.record_count - first_data;
    const csv_file::Layout l = csv_file::lay_out(r.records, first_data, last_col);
    if (l.needed > last_col) {
        const std::string lines = ", lines have " + std::to_string(last_col) + "! (Use REDIM, please!)";
        if (l.past == 0) return refuse(m, "The columns need " + std::to_string(l.needed) + lines);
        return refuse(m, count(l.past, "record needs ", "records need ") + std::to_string(l.needed) + " columns" +
                             lines);
    }
    std::size_t too_long = 0;
    const std::vector<std::string> head = csv_file::header_lines(l.columns, header, last_col, too_long);
    if (too_long)
        return refuse(m, "Column " + std::to_string(too_long) + (header ? "'s name" : "") +
                             " does not fit a header line of " + std::to_string(last_col) + " columns!");
    // A blank line ends the records' block when text follows, so that the
    // commands on the header line read the records and nothing else.
    const bool closed = after < fl.ed2() && !fl.blank(static_cast<std::uint16_t>(after + 1));
    const std::size_t needed = head.size() + records + (closed ? 1 : 0);
    if (needed > room) return refuse(m, "Not room for " + count(needed, "line", "lines") + "! (Use REDIM, please!)");

    std::vector<dalmo_sdk::Line> lines;
    lines.reserve(needed);
    for (const std::string& t : head) lines.push_back(fl.text_line(t, '*'));
    for (const std::string& t : l.lines) lines.push_back(fl.text_line(t, '*'));
    if (closed) lines.push_back(fl.fresh());
    if (fl.insert(after, lines) != dalmo_sdk::Outcome::Done)
        return refuse(m, "Not room for " + count(lines.size(), "line", "lines") + "! (Use REDIM, please!)");

    // The count, what was lost, what is held in a form of its own, then
    // what SAVEP will not write back.
    std::string report = count(records, "record", "records") + (header ? " and a header" : "") + " read";
    if (r.replaced) report += ", " + std::to_string(r.replaced) + " characters as ?";
    if (r.control) report += ", " + count(r.control, "control byte", "control bytes");
    if (r.empty) report += ", " + std::to_string(r.empty) + " empty left out";
    if (l.padded) report += ", " + std::to_string(l.padded) + " short padded";
    if (r.trailing_blanks) report += ", " + std::to_string(r.trailing_blanks) + " trailing blanks cut";
    if (r.pictures) report += ", " + std::to_string(r.pictures) + " \x0A\x0D\x09 as LF CR tab";
    if (r.line_breaks) report += ", " + count(r.line_breaks, "line break", "line breaks") + " as \x0A";
    if (r.tabs) report += ", " + count(r.tabs, "tab", "tabs") + " as \x09";
    if (r.cr_line_ends) report += ", CR LF as LF";
    if (r.byte_order_mark) report += ", byte order mark dropped";
    if (!r.utf8) report += " (code page 437)";
    m.notice(report);
    m.set_result(1);
}

void loadp(dalmo_sdk::Module& m, const std::vector<std::string>& line_words) {
    std::vector<std::string> words;
    const Format f = format_of(line_words, words);
    if (words.size() < 2) return refuse(m, "Use: LOADP file [line] [CSV|TSV]");
    std::string path;
    if (!path_of(m, words[1], f.extension, path)) return;
    std::uint16_t after = module_line::activated_line_number(m);
    if (words.size() >= 3) {
        after = dalmo_sdk::line_ref(m, words[2], 1);
        if (!after) return refuse(m, "Line '" + words[2].substr(0, 32) + "' not found!");
    }
    if (!after) return refuse(m, "Use: LOADP file [line] [CSV|TSV]");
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

// Text columns 1 .. last_col of line j (a NUL as a blank).
std::string text_of(const dalmo_sdk::Module& m, std::uint16_t j) {
    std::string t(reinterpret_cast<const char*>(m.line(j)) + 1, m.ed1() - 1u);
    for (char& c : t)
        if (c == 0) c = ' ';
    return t;
}

bool blank_text(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

// A table: the header's names as the first record, then a record a line in
// the header's columns (without a header, in the columns the blanks leave).
std::string table_text(dalmo_sdk::Module& m, const dalmo_sdk::LineRange& range, char delimiter, std::string& text,
                       std::size_t& records, std::size_t& blanks, bool& guessed) {
    std::vector<std::string> texts;
    for (long j = range.from; j <= range.to; ++j) texts.push_back(text_of(m, static_cast<std::uint16_t>(j)));
    const unsigned last_col = m.ed1() - 1u;
    const csv_file::Header h = csv_file::parse_header(texts, last_col);
    if (!h.fault.empty())
        return "Line " + std::to_string(range.from + h.fault_at) + ": the column header cannot be read, " + h.fault +
               "!";
    const std::vector<std::string> data(texts.begin() + static_cast<long>(h.lines), texts.end());
    guessed = h.lines == 0;
    const std::vector<csv_file::Column> columns = guessed ? csv_file::columns_from_blanks(data) : h.columns;
    if (columns.empty()) return "No records to write in lines " + std::to_string(range.from) + "-" +
                                std::to_string(range.to) + "!";
    std::vector<std::string> fields;
    records = blanks = 0;
    if (h.named) {
        for (const csv_file::Column& c : columns) fields.push_back(c.name);
        csv_file::append_record(text, fields, delimiter);
        ++records;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (blank_text(data[i])) {
            ++blanks;
            continue;
        }
        unsigned at = 0;
        if (!csv_file::split_line(data[i], columns, guessed, fields, at))
            return "Line " + std::to_string(range.from + h.lines + i) + " has text in column " + std::to_string(at) +
                   ", outside the columns of the header!";
        csv_file::append_record(text, fields, delimiter);
        ++records;
    }
    return {};
}

void savep(dalmo_sdk::Module& m, const std::vector<std::string>& line_words) {
    std::vector<std::string> words;
    const Format f = format_of(line_words, words);
    if (words.size() < 2) return refuse(m, "Use: SAVEP file [from [to]] [CSV|TSV]");
    std::string path;
    if (!path_of(m, words[1], f.extension, path)) return;
    dalmo_sdk::LineRange range;
    if (!dalmo_sdk::range_from_words(m, words, 2, range)) return;
    if (range.empty()) return refuse(m, "No lines to write below this one!");

    std::string text;
    std::string done;
    if (f.table) {
        std::size_t records = 0, blanks = 0;
        bool guessed = false;
        const std::string why = table_text(m, range, f.delimiter, text, records, blanks, guessed);
        if (!why.empty()) return refuse(m, why);
        done = count(records, "record", "records");
        if (blanks) done += " (" + count(blanks, "blank line", "blank lines") + " left out)";
        if (guessed) done += " (columns by the blanks)";
    } else {
        text.reserve(static_cast<std::size_t>(range.to - range.from + 1) * m.ed1());
        for (long j = range.from; j <= range.to; ++j) {
            const auto* p = reinterpret_cast<const char*>(m.line(static_cast<std::uint16_t>(j)));
            std::string_view body(p + 1, m.ed1() - 1u);
            const std::size_t end = body.find_last_not_of(std::string_view(" \0", 2));
            text_file::append_line_utf8(text, body.substr(0, end == std::string_view::npos ? 0 : end + 1));
            text += '\n';
        }
        done = count(static_cast<std::size_t>(range.to - range.from + 1), "line", "lines");
    }
    const auto host = platform::DosFs::instance().host_path(path);
    if (!host) return fail(m, "Cannot write ", path, "! (No such directory)");
    const std::string why = replace_file::write(*host, text);
    if (!why.empty()) return fail(m, "Cannot write ", path, "! (" + why + ")");
    const std::string written = done + " written to ";
    m.notice(written + data_path::shown(path, written.size() < 75 ? 79 - written.size() : 4));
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
