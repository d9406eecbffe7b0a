/*
 * Turns the words of a command into line numbers and ranges of a module's field. line_ref does the
 * lookup and answers 0 when nothing fits; resolve_line_ref adds the message for the user, and
 * range_from_words builds a range from one or two such lookups or falls back to block_below. The
 * field's dimensions are checked with field_sane before any line is read.
 */
#include "modules/sdk/line_refs.h"

#include <algorithm>

#include "modules/sdk/activated_line.h"

namespace dalmo_sdk {

namespace {

std::uint16_t last_text_line(const Module& m) {
    for (std::uint16_t j = m.ed2(); j >= 1; --j) {
        const std::uint8_t* p = m.line(j);
        for (std::uint16_t k = 1; k < m.ed1(); ++k)
            if (p[k] != ' ') return j;
    }
    return 0;
}

bool blank(const Module& m, std::uint16_t j) {
    const std::uint8_t* p = m.line(j);
    for (std::uint16_t k = 1; k < m.ed1(); ++k)
        if (p[k] != ' ') return false;
    return true;
}

// "", "+n" or "-n"; false for anything else.
bool parse_offset(const std::string& s, long& offset) {
    offset = 0;
    if (s.empty()) return true;
    if (s[0] != '+' && s[0] != '-') return false;
    if (!module_line::parse_count(s.substr(1), offset)) return false;
    if (s[0] == '-') offset = -offset;
    return true;
}

// n is also held against 1, because a caller may pass a lower bound below that, and 0 must keep
// meaning "no line".
bool in_range(const Module& m, long n, long lower_bound) {
    return n >= lower_bound && n >= 1 && n <= m.ed2();
}

}  // namespace

bool field_sane(const Module& m) {
    const long ed1 = m.ed1(), ed2 = m.ed2(), ed3 = m.ed3();
    return m.field() && m.shadow_index() && ed1 >= 2 && ed1 <= 253 && ed2 >= 1 &&
           (ed2 + ed3) * ed1 <= 65535;
}

std::uint16_t line_ref(const Module& m, const std::string& text, long lower_bound) {
    if (text.empty() || !field_sane(m)) return 0;
    long n = 0;
    // A word that begins with 0 is not taken as a number but goes on to the label search, with '0'
    // as the label.
    if (text[0] != '0' && module_line::parse_count(text, n))
        return in_range(m, n, lower_bound) ? static_cast<std::uint16_t>(n) : 0;
    const std::string key = module_line::upper(text.substr(0, 3));
    long offset = 0;
    if (key == "END" || key == "CUR") {
        if (!parse_offset(text.substr(3), offset)) return 0;
        const long base = key == "END" ? last_text_line(m) : module_line::activated_line_number(m);
        n = base + offset;
        return in_range(m, n, lower_bound) ? static_cast<std::uint16_t>(n) : 0;
    }
    // A label: the first line, searched so that the result is not below the
    // lower bound, whose control character is the label's.
    std::string rest = text.substr(1);
    // Digits right after the label count as a positive offset, so "A3" is read as "A+3".
    if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.insert(0, "+");
    if (!parse_offset(rest, offset)) return 0;
    const unsigned char label = static_cast<unsigned char>(text[0]);
    for (long j = std::max(1L, lower_bound - offset); j <= m.ed2(); ++j) {
        if (m.line(static_cast<std::uint16_t>(j))[0] != label) continue;
        n = j + offset;
        return in_range(m, n, lower_bound) ? static_cast<std::uint16_t>(n) : 0;
    }
    return 0;
}

LineRange block_below(const Module& m) {
    LineRange r;
    if (!field_sane(m)) return r;
    const std::uint16_t a = module_line::activated_line_number(m);
    if (a == 0 || a >= m.ed2() || blank(m, static_cast<std::uint16_t>(a + 1))) return r;
    r.from = static_cast<std::uint16_t>(a + 1);
    r.to = r.from;
    while (r.to < m.ed2() && !blank(m, static_cast<std::uint16_t>(r.to + 1))) ++r.to;
    return r;
}

bool resolve_line_ref(Module& m, const std::string& text, long lower_bound, std::uint16_t& line) {
    line = line_ref(m, text, lower_bound);
    if (line) return true;
    module_line::refuse(m, "Line '" + text.substr(0, 32) + "' not found!");
    return false;
}

// True does not mean there are lines to work on, since block_below may find none, so callers still
// have to ask range.empty().
bool range_from_words(Module& m, const std::vector<std::string>& words, std::size_t at, LineRange& range) {
    range = LineRange{};
    if (words.size() <= at) {
        range = block_below(m);
        return true;
    }
    if (!resolve_line_ref(m, words[at], 1, range.from)) return false;
    range.to = range.from;
    // The first line is the lower bound for the second, so the range cannot run backwards, and a
    // label is searched from there on. A failed lookup sets its end to 0, which leaves the range
    // empty.
    if (words.size() > at + 1 && !resolve_line_ref(m, words[at + 1], range.from, range.to)) return false;
    return true;
}

}  // namespace dalmo_sdk
