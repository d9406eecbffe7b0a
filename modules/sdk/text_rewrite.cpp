#include "modules/sdk/text_rewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unordered_map>

#include "modules/sdk/field_text.h"
#include "modules/sdk/text_file.h"
#include "platform/codepage.h"

namespace text_file {

namespace {

constexpr std::size_t kAllLines = std::numeric_limits<std::size_t>::max();
// A file larger than this was never the text of a field (a thousand of
// the largest): the lines are written as plain text over it.
constexpr std::size_t kMostBytes = 64u << 20;
// The changed part of a text is aligned line by line when it has at most
// this many pairs of lines (a bit each); a larger one (a text sorted, or
// replaced) is matched in order, each line with the next file line of its
// text.
constexpr std::size_t kMostPairs = std::size_t{1} << 24;

struct FileLine {
    std::string_view text;  // the bytes before its line end
    std::string_view end;   // "\n" or "\r\n"; the last line's may be "" or "\r"
};

bool ends_line(std::string_view end) { return !end.empty() && end.back() == '\n'; }

// The file's lines as the reader splits them: at every LF, one CR before
// it (or at the end of the file) belonging to the line end.
std::vector<FileLine> split(std::string_view b) {
    std::vector<FileLine> out;
    std::size_t i = 0;
    while (i < b.size()) {
        std::size_t nl = b.find('\n', i);
        const std::size_t stop = nl == std::string_view::npos ? b.size() : nl + 1;
        std::size_t text_end = nl == std::string_view::npos ? b.size() : nl;
        if (text_end > i && b[text_end - 1] == '\r') --text_end;
        out.push_back({b.substr(i, text_end - i), b.substr(text_end, stop - text_end)});
        i = stop;
    }
    return out;
}

std::string_view without_end_blanks(std::string_view s) {
    const std::size_t end = s.find_last_not_of(' ');
    return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// What a field line reads as: a NUL in it is a blank, as it is written.
std::string key_of_body(std::string_view body) {
    std::string k(body);
    std::replace(k.begin(), k.end(), '\0', ' ');
    return k;
}

// For each line of a, the line of b it is matched to, or -1: a longest
// common subsequence of the two, or an in-order match when that is too
// large to work out. Only equal lines are ever matched.
std::vector<long> align_in_order(const std::vector<int>& a, const std::vector<int>& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<long> match(n, -1);
    std::size_t lo = 0;
    while (lo < n && lo < m && a[lo] == b[lo]) {
        match[lo] = static_cast<long>(lo);
        ++lo;
    }
    std::size_t an = n, bn = m;
    while (an > lo && bn > lo && a[an - 1] == b[bn - 1]) {
        --an, --bn;
        match[an] = static_cast<long>(bn);
    }
    const std::size_t rows = an - lo, cols = bn - lo;
    if (rows == 0 || cols == 0) return match;
    if (rows <= kMostPairs / cols) {
        // Lengths of the common subsequences of the suffixes, a row at a
        // time from the bottom; a bit a pair says whether skipping the
        // line of a loses nothing.
        std::vector<std::uint32_t> below(cols + 1, 0), row(cols + 1, 0);
        std::vector<bool> down(rows * cols);
        for (std::size_t i = rows; i-- > 0;) {
            row[cols] = 0;
            for (std::size_t j = cols; j-- > 0;) {
                if (a[lo + i] == b[lo + j]) {
                    row[j] = below[j + 1] + 1;
                } else {
                    const bool d = below[j] >= row[j + 1];
                    down[i * cols + j] = d;
                    row[j] = d ? below[j] : row[j + 1];
                }
            }
            std::swap(row, below);
        }
        for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
            if (a[lo + i] == b[lo + j]) {
                match[lo + i] = static_cast<long>(lo + j);
                ++i, ++j;
            } else if (down[i * cols + j]) {
                ++i;
            } else {
                ++j;
            }
        }
        return match;
    }
    std::unordered_map<int, std::vector<std::size_t>> at;
    for (std::size_t j = lo; j < bn; ++j) at[b[j]].push_back(j);
    std::size_t next = lo;
    for (std::size_t i = lo; i < an; ++i) {
        const auto it = at.find(a[i]);
        if (it == at.end()) continue;
        const auto p = std::lower_bound(it->second.begin(), it->second.end(), next);
        if (p == it->second.end()) continue;
        match[i] = static_cast<long>(*p);
        next = *p + 1;
    }
    return match;
}

// The alignment, then the lines of a left over (moved lines) matched with
// the equal lines of b left over, in order.
std::vector<long> align(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<long> match = align_in_order(a, b);
    std::vector<bool> used(b.size());
    for (const long j : match)
        if (j >= 0) used[static_cast<std::size_t>(j)] = true;
    std::unordered_map<int, std::vector<std::size_t>> left;  // in reverse order: the first at the back
    for (std::size_t j = b.size(); j-- > 0;)
        if (!used[j]) left[b[j]].push_back(j);
    if (left.empty()) return match;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (match[i] >= 0) continue;
        const auto it = left.find(a[i]);
        if (it == left.end() || it->second.empty()) continue;
        match[i] = static_cast<long>(it->second.back());
        it->second.pop_back();
    }
    return match;
}

void append_plain(std::string& out, const std::vector<std::string_view>& lines) {
    for (const std::string_view body : lines) {
        append_line_utf8(out, body);
        out += '\n';
    }
}

// A byte of the field that a line of a code page 437 file cannot hold:
// the reader would take it for a tab or a line end.
bool breaks_cp437_line(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string rewrite(const std::vector<std::string_view>& lines, std::string_view original) {
    std::string out;
    if (lines.empty()) return out;
    const Decoded d = decode(original, kAllLines);
    const std::string_view body = original.substr(d.byte_order_mark ? 3 : 0);
    const std::vector<FileLine> file = split(body);
    if (file.size() != d.lines.size()) {  // never: the reader splits the same way
        append_plain(out, lines);
        return out;
    }

    std::unordered_map<std::string, int> ids;
    auto id_of = [&](std::string key) { return ids.emplace(std::move(key), static_cast<int>(ids.size())).first->second; };
    std::vector<int> a, b;
    a.reserve(lines.size());
    b.reserve(file.size());
    for (const std::string& l : d.lines) b.push_back(id_of(std::string(without_end_blanks(l))));
    for (const std::string_view l : lines) a.push_back(id_of(key_of_body(l)));
    const std::vector<long> match = align(a, b);

    std::size_t crlf = 0, lf = 0;
    for (const FileLine& f : file) {
        if (f.end == "\r\n") ++crlf;
        else if (f.end == "\n") ++lf;
    }
    const std::string_view eol = crlf > lf ? "\r\n" : "\n";
    const bool open_end = !file.empty() && !ends_line(file.back().end);

    bool utf8 = d.utf8;
    for (std::size_t i = 0; i < lines.size() && !utf8; ++i)
        if (match[i] < 0 && std::any_of(lines[i].begin(), lines[i].end(), breaks_cp437_line)) utf8 = true;
    const bool transcode = utf8 && !d.utf8;  // kept code page 437 lines carried over as UTF-8

    out.reserve(original.size() + lines.size() * 8);
    if (d.byte_order_mark) out += "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool kept = match[i] >= 0;
        const FileLine* f = kept ? &file[static_cast<std::size_t>(match[i])] : nullptr;
        if (!kept) {
            if (utf8) {
                append_line_utf8(out, lines[i]);
            } else {
                for (const char c : lines[i]) out += c == '\0' ? ' ' : c;
            }
        } else if (transcode) {
            for (const char c : f->text) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x80) out += c;
                else platform::append_utf8(out, platform::cp437_to_unicode(u));
            }
        } else {
            out += f->text;
        }
        std::string_view end = kept && ends_line(f->end) ? f->end : eol;
        // The file's end stays as it was: no line end, or a lone CR.
        if (i + 1 == lines.size() && open_end) end = file.back().end;
        out += end;
    }
    return out;
}

