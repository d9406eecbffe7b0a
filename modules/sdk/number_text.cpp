#include "modules/sdk/number_text.h"

#include <cctype>

namespace number_text {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> read(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    std::string out;
    if (t.front() == '+' || t.front() == '-') {
        if (t.front() == '-') out += '-';
        t.remove_prefix(1);
    }
    // The whole part: digits, in groups of three after a blank.
    std::string whole;
    int group = -1;  // digits since the last blank; -1 before any blank
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (digit(c)) {
            whole += c;
            if (group >= 0) ++group;
        } else if (c == ' ') {
            // A blank sets a group apart: the part before is one to three
            // digits (the first group) or exactly three.
            if (whole.empty() || i + 1 >= t.size() || !digit(t[i + 1])) return std::nullopt;
            if (group < 0 ? whole.size() > 3 : group != 3) return std::nullopt;
            group = 0;
        } else {
            break;
        }
    }
    if (group >= 0 && group != 3) return std::nullopt;
    std::string fraction;
    if (i < t.size()) {
        if (t[i] != '.' && t[i] != ',') return std::nullopt;
        for (++i; i < t.size(); ++i) {
            if (!digit(t[i])) return std::nullopt;
            fraction += t[i];
        }
        if (whole.empty() && fraction.empty()) return std::nullopt;
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // Leading zeros go, one stays before the mark; a zero has no sign.
    std::size_t z = 0;
    while (z + 1 < whole.size() && whole[z] == '0') ++z;
    whole.erase(0, z);
    if (whole.empty()) whole.push_back('0');
    if (whole == "0" && fraction.find_first_not_of('0') == std::string::npos) out.clear();
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

std::vector<Span> spans(std::string_view t) {
    // The runs of characters other than blanks.
    std::vector<Span> runs;
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == ' ') {
            ++i;
            continue;
        }
        Span r;
        r.begin = i;
        while (i < t.size() && t[i] != ' ') ++i;
        r.end = i;
        runs.push_back(r);
    }
    std::vector<Span> out;
    for (std::size_t k = 0; k < runs.size();) {
        Span s = runs[k++];
        s.value = read(t.substr(s.begin, s.end - s.begin));
        // A number goes on with the next run while both read as one.
        while (s.value && k < runs.size() && runs[k].begin == s.end + 1) {
            auto joined = read(t.substr(s.begin, runs[k].end - s.begin));
            if (!joined) break;
            s.value = std::move(joined);
            s.end = runs[k++].end;
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace number_text
