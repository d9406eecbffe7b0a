#include "modules/sdk/csv_file.h"

#include <algorithm>

#include "modules/sdk/field_text.h"
#include "modules/sdk/number_text.h"
#include "modules/sdk/text_file.h"
#include "platform/codepage.h"

namespace csv_file {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// "12-15": digits, a dash, digits.
bool is_range(std::string_view s, unsigned& from, unsigned& to) {
    const std::size_t dash = s.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view a = s.substr(0, dash), b = s.substr(dash + 1);
    auto number = [](std::string_view d, unsigned& v) {
        if (d.empty() || d.size() > 5) return false;
        v = 0;
        for (char c : d) {
            if (!digit(c)) return false;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        return true;
    };
    return number(a, from) && number(b, to);
}

bool is_range(std::string_view s) {
    unsigned a, b;
    return is_range(s, a, b);
}

// A column name as a header line holds it: bare when it is one word that
// cannot be taken for a range or a quote, else in quotes with doubled quotes.
std::string name_text(const std::string& name) {
    const bool bare = !name.empty() && name.find_first_of(" ,\"") == std::string::npos && !is_range(name);
    if (bare) return name;
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

bool is_number(std::string_view cp437) { return number_text::read(cp437).has_value(); }

Read read(std::string_view b, char delimiter, std::size_t keep_records, std::size_t keep_fields) {
    Read r;
    r.utf8 = text_file::valid_utf8(b);
    std::size_t i = 0;
    if (r.utf8 && b.substr(0, 3) == "\xEF\xBB\xBF") {
        i = 3;
        r.byte_order_mark = true;
    }
    const auto delim = static_cast<char32_t>(static_cast<unsigned char>(delimiter));
    enum class State { StartField, InField, Quoted, QuoteInQuoted };
    State st = State::StartField;
    Record rec;
    std::string field;
    bool open = false;       // something of a record has been read
    std::size_t line = 1;    // the file's line, for the unclosed quote
    std::size_t quote_line = 0;
    std::size_t stripped = 0;  // fields of this record that lost trailing blanks
    bool text = false;         // a field of this record holds text

    auto end_field = [&] {
        const std::size_t e = field.find_last_not_of(' ');
        const std::size_t keep = e == std::string::npos ? 0 : e + 1;
        if (keep < field.size()) {
            ++stripped;
            field.resize(keep);
        }
        if (keep) text = true;
        if (rec.kept() < keep_fields) {
            rec.text += field;
            rec.ends.push_back(static_cast<std::uint32_t>(rec.text.size()));
        }
        ++rec.fields;
        field.clear();
    };
    auto end_record = [&] {
        end_field();
        if (!text) {
            ++r.empty;
        } else {
            ++r.record_count;
            r.most_fields = std::max(r.most_fields, rec.fields);
            r.trailing_blanks += stripped;
            if (r.records.size() < keep_records) r.records.push_back(std::move(rec));
        }
        rec = Record{};
        stripped = 0;
        text = false;
        open = false;
        st = State::StartField;
    };
    auto next_is_lf = [&] { return i < b.size() && b[i] == '\n'; };
    // A character of a field, as the field holds it.
    auto add = [&](char32_t u) {
        if (u == '\n' || u == '\r') {
            if (u == '\n' || !next_is_lf()) ++r.line_breaks;
            field += static_cast<char>(u);
        } else if (u == '\t') {
            ++r.tabs;
            field += '\t';
        } else if (u == 0) {
            ++r.control;
            field += ' ';
        } else if (u < 32 || u == 127) {
            ++r.control;
            field += static_cast<char>(u);
        } else if (!r.utf8) {
            field += static_cast<char>(u);
        } else if (const int c = text_file::cp437_of(u); c < 0) {
            ++r.replaced;
            field += text_file::kReplacement;
        } else {
            if (c == '\n' || c == '\r' || c == '\t') ++r.pictures;
            field += static_cast<char>(c);
        }
    };
    // A character outside quotes.
    auto unquoted = [&](char32_t u) {
        if (u == delim) {
            end_field();
            st = State::StartField;
            open = true;
        } else if (u == '\n') {
            ++line;
            end_record();
        } else if (u == '\r') {
            if (next_is_lf()) ++i;
            ++r.cr_line_ends;
            ++line;
            end_record();
        } else {
            add(u);
            st = State::InField;
            open = true;
        }
    };

    while (i < b.size()) {
        char32_t u;
        if (r.utf8) {
            i += text_file::utf8_at(b, i, u);
        } else {
            u = static_cast<unsigned char>(b[i++]);
        }
        switch (st) {
            case State::StartField:
                if (u == '"') {
                    st = State::Quoted;
                    quote_line = line;
                    open = true;
                } else {
                    unquoted(u);
                }
                break;
            case State::InField:
                unquoted(u);
                break;
            case State::Quoted:
                if (u == '"') {
                    st = State::QuoteInQuoted;
                } else {
                    if (u == '\n') ++line;
                    add(u);
                }
                break;
            case State::QuoteInQuoted:
                if (u == '"') {
                    add('"');
                    st = State::Quoted;
                } else {
                    st = State::InField;
                    unquoted(u);
                }
                break;
        }
    }
    if (st == State::Quoted) {
        r.unclosed_at = quote_line;
        return r;
    }
    if (open) end_record();
    return r;
}

Layout lay_out(const std::vector<Record>& records, std::size_t first_data, unsigned last_col) {
    Layout l;
    std::size_t n = 0;
    for (const Record& rec : records) n = std::max(n, rec.fields);
    for (const Record& rec : records)
        if (rec.fields < n) ++l.padded;
    if (n == 0) return l;
    // Each column at least one wide and one blank between: more columns
    // than that could not fit, and their fields were not all kept.
    for (const Record& rec : records)
        if (rec.kept() < rec.fields) {
            for (std::size_t j = first_data; j < records.size(); ++j)
                if (records[j].kept() < records[j].fields) ++l.past;
            l.needed = static_cast<unsigned>(std::min<std::size_t>(2 * n - 1, 65535));
            return l;
        }

    std::vector<std::size_t> width(n, 1);
    for (std::size_t j = first_data; j < records.size(); ++j)
        for (std::size_t k = 0; k < records[j].kept(); ++k) width[k] = std::max(width[k], records[j].field(k).size());
    // Two words one blank apart are one number when they read as one
    // ("12 345"): the last word of a field that fills its column and the
    // first word of the next field then get a second blank between them.
    std::vector<std::size_t> gap(n, 1);
    for (std::size_t j = first_data; j < records.size(); ++j) {
        const Record& rec = records[j];
        for (std::size_t k = 0; k + 1 < rec.kept(); ++k) {
            const std::string_view a = rec.field(k), c = rec.field(k + 1);
            if (gap[k] == 2 || a.size() != width[k] || c.empty() || c.front() == ' ') continue;
            const std::string_view last = a.substr(a.rfind(' ') + 1), first = c.substr(0, c.find(' '));
            if (number_text::read(std::string(last) + " " + std::string(first))) gap[k] = 2;
        }
    }
    std::vector<std::size_t> start(n, 1);
    for (std::size_t k = 1; k < n; ++k) start[k] = start[k - 1] + width[k - 1] + gap[k - 1];
    const std::size_t needed = start[n - 1] + width[n - 1] - 1;
    l.needed = static_cast<unsigned>(std::min<std::size_t>(needed, 65535));
    for (std::size_t k = 0; k < n; ++k) {
        Column c;
        c.from = static_cast<unsigned>(std::min<std::size_t>(start[k], 65535));
        c.to = static_cast<unsigned>(std::min<std::size_t>(start[k] + width[k] - 1, 65535));
        if (first_data > 0 && k < records[0].kept()) c.name = std::string(records[0].field(k));
        l.columns.push_back(std::move(c));
    }
    if (needed > last_col) {
        for (std::size_t j = first_data; j < records.size(); ++j) {
            const Record& rec = records[j];
            for (std::size_t k = rec.kept(); k-- > 0;) {
                if (rec.field(k).empty()) continue;
                if (start[k] + rec.field(k).size() - 1 > last_col) ++l.past;
                break;
            }
        }
        return l;
    }
    for (std::size_t j = first_data; j < records.size(); ++j) {
        const Record& rec = records[j];
        std::string line(needed, ' ');
        for (std::size_t k = 0; k < rec.kept(); ++k) {
            const std::string_view f = rec.field(k);
            line.replace(start[k] - 1, f.size(), f);
        }
        l.lines.push_back(std::move(line));
    }
    return l;
}

std::vector<std::string> header_lines(const std::vector<Column>& columns, bool named, unsigned last_col,
                                      std::size_t& too_long) {
    too_long = 0;
    std::vector<std::string> lines;
    std::string cur = "/";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Column& c = columns[k];
        const std::string entry =
            (named ? name_text(c.name) + " " : "") + std::to_string(c.from) + "-" + std::to_string(c.to);
        if (entry.size() + 2 > last_col) {
            too_long = k + 1;
            return {};
        }
        const std::string sep = cur == "/" ? " " : ", ";
        if (cur.size() + sep.size() + entry.size() > last_col) {
            lines.push_back(cur);
            cur = "/ " + entry;
        } else {
            cur += sep + entry;
        }
    }
    if (cur.size() + 2 + kCommandRoom <= last_col) {
        cur += std::string(" ") + kMark;
    } else {
        lines.push_back(cur);
        cur = std::string("/ ") + kMark;
    }
    lines.push_back(cur);
    return lines;
}

Header parse_header(const std::vector<std::string>& lines, unsigned last_col) {
    Header h;
    if (lines.empty() || lines[0].empty() || lines[0][0] != '/') return h;
    auto fail = [&](std::size_t at, std::string why) {
        h.columns.clear();
        h.fault_at = at;
        h.fault = std::move(why);
        return h;
    };
    struct Token {
        std::string text;
        bool quoted = false;
        std::size_t line = 0;
    };
    std::vector<Token> tokens;
    std::size_t li = 0;
    bool marked = false;
    for (; li < lines.size() && !marked; ++li) {
        const std::string& t = lines[li];
        if (t.empty() || t[0] != '/') return fail(li, "a header line begins with / and ends with \xFE");
        std::size_t p = 1;
        while (p < t.size()) {
            const char c = t[p];
            if (c == ' ' || c == ',') {
                ++p;
            } else if (c == kMark) {
                marked = true;
                break;
            } else if (c == '"') {
                Token tok{"", true, li};
                std::size_t q = p + 1;
                for (;; ++q) {
                    if (q >= t.size()) return fail(li, "a quoted name is not closed");
                    if (t[q] != '"') {
                        tok.text += t[q];
                    } else if (q + 1 < t.size() && t[q + 1] == '"') {
                        tok.text += '"';
                        ++q;
                    } else {
                        break;
                    }
                }
                tokens.push_back(std::move(tok));
                p = q + 1;
            } else {
                const std::size_t e = std::min(t.find_first_of(std::string(" ,") + kMark, p), t.size());
                tokens.push_back({t.substr(p, e - p), false, li});
                p = e;
            }
        }
    }
    if (!marked) return fail(lines.size() - 1, "the header lines end without the mark \xFE");
    h.lines = li;
    bool some_named = false, some_bare = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        Column c;
        std::size_t at = tokens[k].line;
        if (tokens[k].quoted || !is_range(tokens[k].text)) {
            c.name = tokens[k].text;
            if (++k >= tokens.size() || tokens[k].quoted || !is_range(tokens[k].text))
                return fail(at, "no columns after the name " + c.name.substr(0, 20));
            some_named = true;
            at = tokens[k].line;
        } else {
            some_bare = true;
        }
        is_range(tokens[k].text, c.from, c.to);
        const unsigned after = h.columns.empty() ? 0 : h.columns.back().to;
        if (c.from == 0 || c.to < c.from || c.from <= after)
            return fail(at, "columns " + tokens[k].text + " out of order");
        if (c.to > last_col)
            return fail(at, "columns " + tokens[k].text + " past the line's end (" + std::to_string(last_col) + ")");
        h.columns.push_back(std::move(c));
    }
    if (h.columns.empty()) return fail(0, "no columns in the header");
    if (some_named && some_bare) return fail(0, "some columns have no name");
    h.named = some_named;
    return h;
}

std::vector<Column> columns_from_blanks(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const std::string& l : lines) n = std::max(n, l.size());
    std::vector<bool> used(n, false);
    for (const std::string& l : lines)
        for (std::size_t k = 0; k < l.size(); ++k)
            if (l[k] != ' ') used[k] = true;
    std::vector<Column> cols;
    for (std::size_t k = 0; k < n;) {
        if (!used[k]) {
            ++k;
            continue;
        }
        Column c;
        c.from = static_cast<unsigned>(k + 1);
        while (k < n && used[k]) ++k;
        c.to = static_cast<unsigned>(k);
        cols.push_back(c);
    }
    return cols;
}

