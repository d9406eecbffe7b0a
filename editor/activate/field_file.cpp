#include "editor/activate/field_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "editor/activate/module_start.h"
#include "editor/activate/setup.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/csv_file.h"
#include "modules/sdk/field_text.h"
#include "modules/sdk/replace_file.h"
#include "modules/sdk/text_rewrite.h"
#include "platform/codepage.h"
#include "platform/dosfs.h"

namespace dm {

FieldFile field_file;

namespace {

// The field's limits: lines of 253 bytes with the control column, 65,535
// bytes in all.
constexpr std::size_t kMostColumns = 252;
constexpr long kFieldBytes = 65535;
// A text file larger than this holds more than a thousand fields.
constexpr std::size_t kMostBytes = 64u << 20;
// Below the text of a file that fills the configured field, room for
// what the user adds (as far as the field's limits allow).
constexpr long kRoomBelow = 100;
// The header lines of a file of records are as long as the lines of the
// shipped field's text, or as the records' lines when those are longer.
constexpr unsigned kHeaderColumns = 100;

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::optional<std::string> host_of(const std::string& dos) { return platform::DosFs::instance().host_path(dos); }

FileStamp stamp_of(const std::string& host) {
    FileStamp s;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// The whole file, or why not.
std::string read_bytes(const std::string& host, std::string& data) {
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return std::strerror(errno);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.append(buf, n);
        if (data.size() > kMostBytes) {
            std::fclose(f);
            return "larger than 64 MB";
        }
    }
    const bool bad = std::ferror(f) != 0;
    const int e = errno;
    std::fclose(f);
    return bad ? std::strerror(e) : std::string();
}

std::size_t text_columns(const std::string& line) {
    const std::size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? 0 : end + 1;
}

// What the notice line says of a file read: as LOADP says it.
std::string read_report(const TextFileRead& r, bool had_bytes) {
    if (!r.table_report.empty()) return field_file.name + ": " + r.table_report;
    const text_file::Decoded& d = r.decoded;
    std::string s = field_file.name + ": " + plural(d.lines.size(), "line", "lines") + " read";
    if (d.replaced) s += ", " + plural(d.replaced, "character", "characters") + " as ?";
    if (d.control) s += ", " + plural(d.control, "control byte", "control bytes");
    if (d.tabs) s += ", " + plural(d.tabs, "tab", "tabs") + " as blanks";
    // The write keeps the file's line ends and byte order mark.
    if (d.cr_line_ends) s += ", CR LF kept";
    if (d.byte_order_mark) s += ", byte order mark kept";
    if (!d.utf8 && had_bytes) s += " (code page 437)";
    return s;
}

// The header names the file: its last name, or the end of a longer one.
void show_name_in_header(const std::string& name) {
    char title[sizeof shm->header_title];
    const std::size_t width = sizeof title - 1;
    std::string t = name.size() <= width ? name : "..." + name.substr(name.size() - (width - 3));
    std::snprintf(title, sizeof title, "%-*.*s", int(width), int(width), t.c_str());
    copy_text(shm->header_title, title);
}

// A file of records as the field's lines, laid out as LOADP lays them out
// in lines of up to 252 columns: header lines, then a line a record. False
// with the reason in r.why when they cannot be.
bool read_table(TextFileRead& r, const std::string& data, char delimiter, const std::string& shown) {
    const unsigned most = kMostColumns;
    const csv_file::Table t = csv_file::table(data, delimiter, -1, kFieldBytes / 2 + 1, most);
    if (t.read.unclosed_at) {
        r.why = "the quote opened in line " + std::to_string(t.read.unclosed_at) + " of " + shown + " never closes";
        return false;
    }
    const csv_file::Layout& l = t.layout;
    if (l.needed > most) {
        r.why = "the records of " + shown + " need " + std::to_string(l.needed) +
                " columns; the lines of an edit field hold " + std::to_string(kMostColumns) + " at most";
        return false;
    }
    text_file::Decoded& d = r.decoded;
    d.utf8 = t.read.utf8;
    r.table_report = csv_file::read_report(t);
    if (t.read.records.empty()) return true;
    unsigned width = std::min(most, std::max(kHeaderColumns, l.needed));
    std::size_t too_long = 0;
    std::vector<std::string> head = csv_file::header_lines(l.columns, t.header, width, too_long);
    if (too_long && width < most) {
        width = most;
        head = csv_file::header_lines(l.columns, t.header, width, too_long);
    }
    if (too_long) {
        r.why = "column " + std::to_string(too_long) + (t.header ? "'s name" : "") + " of " + shown +
                " does not fit a header line of " + std::to_string(kMostColumns) + " columns";
        return false;
    }
    // Narrower header lines where the field could not hold the lines
    // otherwise, down to the records' own width.
    for (;;) {
        const std::size_t rows = head.size() + t.records;
        if (rows * (width + 1) <= static_cast<std::size_t>(kFieldBytes)) break;
        const std::size_t fits = static_cast<std::size_t>(kFieldBytes) / rows;
        unsigned narrower = std::max<unsigned>(l.needed, fits > 1 ? static_cast<unsigned>(fits - 1) : 1);
        std::vector<std::string> h;
        for (; narrower < width; ++narrower) {
            h = csv_file::header_lines(l.columns, t.header, narrower, too_long);
            if (!too_long) break;
        }
        if (narrower >= width) break;
        width = narrower;
        head = std::move(h);
    }
    r.header_columns = width;
    d.line_count = head.size() + t.records;
    d.lines = std::move(head);
    d.lines.insert(d.lines.end(), l.lines.begin(), l.lines.end());
    return true;
}

}  // namespace

TextFileRead read_text_file(const std::string& dos_path, const std::string& shown, bool may_be_new) {
    TextFileRead r;
    const auto host = host_of(dos_path);
    struct stat st{};
    if (!host) {
        r.why = shown + ": no such directory";
        return r;
    }
    if (::stat(host->c_str(), &st) != 0) {
        if (errno == ENOENT && may_be_new) return r;
        r.why = shown + ": " + std::strerror(errno);
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.why = shown + " is a directory";
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.why = shown + " is no plain file";
        return r;
    }
    r.exists = true;
    std::string data;
    if (const std::string e = read_bytes(*host, data); !e.empty()) {
        r.why = shown + ": " + e;
        return r;
    }
    // More lines than any field holds are counted, not kept.
    if (const char d = csv_file::delimiter_of(dos_path)) {
        if (!read_table(r, data, d, shown)) return r;
    } else {
        r.decoded = text_file::decode(data, kFieldBytes / 2);
    }
    const text_file::Decoded& d = r.decoded;
    std::size_t widest_line = 0;
    for (std::size_t k = 0; k < d.lines.size(); ++k) {
        const std::size_t c = text_columns(d.lines[k]);
        if (c > r.longest) {
            r.longest = c;
            widest_line = k + 1;
        }
    }
    // The header lines leave room for a command after their mark in lines
    // of the columns they were laid out for.
    r.longest = std::max(r.longest, r.header_columns);
    if (r.longest > kMostColumns) {
        r.why = "line " + std::to_string(widest_line) + " of " + shown + " has " + std::to_string(r.longest) +
                " columns; the lines of an edit field hold " + std::to_string(kMostColumns) + " at most";
        return r;
    }
    const std::size_t width = std::max<std::size_t>(r.longest, 1);
    const std::size_t most = static_cast<std::size_t>(kFieldBytes) / (width + 1);
    if (d.line_count > most) {
        r.why = shown + " has " + plural(d.line_count, "line", "lines") + " of up to " +
                plural(r.longest, "column", "columns") + "; an edit field (64 KB) holds " + std::to_string(most) +
                " lines of " + plural(width, "column", "columns");
        return r;
    }
    return r;
}

FieldFit fit_text_field(std::size_t lines, std::size_t longest, long ed1, long ed2, long ed3, long least) {
    FieldFit f;
    const long need = static_cast<long>(std::max<std::size_t>(longest, 1)) + 1;
    const long rows = std::max({static_cast<long>(lines), least, 1L});
    if (need > static_cast<long>(kMostColumns) + 1 || rows * need > kFieldBytes) return f;
    // The configured line length, unless the text needs longer lines, or
    // its lines fit only in shorter ones.
    const long length = std::max(need, std::min(std::max(ed1, 2L), kFieldBytes / rows));
    const long capacity = kFieldBytes / length;  // edit and shadow lines
    const long shadows = std::max(0L, std::min(ed3, capacity - rows));
    long lines_wanted = std::max(ed2, rows);
    if (static_cast<long>(lines) >= ed2) lines_wanted = static_cast<long>(lines) + kRoomBelow;
    f.ed1 = static_cast<std::uint16_t>(length);
    f.ed2 = static_cast<std::uint16_t>(std::max(rows, std::min(lines_wanted, capacity - shadows)));
    f.ed3 = static_cast<std::uint16_t>(shadows);
    f.ok = true;
    return f;
}

int take_text_file(const std::string& dos_path, const TextFileRead& read) {
    const text_file::Decoded& d = read.decoded;
    const FieldFit fit =
        fit_text_field(d.lines.size(), read.longest, shm->ed1, shm->ed2, shm->ed3, least_field_lines());
    if (!fit.ok) {
        report_no_field_space();
        return -1;
    }
    const std::uint16_t old1 = shm->ed1, old2 = shm->ed2, old3 = shm->ed3;
    shm->ed1 = fit.ed1;
    shm->ed2 = shm->last_line = fit.ed2;
    shm->ed3 = fit.ed3;
    shm->last_col = static_cast<std::uint16_t>(fit.ed1 - 1);
    if (new_field() < 0) {
        shm->ed1 = old1;
        shm->ed2 = shm->last_line = old2;
        shm->ed3 = old3;
        shm->last_col = static_cast<std::uint16_t>(old1 - 1);
        report_no_field_space();
        return -1;
    }
    for (std::size_t k = 0; k < d.lines.size(); ++k) {
        const std::size_t n = std::min(text_columns(d.lines[k]), static_cast<std::size_t>(shm->last_col));
        std::memcpy(line_ptr(static_cast<std::uint16_t>(k + 1)) + 1, d.lines[k].data(), n);
    }

    if (!field_file.active) std::memcpy(field_file.saved_title, shm->header_title, sizeof field_file.saved_title);
    field_file.active = true;
    field_file.dos_path = dos_path;
    field_file.delimiter = csv_file::delimiter_of(dos_path);
    const auto host = host_of(dos_path);
    const std::string host_path = host ? *host : dos_path;
    field_file.name = platform::utf8_to_cp437(host_path.substr(host_path.rfind('/') + 1));
    field_file.synced = current_field_text();
    field_file.stamp = host ? stamp_of(*host) : FileStamp{};
    field_file.known = field_file.stamp;
    setenv("DALMO_TEXT_FILE", dos_path.c_str(), 1);
    show_name_in_header(field_file.name);
    FieldFile made = field_file;
    made.tie = nullptr;
    field_file.tie = std::make_shared<const FieldFile>(std::move(made));

    const std::string report = read.exists ? read_report(read, d.line_count > 0 || d.byte_order_mark)
                                           : field_file.name + " is a new file: the first write makes it";
    std::snprintf(shm->module_info, sizeof shm->module_info, "NOTICE:%s", report.c_str());
    take_module_notice();
    return 1;
}

std::string current_field_text(std::string* why) {
    if (!field) return {};
    if (!field_file.delimiter) return text_file::field_text(field, shm->ed1, shm->ed2);
    std::string text;
    const csv_file::Written w = csv_file::field_records(field, shm->ed1, shm->ed2, field_file.delimiter, text);
    if (w.fault.empty()) return text;
    if (why) *why = w.fault;
    return {};
}

bool field_file_changed() {
    if (!field_file.active || !field) return false;
    const auto host = host_of(field_file.dos_path);
    const FileStamp now = host ? stamp_of(*host) : FileStamp{};
    if (!(now == field_file.stamp)) {
        // Written since (SAVEP, another program): the field is compared
        // with what the file holds now.
        std::string data;
        if (now.exists && read_bytes(*host, data).empty())
            field_file.synced = field_file.delimiter ? std::move(data) : text_file::as_field_text(data);
        else field_file.synced.clear();
        field_file.stamp = now;
    }
    std::string why;
    const std::string text = current_field_text(&why);
    return !why.empty() || text != field_file.synced;
}

std::string write_field_file() {
    const auto host = host_of(field_file.dos_path);
    if (!host) return "No such directory";
    std::string fault;
    std::string text = current_field_text(&fault);
    if (!fault.empty()) {
        // The message line says it as "Cannot write NAME! (...)".
        if (fault.back() == '!') fault.pop_back();
        return fault;
    }
    // A text file keeps the bytes of the lines the user did not change.
    std::string bytes;
    if (!field_file.delimiter) {
        bytes = text_file::rewrite_file(text_file::field_text_lines(field, shm->ed1, shm->ed2), *host, fault);
        if (!fault.empty()) return fault;
    }
    const std::string why = replace_file::write(*host, field_file.delimiter ? text : bytes);
    if (!why.empty()) return why;
    field_file.synced = std::move(text);
    field_file.stamp = field_file.known = stamp_of(*host);
    return {};
}

void field_file_is_known_now() {
    if (!field_file.active) return;
    const auto host = host_of(field_file.dos_path);
    field_file.known = host ? stamp_of(*host) : FileStamp{};
}

void forget_field_file() {
    if (!field_file.active) return;
    copy_text(shm->header_title, field_file.saved_title);
    field_file = FieldFile{};
    unsetenv("DALMO_TEXT_FILE");
}

std::shared_ptr<const void> field_file_tie() { return field_file.active ? field_file.tie : nullptr; }

void put_back_field_file_tie(const std::shared_ptr<const void>& tie) {
    if (tie == field_file_tie()) return;
    forget_field_file();
    if (!tie) return;
    // What the file held then is checked against it now: a write since
    // (SAVEP, F8's Y, another program) shows in its stamp.
    field_file = *static_cast<const FieldFile*>(tie.get());
    field_file.tie = std::static_pointer_cast<const FieldFile>(tie);
    // Writes since the tie was made may be DM's own (SAVEP): the file as it
    // is now is taken as known.
    field_file_is_known_now();
    std::memcpy(field_file.saved_title, shm->header_title, sizeof field_file.saved_title);
    setenv("DALMO_TEXT_FILE", field_file.dos_path.c_str(), 1);
    show_name_in_header(field_file.name);
}

bool ask_to_write_field_file(bool interrupt) {
    if (!field_file_changed()) return true;
    // field_file_changed has just taken the file's stamp as it is now.
    const std::string question = field_file.stamp == field_file.known
                                     ? "Write " + field_file.name + " (Y/N/Esc)?"
                                     : field_file.name + " has changed on disk: write over it (Y/N/Esc)?";
    for (;;) {
        const Key key = ask(question, interrupt ? Answerer::User : Answerer::Anyone);
        if (key.is(CODE_EXEC)) {
            redraw();
            return false;
        }
        if (key.is_char('N') || key.is_char('n')) break;
        if (key.is_char('Y') || key.is_char('y')) {
            const std::string why = write_field_file();
            if (why.empty()) break;
            place_cursor(shm->er3 + 1, 1);
            report_and_wait("\nCannot write " + field_file.name + "! (" + why + ")", Kind::Error);
            redraw();
            return false;
        }
        bell();
    }
    // The exit question goes on a message line of its own.
    redraw();
    return true;
}

}  // namespace dm
