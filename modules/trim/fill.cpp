#include "modules/trim/fill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace trim {

using dalmo_sdk::Cell;
using dalmo_sdk::Line;

namespace {

// A word of the paragraph: a span of the one buffer that holds the
// paragraph's text cells, line after line.
struct Word {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
    // The blank that followed the word, when another word followed it on
    // the same line; a plain blank otherwise.
    Cell gap;
};

// A filled line: words first .. first + count - 1.
struct Row {
    std::size_t first = 0;
    std::size_t count = 0;
    unsigned indent = 0;
    unsigned length = 0;  // columns used, the indent included
};

// An entirely blank line yields its full number of text columns; fill() cuts that back when it
// places a word.
unsigned indent_of(const Line& l) {
    unsigned n = 0;
    while (n + 1u < l.cells.size() && l.cells[n + 1].ch == ' ') ++n;
    return n;
}

// Text cell k of the line with a shadow character of its own: a line
// coloured whole gives every cell its colour.
Cell column(const Line& l, std::size_t k) {
    Cell c = l.cells[k];
    if (l.whole) {
        c.sh = l.whole;
        c.implicit = true;
    }
    return c;
}

// Appends the line's text cells and a blank to `cells` (at `at`, which
// moves on) and its words to `words`. The blank ends the last word, so a
// word is read without a test for the end of the line.
void collect(const Line& l, std::vector<Cell>& cells, std::size_t& at, std::vector<Word>& words) {
    if (l.cells.size() < 2) return;
    Cell* const text = cells.data() + at;
    const std::size_t end = l.cells.size() - 1;
    std::copy(l.cells.begin() + 1, l.cells.end(), text);
    if (l.whole) {
        for (std::size_t k = 0; k < end; ++k) text[k] = column(l, k + 1);
    }
    text[end] = Cell{};
    std::size_t k = 0;
    while (k < end) {
        if (text[k].ch == ' ') {
            ++k;
            continue;
        }
        const std::size_t start = k;
        while (text[k].ch != ' ') ++k;
        Word w;
        w.begin = static_cast<std::uint32_t>(at + start);
        w.size = static_cast<std::uint32_t>(k - start);
        std::size_t next = k;
        while (next < end && text[next].ch == ' ') ++next;
        if (next < end) w.gap = text[k];
        words.push_back(w);
        k = next;
    }
    at += end + 1;
}

// The indent cells of a line, cell 1 first.
std::vector<Cell> indent_cells(const Line& l) {
    std::vector<Cell> v;
    const unsigned n = indent_of(l);
    for (unsigned c = 1; c <= n && c < l.cells.size(); ++c) v.push_back(column(l, c));
    return v;
}

}  // namespace

std::vector<Line> fill(const dalmo_sdk::FieldLines& f, std::vector<Line> paragraph, unsigned width,
                       bool justify) {
    if (paragraph.empty()) return paragraph;
    const unsigned last = f.last_col();
    std::size_t total = 0;
    for (const Line& l : paragraph) total += l.cells.size();
    // The text cells of all lines one after the other, each line's with a
    // blank after it: the words are spans of it.
    std::vector<Cell> cells(total);
    std::vector<Word> words;
    words.reserve(total / 2 + paragraph.size());
    std::size_t at = 0;
    for (const Line& l : paragraph) collect(l, cells, at, words);
    const Line& first_src = paragraph[0];
    const Line& other_src = paragraph.size() > 1 ? paragraph[1] : paragraph[0];
    const unsigned first_indent = indent_of(first_src), other_indent = indent_of(other_src);
    // The lines are written over the paragraph's own: its indents are kept
    // apart first.
    const std::vector<Cell> first_cells = indent_cells(first_src), other_cells = indent_cells(other_src);

    std::vector<Row> rows;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto len = static_cast<unsigned>(std::min<std::size_t>(words[i].size, last));
        if (!rows.empty()) {
            Row& r = rows.back();
            if (r.length + 1 + len <= width) {
                ++r.count;
                r.length += 1 + len;
                continue;
            }
        }
        Row r;
        r.indent = rows.empty() ? first_indent : other_indent;
        if (r.indent + len > last) r.indent = last - len;
        r.first = i;
        r.count = 1;
        r.length = r.indent + len;
        rows.push_back(r);
    }

    const std::size_t old_count = paragraph.size();
    paragraph.resize(std::min(old_count, rows.size()));
    paragraph.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        if (k < old_count) {
            // Line k keeps its control column; every other cell is written
            // below.
            Line& l = paragraph[k];
            l.whole = 0;
            l.cells.resize(f.ed1());
        } else {
            paragraph.push_back(f.fresh());
        }
        std::vector<Cell>& out = paragraph[k].cells;
        const std::vector<Cell>& indent = k == 0 ? first_cells : other_cells;
        const std::size_t kept = std::min<std::size_t>(r.indent, indent.size());
        std::copy_n(indent.begin(), kept, out.begin() + 1);
        std::fill_n(out.begin() + 1 + static_cast<std::ptrdiff_t>(kept), r.indent - kept, Cell{});
        const auto gaps = static_cast<unsigned>(r.count - 1);
        unsigned extra = 0;
        if (justify && k + 1 < rows.size() && gaps > 0 && r.length < width) extra = width - r.length;
        const std::size_t size = out.size();
        std::size_t pos = 1 + r.indent;
        for (std::size_t w = 0; w < r.count; ++w) {
            const Word& word = words[r.first + w];
            if (w > 0) {
                const auto g = static_cast<unsigned>(w - 1);
                const unsigned blanks = 1 + extra / gaps + (g < extra % gaps ? 1 : 0);
                const Cell gap = words[r.first + w - 1].gap;
                for (unsigned b = 0; b < blanks && pos < size; ++b) out[pos++] = gap;
            }
            const std::size_t n = std::min<std::size_t>(word.size, size > pos ? size - pos : 0);
            std::copy_n(cells.begin() + word.begin, n, out.begin() + static_cast<std::ptrdiff_t>(pos));
            pos += n;
        }
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(std::min(pos, size)), out.end(), Cell{});
    }
    return paragraph;
}

Line trim_leading(Line l) {
    const std::size_t size = l.cells.size();
    std::size_t n = 0;
    while (1 + n < size && l.cells[1 + n].ch == ' ') ++n;
    // Nothing to move, or blanks alone. Otherwise the cells can shift in place, since each is read
    // n places ahead of the one written.
    if (n == 0 || 1 + n == size) return l;
    // A line coloured whole keeps `whole`; its cells' shadows are not read.
    for (std::size_t k = 1; k < size; ++k) l.cells[k] = k + n < size ? l.cells[k + n] : Cell{};
    return l;
}

}  // namespace trim
