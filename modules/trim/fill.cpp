/*
 * Rewraps paragraphs and strips leading blanks, working on cells rather than plain characters.
 * fill() has collect() cut the source lines into words, then plans rows that hold only word
 * indexes, an indent and a length, and last copies the cells into fresh lines. Planning comes
 * first because justifying needs a row's final length and whether another row follows. Cell 0 of a
 * line is its control column, so text starts at index 1.
 */
#include "modules/trim/fill.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace trim {

using dalmo_sdk::Cell;
using dalmo_sdk::Line;

namespace {

struct Word {
    std::vector<Cell> cells;
    // The blank that followed the word, when another word followed it on
    // the same line; a plain blank otherwise.
    Cell gap;
};

struct Row {
    std::vector<std::size_t> words;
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

void collect(const Line& l, std::vector<Word>& words) {
    const std::size_t end = l.cells.size();
    std::size_t k = 1;
    while (k < end) {
        if (l.cells[k].ch == ' ') {
            ++k;
            continue;
        }
        Word w;
        while (k < end && l.cells[k].ch != ' ') w.cells.push_back(l.cells[k++]);
        std::size_t next = k;
        while (next < end && l.cells[next].ch == ' ') ++next;
        // Of a longer run of blanks only the first cell is kept; trailing blanks leave the default
        // gap.
        if (next < end) w.gap = l.cells[k];
        words.push_back(std::move(w));
    }
}

}  // namespace

std::vector<Line> fill(const dalmo_sdk::FieldLines& f, std::vector<Line> paragraph, unsigned width,
                       bool justify) {
    std::vector<Line> out;
    if (paragraph.empty()) return out;
    const unsigned last = f.last_col();
    std::vector<Word> words;
    for (Line& l : paragraph) {
        l.per_column();
        collect(l, words);
    }
    const Line& first_src = paragraph[0];
    const Line& other_src = paragraph.size() > 1 ? paragraph[1] : paragraph[0];

    std::vector<Row> rows;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Clipping to the last column keeps `last - len` below from wrapping around.
        const auto len = static_cast<unsigned>(std::min<std::size_t>(words[i].cells.size(), last));
        if (!rows.empty()) {
            Row& r = rows.back();
            if (r.length + 1 + len <= width) {
                r.words.push_back(i);
                r.length += 1 + len;
                continue;
            }
        }
        Row r;
        r.indent = indent_of(rows.empty() ? first_src : other_src);
        // With 80 columns, an indent of 10 and a word of 75, the indent shrinks to 5.
        if (r.indent + len > last) r.indent = last - len;
        r.words.push_back(i);
        r.length = r.indent + len;
        rows.push_back(std::move(r));
    }

    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        Line l = f.fresh();
        if (k < paragraph.size()) l.cells[0] = paragraph[k].cells[0];
        const Line& src = k == 0 ? first_src : other_src;
        for (unsigned c = 1; c <= r.indent && c < src.cells.size(); ++c) l.cells[c] = src.cells[c];
        const unsigned gaps = static_cast<unsigned>(r.words.size() - 1);
        unsigned extra = 0;
        // The length test keeps the unsigned subtraction from wrapping.
        if (justify && k + 1 < rows.size() && gaps > 0 && r.length < width) extra = width - r.length;
        std::size_t pos = 1 + r.indent;
        for (std::size_t w = 0; w < r.words.size(); ++w) {
            if (w > 0) {
                const auto g = static_cast<unsigned>(w - 1);
                // Five extra blanks over three gaps give 3, 3 and 2 blanks.
                const unsigned blanks = 1 + extra / gaps + (g < extra % gaps ? 1 : 0);
                for (unsigned b = 0; b < blanks && pos < l.cells.size(); ++b)
                    l.cells[pos++] = words[r.words[w - 1]].gap;
            }
            for (const Cell& c : words[r.words[w]].cells)
                if (pos < l.cells.size()) l.cells[pos++] = c;
        }
        out.push_back(std::move(l));
    }
    return out;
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
