/*
 * Turns the text of a help file into topics, finds a topic by name and breaks its lines into
 * screen rows. parse_help stores names in upper case and text in code page 437 with tabs expanded;
 * find_topic and topic_name bring a request to the same upper case. Stored lines keep the braces
 * of their references until layout strips them and flags the characters, so references needs
 * stored lines, not rows.
 */
#include "modules/q/help_text.h"

#include <algorithm>
#include <cctype>

#include "modules/sdk/data_path.h"
#include "platform/codepage.h"

namespace help {

namespace {

constexpr std::size_t kMaxReference = 24;

std::string upper(std::string_view s) {
    std::string out(s);
    // Code page 437 has characters above 127, and toupper must not be given a negative char, hence
    // the cast.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> split_blanks(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) words.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

std::string expand_tabs(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Tab stops lie every 8 columns: after "ab" a tab adds 6 blanks, at column 0 or 8 it adds
        // 8.
        if (c == '\t') out.append(8 - out.size() % 8, ' ');
        else out += c;
    }
    return out;
}

// The length of a reference "{NAME}" that begins at s[i], or 0.
std::size_t reference_at(std::string_view s, std::size_t i) {
    if (s[i] != '{') return 0;
    const std::size_t close = s.find('}', i + 1);
    // An unclosed brace, "{}" or a name longer than kMaxReference is no reference; it stays in the
    // text as written, braces included.
    if (close == std::string_view::npos || close == i + 1 || close - i - 1 > kMaxReference) return 0;
    for (std::size_t k = i + 1; k < close; ++k)
        if (s[k] == ' ' || s[k] == '{') return 0;
    return close - i + 1;
}

// Text and flags grow in step, one flag per character, because slice and the drawing code index
// both with the same position.
Row strip_references(std::string_view line) {
    Row row;
    for (std::size_t i = 0; i < line.size();) {
        if (const std::size_t n = reference_at(line, i)) {
            row.text.append(line.substr(i + 1, n - 2));
            row.reference.insert(row.reference.end(), n - 2, true);
            i += n;
        } else {
            row.text += line[i++];
            row.reference.push_back(false);
        }
    }
    return row;
}

Row slice(const Row& r, std::size_t from, std::size_t n) {
    Row out;
    out.text = r.text.substr(from, n);
    // substr returns fewer than n characters at the end of the text, so the flags are counted by
    // what it gave.
    out.reference.assign(r.reference.begin() + static_cast<long>(from),
                         r.reference.begin() + static_cast<long>(from + out.text.size()));
    return out;
}

// Needs a width of at least 1. With width 8, "  abc def ghi" becomes "  abc", "  def" and "  ghi":
// the blank at each break is dropped and the indentation of 2 is put before the later rows.
void wrap(const Row& line, std::size_t width, std::vector<Row>& rows) {
    if (line.text.size() <= width) {
        rows.push_back(line);
        return;
    }
    std::size_t indent = line.text.find_first_not_of(' ');
    // An indentation over half the width is not repeated, which keeps room at 1 or more so that
    // each pass moves on.
    if (indent == std::string::npos || indent > width / 2) indent = 0;
    std::size_t pos = 0;
    bool first = true;
    while (pos < line.text.size()) {
        const std::size_t lead = first ? 0 : indent;
        const std::size_t room = width - lead;
        std::size_t n = line.text.size() - pos;
        if (n > room) {
            // Break at the last blank that leaves text on the row.
            const std::size_t blank = line.text.rfind(' ', pos + room);
            // The search starts one past the row's last cell, so a word that just fills the row
            // stays whole. On the first row a blank inside the indentation does not count, as the
            // row would be empty; with no usable blank the word is cut at room.
            n = blank != std::string::npos && blank > pos + (first ? indent : 0) ? blank - pos : room;
        }
        Row row = slice(line, pos, n);
        row.text.insert(0, lead, ' ');
        row.reference.insert(row.reference.begin(), lead, false);
        rows.push_back(std::move(row));
        pos += n;
        while (pos < line.text.size() && line.text[pos] == ' ') ++pos;
        first = false;
    }
}

}  // namespace

HelpFile parse_help(std::string_view utf8) {
    HelpFile file;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 7) == "@TOPIC " || line == "@TOPIC") {
            std::vector<std::string> names = split_blanks(line.substr(6));
            // A heading without a name begins no topic; the lines after it go to the topic before,
            // if there is one.
            if (names.empty()) continue;
            Topic t;
            for (auto& n : names) t.names.push_back(upper(platform::utf8_to_cp437(n)));
            file.topics.push_back(std::move(t));
        } else if (!file.topics.empty()) {
            // Converted first, so that expand_tabs counts one byte per screen column.
            file.topics.back().lines.push_back(expand_tabs(platform::utf8_to_cp437(line)));
        }
    }
    // Blank lines at the end of a topic only add empty rows.
    for (Topic& t : file.topics)
        while (!t.lines.empty() && t.lines.back().find_first_not_of(' ') == std::string::npos)
            t.lines.pop_back();
    return file;
}

// The first topic with the name wins. The pointer goes into file and holds only while file and its
// topics stay unchanged.
const Topic* find_topic(const HelpFile& file, std::string_view name) {
    const std::string key = upper(name);
    if (key.empty()) return nullptr;
    for (const Topic& t : file.topics)
        for (const std::string& n : t.names)
            if (n == key) return &t;
    return nullptr;
}

std::string topic_name(std::string_view request) {
    const std::vector<std::string> words = split_blanks(request);
    if (words.empty()) return {};
    std::string name;
    for (char c : words[0])
        if (c != '?') name += c;
    return upper(name);
}

std::string help_file_path(std::string_view qpath) { return data_path::help_file(qpath); }

std::vector<Row> layout(const std::vector<std::string>& lines, std::size_t width) {
    std::vector<Row> rows;
    // Without any width wrap could not get past a word and would loop for ever.
    if (width == 0) return rows;
    for (const std::string& line : lines) wrap(strip_references(line), width, rows);
    return rows;
}

std::vector<std::string> index_lines(const HelpFile& file, std::size_t width) {
    std::vector<std::string> names;
    std::size_t longest = 1;
    for (const Topic& t : file.topics) {
        names.push_back(t.names[0]);
        longest = std::max(longest, t.names[0].size());
    }
    std::sort(names.begin(), names.end());
    const std::size_t cell = longest + 2;
    // The last column needs no gap, hence width + 2: with a longest name of 6 and width 30, cell
    // is 8 and 4 columns fit; 7 names then take 2 rows.
    const std::size_t columns = std::max<std::size_t>(1, (width + 2) / cell);
    const std::size_t rows = (names.size() + columns - 1) / columns;
    std::vector<std::string> out(rows);
    // Down the columns, as an index is read.
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string& line = out[i % rows];
        // Pads to the start of the name's column. cell exceeds every name by at least 2, so this
        // never cuts one off.
        line.resize((i / rows) * cell, ' ');
        line += names[i];
    }
    return out;
}

std::vector<std::string> references(std::string_view line) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (const std::size_t n = reference_at(line, i)) {
            names.emplace_back(line.substr(i + 1, n - 2));
            // The loop's own step adds the last 1, to land just after the closing brace.
            i += n - 1;
        }
    }
    return names;
}

}  // namespace help
