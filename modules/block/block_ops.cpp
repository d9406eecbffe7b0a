#include "modules/block/block_ops.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace block {

namespace {

using Cells = std::vector<Cell>;

Result result_of(Outcome o) {
    switch (o) {
        case Outcome::Done: return Result::Done;
        case Outcome::PastColumn: return Result::PastColumn;
        case Outcome::PastLine: return Result::PastLine;
        case Outcome::NoShadowLines: return Result::NoShadowLines;
    }
    return Result::Done;
}

Cells slice(const Cells& c, std::size_t from, std::size_t to) {
    from = std::min(from, c.size());
    to = std::min(to, c.size());
    return Cells(c.begin() + static_cast<long>(from), c.begin() + static_cast<long>(to));
}

void append(Cells& dst, const Cells& src) { dst.insert(dst.end(), src.begin(), src.end()); }

// A word block covers text columns only; both marks on one line count from
// the earlier column.
struct Span {
    std::uint16_t l1, c1, l2, c2;
};

Span word_span(const block_record::Record& r) {
    Span s{r.line1, std::max<std::uint16_t>(r.col1, 1), r.line2, std::max<std::uint16_t>(r.col2, 1)};
    if (s.l1 == s.l2 && s.c2 < s.c1) std::swap(s.c1, s.c2);
    return s;
}

// The running text of a word block, cut out of the lines that hold it.
struct Cut {
    Cells first;              // from the first mark to the end of its line
    std::vector<Line> middle; // whole lines between the marks
    Cell last_control;        // the last line's control character
    Cells last;               // from the start of the last line to the mark
    std::uint16_t lines = 0;  // lines removed: the last mark's line minus the first's
};

// Cuts the block out of `m`, which holds the field lines from `lo` on: the
// first line keeps what stands before the block and receives what followed
// it on the last line, and the lines after the first one close up.
Cut cut_words(std::vector<Line>& m, std::uint16_t lo, const Span& s) {
    Cut cut;
    Line& a = m[s.l1 - lo];
    a.per_column();
    cut.lines = static_cast<std::uint16_t>(s.l2 - s.l1);
    if (cut.lines == 0) {
        cut.first = slice(a.cells, s.c1, s.c2 + 1u);
        a.cells.erase(a.cells.begin() + s.c1, a.cells.begin() + std::min<std::size_t>(s.c2 + 1u, a.cells.size()));
        return cut;
    }
    Line& b = m[s.l2 - lo];
    b.per_column();
    cut.first = slice(a.cells, s.c1, a.cells.size());
    cut.middle.assign(m.begin() + (s.l1 - lo) + 1, m.begin() + (s.l2 - lo));
    cut.last_control = b.cells[0];
    cut.last = slice(b.cells, 1, s.c2 + 1u);
    Cells tail = slice(b.cells, s.c2 + 1u, b.cells.size());
    a.cells.resize(s.c1);
    append(a.cells, tail);
    m.erase(m.begin() + (s.l1 - lo) + 1, m.begin() + (s.l2 - lo) + 1);
    return cut;
}

// Puts the running text in at index `row` of `m`, column `col`.
void paste_words(std::vector<Line>& m, std::size_t row, std::uint16_t col, Cut cut) {
    Line& t = m[row];
    t.per_column();
    if (t.cells.size() < col) t.cells.resize(col);
    if (cut.lines == 0) {
        t.cells.insert(t.cells.begin() + col, cut.first.begin(), cut.first.end());
        return;
    }
    Cells rest = slice(t.cells, col, t.cells.size());
    t.cells.resize(col);
    append(t.cells, cut.first);
    Line last;
    last.cells.push_back(cut.last_control);
    append(last.cells, cut.last);
    append(last.cells, rest);
    std::vector<Line> added = std::move(cut.middle);
    added.push_back(std::move(last));
    m.insert(m.begin() + static_cast<long>(row) + 1, std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
}

std::vector<Line> read_lines(const FieldLines& f, std::uint16_t from, std::uint16_t to) {
    std::vector<Line> m;
    m.reserve(to - from + 1u);
    for (std::uint32_t j = from; j <= to; ++j) m.push_back(f.read(static_cast<std::uint16_t>(j)));
    return m;
}

}  // namespace

bool marks_valid(const FieldLines& f, const block_record::Record& r) {
    if (r.line1 < 1 || r.line1 > r.line2 || r.line2 > f.ed2()) return false;
    if (r.col1 > f.last_col() || r.col2 > f.last_col()) return false;
    return r.form == 1 || r.col1 <= r.col2;
}

Result copy_corner_block(const FieldLines& f, const block_record::Record& r, std::uint16_t line,
                         std::uint16_t col) {
    if (line < 1 || line > f.ed2() || col > f.last_col()) return Result::TargetOutside;
    const int height = r.line2 - r.line1 + 1;
    const int width = r.col2 - r.col1 + 1;
    // The rectangle is taken before anything is written: source and target
    // may overlap.
    std::vector<Cells> source;
    for (int i = 0; i < height; ++i) {
        Line l = f.read(static_cast<std::uint16_t>(r.line1 + i));
        l.per_column();
        source.push_back(slice(l.cells, r.col1, r.col2 + 1u));
    }
    const int rows = std::min(height, f.ed2() - line + 1);
    for (int i = rows; i < height; ++i)
        if (std::any_of(source[i].begin(), source[i].end(), holds_something)) return Result::PastLine;
    std::vector<Line> out;
    for (int i = 0; i < rows; ++i) {
        Line l = f.read(static_cast<std::uint16_t>(line + i));
        l.per_column();
        if (r.insert_mode) {
            l.cells.insert(l.cells.begin() + col, source[i].begin(), source[i].end());
        } else {
            if (l.cells.size() < static_cast<std::size_t>(col + width)) l.cells.resize(col + width);
            std::copy(source[i].begin(), source[i].end(), l.cells.begin() + col);
        }
        out.push_back(std::move(l));
    }
    return result_of(f.commit(line, out));
}

Result erase_corner_block(const FieldLines& f, const block_record::Record& r) {
    std::vector<Line> out = read_lines(f, r.line1, r.line2);
    for (Line& l : out) {
        l.per_column();
        auto from = l.cells.begin() + r.col1, to = l.cells.begin() + r.col2 + 1;
        if (r.insert_mode) {
            l.cells.erase(from, to);
            l.cells.resize(f.ed1());
        } else {
            std::fill(from, to, Cell{});
        }
    }
    return result_of(f.commit(r.line1, out));
}

Result move_words(const FieldLines& f, const block_record::Record& r, std::uint16_t line,
                  std::uint16_t col) {
    if (line < 1 || line > f.ed2() || col > f.last_col()) return Result::TargetOutside;
    col = std::max<std::uint16_t>(col, 1);
    const Span s = word_span(r);
    auto before = [](std::uint16_t l, std::uint16_t c, std::uint16_t l2, std::uint16_t c2) {
        return l < l2 || (l == l2 && c < c2);
    };
    const bool after_start = before(s.l1, s.c1, line, col);
    const bool up_to_end = !before(s.l2, s.c2, line, col);
    if (after_start && up_to_end) return Result::TargetInside;

    const std::uint16_t lo = std::min(s.l1, line), hi = std::max(s.l2, line);
    std::vector<Line> m = read_lines(f, lo, hi);
    Cut cut = cut_words(m, lo, s);
    // Where the target stands once the block is out.
    std::uint16_t t = line, u = col;
    if (after_start) {
        if (line == s.l2) {
            t = s.l1;
            u = static_cast<std::uint16_t>(s.c1 + (col - s.c2 - 1));
        } else {
            t = static_cast<std::uint16_t>(line - cut.lines);
        }
    }
    paste_words(m, t - lo, u, std::move(cut));
    return result_of(f.commit(lo, m));
}

Result delete_words(const FieldLines& f, const block_record::Record& r) {
    const Span s = word_span(r);
    const std::uint16_t hi = s.l1 == s.l2 ? s.l1 : f.ed2();
    std::vector<Line> m = read_lines(f, s.l1, hi);
    const Cut cut = cut_words(m, s.l1, s);
    for (int i = 0; i < cut.lines; ++i) m.push_back(f.fresh());
    return result_of(f.commit(s.l1, m));
}

}  // namespace block