bool split_line(std::string_view line, const std::vector<Column>& columns, bool trim,
                std::vector<std::string>& fields, unsigned& at) {
    fields.clear();
    std::size_t from = 0;  // the first offset not yet looked at
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::size_t b = std::min<std::size_t>(columns[k].from - 1, line.size());
        const std::string_view before = line.substr(from, b - from);
        if (!blank(before)) {
            at = static_cast<unsigned>(from + before.find_first_not_of(' ') + 1);
            return false;
        }
        const std::size_t e = k + 1 == columns.size() ? line.size() : std::min<std::size_t>(columns[k].to, line.size());
        std::string_view f = line.substr(b, e - b);
        const std::size_t last = f.find_last_not_of(' ');
        f = f.substr(0, last == std::string_view::npos ? 0 : last + 1);
        if (trim) f.remove_prefix(std::min(f.size(), f.find_first_not_of(' ')));
        fields.emplace_back(f);
        from = e;
    }
    return true;
}

void append_record(std::string& out, const std::vector<std::string>& fields, char delimiter) {
    std::string u8;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) out += delimiter;
        u8.clear();
        for (const char ch : fields[k]) {
            const auto c = static_cast<unsigned char>(ch);
            if ((c >= 32 && c < 127) || c == '\t' || c == '\n' || c == '\r') u8 += ch;
            else platform::append_utf8(u8, c == 0 ? U' ' : platform::cp437_to_unicode(c));
        }
        const bool quote = u8.find_first_of(std::string("\"\r\n") + delimiter) != std::string::npos ||
                           (u8.empty() && fields.size() == 1);
        if (!quote) {
            out += u8;
            continue;
        }
        out += '"';
        for (const char c : u8) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += '\n';
}

