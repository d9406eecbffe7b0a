/*
 * Turns the fixed-width lines of a field into text file lines. line_body cuts a line to its text,
 * is_write_command picks out the lines to leave out, and field_text_lines uses both to collect the
 * bodies that field_text then encodes. The bodies are views into the field, so they hold only
 * while its memory is there and unchanged.
 */
#include "modules/sdk/field_text.h"

#include <string_view>

#include "modules/sdk/text_file.h"

namespace text_file {

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == 0; }

}  // namespace

std::string_view line_body(const std::uint8_t* line, std::size_t ed1) {
    const std::string_view body(reinterpret_cast<const char*>(line) + 1, ed1 > 0 ? ed1 - 1 : 0);
    // The length 2 is given because the set contains a NUL, at which a plain literal would end.
    const std::size_t end = body.find_last_not_of(std::string_view(" \0", 2));
    return body.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

void append_field_line(std::string& out, const std::uint8_t* line, std::size_t ed1) {
    append_line_utf8(out, line_body(line, ed1));
    out += '\n';
}

bool is_write_command(const std::uint8_t* line, std::size_t ed1) { return is_write_command(line_body(line, ed1)); }

// Accepts "-savep" and "SAVEP / note", but not "SAVEPX" or "SAVEP /note", where the slash does not
// stand alone.
bool is_write_command(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && separator(t[i])) ++i;
    if (i < t.size() && t[i] == '-') ++i;
    static constexpr std::string_view kWord = "SAVEP";
    // i is at most t.size() here, so the subtraction cannot wrap.
    if (t.size() - i < kWord.size()) return false;
    for (std::size_t k = 0; k < kWord.size(); ++k) {
        const char c = t[i + k];
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != kWord[k]) return false;
    }
    i += kWord.size();
    if (i == t.size()) return true;
    if (!separator(t[i])) return false;
    // Only a comment may follow: a lone "/" and anything after it.
    while (i < t.size() && separator(t[i])) ++i;
    return i == t.size() || (t[i] == '/' && (i + 1 == t.size() || separator(t[i + 1])));
}

// The first loop finds the last line to keep, the second collects up to it. Empty lines in between
// stay as empty bodies: "a", "", "SAVEP", "b", "SAVEP" gives "a", "", "b".
std::vector<std::string_view> field_text_lines(const std::uint8_t* field, std::size_t ed1, std::size_t lines) {
    std::size_t last = 0;
    for (std::size_t j = lines; j >= 1 && last == 0; --j) {
        const std::string_view body = line_body(field + (j - 1) * ed1, ed1);
        if (!body.empty() && !is_write_command(body)) last = j;
    }
    std::vector<std::string_view> out;
    out.reserve(last);
    for (std::size_t j = 1; j <= last; ++j) {
        const std::string_view body = line_body(field + (j - 1) * ed1, ed1);
        if (!is_write_command(body)) out.push_back(body);
    }
    return out;
}

std::string field_text(const std::uint8_t* field, std::size_t ed1, std::size_t lines) {
    const std::vector<std::string_view> bodies = field_text_lines(field, ed1, lines);
    std::string out;
    out.reserve(bodies.size() * ed1);
    for (const std::string_view body : bodies) {
        append_line_utf8(out, body);
        out += '\n';
    }
    return out;
}

}  // namespace text_file