std::string rewrite_file(const std::vector<std::string_view>& lines, const std::string& host_path,
                         std::string& why) {
    std::string plain;
    struct stat st{};
    if (::stat(host_path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            why = std::strerror(errno);
            return {};
        }
        append_plain(plain, lines);
        return plain;
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMostBytes) {
        append_plain(plain, lines);
        return plain;
    }
    std::FILE* f = std::fopen(host_path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return {};
    }
    std::string data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= kMostBytes) data.append(buf, n);
    const bool bad = std::ferror(f) != 0;
    const int e = errno;
    std::fclose(f);
    if (bad) {
        why = std::strerror(e);
        return {};
    }
    if (data.size() > kMostBytes) {  // it grew meanwhile
        append_plain(plain, lines);
        return plain;
    }
    return rewrite(lines, data);
}

std::string as_field_text(std::string_view bytes) {
    const Decoded d = decode(bytes, kAllLines);
    std::vector<std::string_view> bodies;
    bodies.reserve(d.lines.size());
    std::size_t last = 0;
    for (const std::string& l : d.lines) {
        const std::string_view t = without_end_blanks(l);
        if (is_write_command(t)) continue;
        bodies.push_back(t);
        if (!t.empty()) last = bodies.size();
    }
    bodies.resize(last);
    std::string out;
    append_plain(out, bodies);
    return out;
}

}  // namespace text_file