char delimiter_of(std::string_view path) {
    const std::size_t end = path.find_last_not_of('.');
    if (end == std::string_view::npos) return 0;
    path = path.substr(0, end + 1);
    const std::size_t at = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (at != std::string_view::npos && dot < at)) return 0;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == "CSV" ? ',' : ext == "TSV" ? '\t' : 0;
}

Table table(std::string_view bytes, char delimiter, int header, std::size_t keep_records, unsigned last_col) {
    Table t;
    t.read = read(bytes, delimiter, keep_records, last_col + 1u);
    Read& r = t.read;
    if (r.unclosed_at || r.records.empty()) return t;
    t.header = header == 1;
    if (header == -1) {
        t.header = true;
        const Record& first = r.records[0];
        for (std::size_t k = 0; k < first.kept(); ++k)
            if (is_number(first.field(k))) t.header = false;
    }
    if (t.header) {
        // The mark would begin a command inside the header line.
        for (char& c : r.records[0].text)
            if (c == kMark) {
                c = text_file::kReplacement;
                ++r.replaced;
            }
    }
    const std::size_t first_data = t.header ? 1 : 0;
    t.records = r.record_count - first_data;
    t.layout = lay_out(r.records, first_data, last_col);
    return t;
}

namespace {

std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string read_report(const Table& t) {
    const Read& r = t.read;
    if (r.records.empty())
        return "0 records read" + (r.empty ? ", " + count(r.empty, "empty record", "empty records") + " left out"
                                            : std::string());
    // The count, what was lost, what is held in a form of its own, then
    // what SAVEP will not write back.
    std::string report = count(t.records, "record", "records") + (t.header ? " and a header" : "") + " read";
    if (r.replaced) report += ", " + count(r.replaced, "character", "characters") + " as ?";
    if (r.control) report += ", " + count(r.control, "control byte", "control bytes");
    if (r.empty) report += ", " + std::to_string(r.empty) + " empty left out";
    if (t.layout.padded) report += ", " + std::to_string(t.layout.padded) + " short padded";
    if (r.trailing_blanks) report += ", " + std::to_string(r.trailing_blanks) + " trailing blanks cut";
    if (r.pictures) report += ", " + std::to_string(r.pictures) + " \x0A\x0D\x09 as LF CR tab";
    if (r.line_breaks) report += ", " + count(r.line_breaks, "line break", "line breaks") + " as \x0A";
    if (r.tabs) report += ", " + count(r.tabs, "tab", "tabs") + " as \x09";
    if (r.cr_line_ends) report += ", CR LF as LF";
    if (r.byte_order_mark) report += ", byte order mark dropped";
    if (!r.utf8) report += " (code page 437)";
    return report;
}

Written write_records(const std::vector<BlockLine>& lines, unsigned last_col, char delimiter, std::string& out) {
    Written w;
    if (lines.empty()) return w;
    std::size_t top = 0;
    while (top < lines.size() && blank(lines[top].text)) ++top;
    w.blanks = top;
    std::vector<std::string> texts;
    texts.reserve(lines.size() - top);
    for (std::size_t i = top; i < lines.size(); ++i) texts.push_back(lines[i].text);
    const Header h = parse_header(texts, last_col);
    if (!h.fault.empty()) {
        w.fault = "Line " + std::to_string(lines[top + h.fault_at].number) + ": the column header cannot be read, " +
                  h.fault + "!";
        return w;
    }
    const std::vector<std::string> data(texts.begin() + static_cast<long>(h.lines), texts.end());
    w.guessed = h.lines == 0;
    const std::vector<Column> columns = w.guessed ? columns_from_blanks(data) : h.columns;
    if (columns.empty()) {
        w.fault = "No records to write in lines " + std::to_string(lines.front().number) + "-" +
                  std::to_string(lines.back().number) + "!";
        return w;
    }
    std::vector<std::string> fields;
    if (h.named) {
        for (const Column& c : columns) fields.push_back(c.name);
        append_record(out, fields, delimiter);
        w.header = true;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (blank(data[i])) {
            ++w.blanks;
            continue;
        }
        unsigned at = 0;
        if (!split_line(data[i], columns, w.guessed, fields, at)) {
            w.fault = "Line " + std::to_string(lines[top + h.lines + i].number) + " has text in column " +
                      std::to_string(at) + ", outside the columns of the header!";
            return w;
        }
        append_record(out, fields, delimiter);
        ++w.records;
    }
    return w;
}

Written field_records(const std::uint8_t* field, std::size_t ed1, std::size_t lines, char delimiter,
                      std::string& out) {
    std::vector<BlockLine> block;
    for (std::size_t j = 1; j <= lines; ++j) {
        const std::uint8_t* line = field + (j - 1) * ed1;
        if (text_file::is_write_command(line, ed1)) continue;
        BlockLine b{j, std::string(reinterpret_cast<const char*>(line) + 1, ed1 > 0 ? ed1 - 1 : 0)};
        for (char& c : b.text)
            if (c == 0) c = ' ';
        block.push_back(std::move(b));
    }
    while (!block.empty() && blank(block.back().text)) block.pop_back();
    return write_records(block, ed1 > 0 ? static_cast<unsigned>(ed1 - 1) : 0, delimiter, out);
}

}  // namespace csv_file
