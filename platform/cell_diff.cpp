#include "platform/cell_diff.h"

#include <climits>
#include <cwchar>

namespace platform::terminal {
namespace {

// An update of more cells or rows than this is left to the screen library
// whole: it is a redraw or a scroll, where its clearing, scrolling and
// repeating pay (a window scrolled over empty lines changes a digit or two
// of every line number, which it sends as one deleted line and one new).
constexpr std::size_t kExcursionMaxCells = 80;
constexpr int kExcursionMaxRows = 4;
// Unchanged cells between two of an excursion, in the same style, are
// written again when that is shorter than moving over them.
constexpr std::size_t kBridgeMaxBytes = 3;
// The PC's normal attribute, grey on black: what a cleared screen shows.
constexpr std::uint8_t kNormalAttr = 0x07;

// A glyph in the locale's encoding, as the screen library writes it; empty
// when it has none.
std::string encode(wchar_t w) {
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(buf, w, &state);
    if (n == static_cast<std::size_t>(-1) || n == 0) return {};
    return std::string(buf, n);
}

// PC colour number (blue is bit 0, red bit 2) to curses (red is bit 0).
short curses_color(int pc) {
    static constexpr short kMap[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kMap[pc & 7];
}

}  // namespace

short CellDiff::pair_for(short fg, short bg) {
    // Pair 0 is grey on black by definition (no default colours are in
    // use), and it is what ncurses returns to after every update: text in
    // the PC's normal attribute then costs no colour changes at all.
    if (fg == COLOR_WHITE && bg == COLOR_BLACK) return 0;
    short& p = pairs_[static_cast<std::size_t>(fg | (bg << 4))];
    if (p != 0) return p;
    // When the pairs run out, grey on black is the best left.
    if (next_pair_ >= COLOR_PAIRS) return 0;
    if (init_pair(next_pair_, fg, bg) != OK) return 0;
    p = next_pair_++;
    return p;
}

const CellDiff::Style& CellDiff::style_of(std::uint8_t attr) {
    Style& s = styles_[attr];
    if (s.known) return s;
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const bool blink = (attr & 0x80) != 0;
    // Pair 0, also where the pairs ran out, shows grey on black.
    auto pen_of = [&s](short cfg, short cbg) {
        s.pen.fg = s.pair == 0 ? COLOR_WHITE : cfg;
        s.pen.bg = s.pair == 0 ? COLOR_BLACK : cbg;
    };
    switch (caps_.colors) {
        case ColorMode::Sixteen: {
            const short cfg = static_cast<short>(curses_color(fg) + ((fg & 8) ? 8 : 0));
            const short cbg = static_cast<short>(curses_color(bg) + (blink ? 8 : 0));
            s.pair = pair_for(cfg, cbg);
            pen_of(cfg, cbg);
            break;
        }
        case ColorMode::Eight:
            s.pair = pair_for(curses_color(fg), curses_color(bg));
            pen_of(curses_color(fg), curses_color(bg));
            if (fg & 8) s.attrs |= A_BOLD;
            break;
        case ColorMode::None:
            // Whatever has a background of its own (header, block, prompts)
            // stands out in reverse video; a bright foreground is bold; a
            // blue one underlined, as the PC's monochrome display showed it.
            if (bg != 0) s.attrs |= A_REVERSE;
            if (fg & 8) s.attrs |= A_BOLD;
            if (bg == 0 && (fg & 7) == 1) s.attrs |= A_UNDERLINE;
            if (fg == 0 && bg == 0) s.attrs |= A_INVIS;
            break;
    }
    s.pen.attrs = s.attrs;
    s.known = true;
    return s;
}

int CellDiff::shown_rows(int rows) const { return rows - row_off_ < LINES ? rows - row_off_ : LINES; }

int CellDiff::shown_cols(int cols) const { return cols - col_off_ < COLS ? cols - col_off_ : COLS; }

bool CellDiff::follow_cursor(const VideoState& v, int rows) {
    auto offset = [](int cursor, int used, int shown) {
        if (used <= shown) return 0;
        const int off = cursor - shown;
        return off < 0 ? 0 : off > used - shown ? used - shown : off;
    };
    const int ro = offset(v.cursor_row, rows, LINES);
    const int co = offset(v.cursor_col, used_cols(v), COLS);
    if (ro == row_off_ && co == col_off_) return false;
    row_off_ = ro;
    col_off_ = co;
    return true;
}

void CellDiff::put_cell(WINDOW* win, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    const Style& st = style_of(attr);
    const wchar_t text[2] = {caps_.glyphs[ch], L'\0'};
    cchar_t cc{};
    setcchar(&cc, text, st.attrs, st.pair, nullptr);
    // The bottom right cell reports ERR (the cursor cannot advance) but is
    // stored all the same.
    mvwadd_wch(win, row, col, &cc);
}

void CellDiff::cleared() {
    for (std::size_t i = 0; i < shown_.size(); i += 2) {
        shown_[i] = ' ';
        shown_[i + 1] = kNormalAttr;
    }
    full_ = false;
}

std::uint64_t CellDiff::row_hash(const std::uint8_t* cells, int row, int ncols) const {
    // FNV-1a over the row's cells as shown (a collision only costs the
    // excursion, never a cell).
    std::uint64_t h = 1469598103934665603ull;
    const std::uint8_t* p = cells + static_cast<std::size_t>(((row + row_off_) * kWideColsMax + col_off_) * 2);
    for (int i = 0; i < ncols * 2; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool CellDiff::may_scroll(const VideoState& v, int nrows, int ncols) {
    // The rows as the terminal shows them, and the changed rows as they
    // are to be: a changed row that the terminal shows on another row is
    // what the screen library's scrolling finds and moves there.
    old_rows_.clear();
    for (int r = 0; r < nrows; ++r) old_rows_.push_back(row_hash(shown_.data(), r, ncols));
    std::uint64_t blank = 1469598103934665603ull;
    for (int i = 0; i < ncols; ++i) blank = ((blank ^ ' ') * 1099511628211ull ^ kNormalAttr) * 1099511628211ull;
    int last_row = -1;
    for (const Changed& ch : changed_) {
        if (ch.row == last_row) continue;
        last_row = ch.row;
        const std::uint64_t now = row_hash(v.cells, ch.row, ncols);
        if (now == blank) continue;  // blank rows are cleared, not moved
        for (int r = 0; r < nrows; ++r)
            if (r != ch.row && old_rows_[static_cast<std::size_t>(r)] == now) return true;
    }
    return false;
}

void CellDiff::draw(const VideoState& v, int rows) {
    excursion_bytes_.clear();
    changed_.clear();
    const int nrows = shown_rows(rows);
    const int ncols = shown_cols(used_cols(v));
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) {
            const std::size_t i = static_cast<std::size_t>(((r + row_off_) * kWideColsMax + c + col_off_) * 2);
            if (!full_ && shown_[i] == v.cells[i] && shown_[i + 1] == v.cells[i + 1]) continue;
            changed_.push_back({r, c, i});
        }
    }
    by_excursion_.assign(changed_.size(), false);
    int rows_changed = 0;
    for (std::size_t k = 0; k < changed_.size() && rows_changed <= kExcursionMaxRows; ++k)
        if (k == 0 || changed_[k].row != changed_[k - 1].row) ++rows_changed;
    const bool small = changed_.size() <= kExcursionMaxCells && rows_changed <= kExcursionMaxRows;
    // A larger update takes the excursion too unless the screen library
    // would scroll rows into place: its colour changes cost some 34 bytes
    // a row (into a line number's colour, and back to the normal attribute
    // with sgr0, op and grey on black again), the excursion's 10 once.
    if (!full_ && (small || !may_scroll(v, nrows, ncols))) compose_excursion(v);
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        const Changed& ch = changed_[k];
        shown_[ch.at] = v.cells[ch.at];
        shown_[ch.at + 1] = v.cells[ch.at + 1];
        put_cell(stdscr, ch.row, ch.col, v.cells[ch.at], v.cells[ch.at + 1]);
        // The terminal will show these before the update: the screen
        // library must believe so, or it sends them again, or worse, skips
        // a later change back to what it thinks is there.
        if (by_excursion_[k]) {
            int y = 0, x = 0;
            getyx(curscr, y, x);
            put_cell(curscr, ch.row, ch.col, v.cells[ch.at], v.cells[ch.at + 1]);
            wmove(curscr, y, x);
        }
    }
    full_ = false;
}

bool CellDiff::bridge(const VideoState& v, const Changed& to, int from_col, const Pen& pen) {
    std::vector<std::string> gap;
    std::size_t bytes = 0;
    const std::uint8_t attr = v.cells[to.at + 1];
    for (int c = from_col; c < to.col; ++c) {
        const std::size_t i = to.at - static_cast<std::size_t>(to.col - c) * 2;
        std::string glyph = v.cells[i + 1] == attr ? encode(caps_.glyphs[v.cells[i]]) : std::string();
        bytes += glyph.empty() ? kBridgeMaxBytes + 1 : glyph.size();
        if (bytes > kBridgeMaxBytes) return true;  // a move is shorter
        gap.push_back(std::move(glyph));
    }
    for (std::size_t k = 0; k < gap.size(); ++k)
        if (!excursion_.put(to.row, from_col + static_cast<int>(k), gap[k], pen)) return false;
    return true;
}

void CellDiff::compose_excursion(const VideoState& v) {
    if (!Excursion::possible(caps_)) return;
    excursion_.begin();
    int last_row = -1, last_col = -1;
    std::uint8_t last_attr = 0;
    for (std::size_t k = 0; k < changed_.size(); ++k) {
        const Changed& ch = changed_[k];
        const std::uint8_t attr = v.cells[ch.at + 1];
        const Style& st = style_of(attr);
        // Normal cells are the screen library's: they cost it no reset.
        // The bottom right cell needs its care with the automatic margin.
        if (st.normal() || (ch.row == LINES - 1 && ch.col == COLS - 1)) continue;
        const std::string bytes = encode(caps_.glyphs[v.cells[ch.at]]);
        if (bytes.empty()) continue;
        const bool gap = ch.row == last_row && ch.col > last_col + 1 && attr == last_attr;
        if ((gap && !bridge(v, ch, last_col + 1, st.pen)) || !excursion_.put(ch.row, ch.col, bytes, st.pen)) {
            // The terminal lacks what a cell needs: all go the usual way.
            excursion_.begin();
            by_excursion_.assign(changed_.size(), false);
            return;
        }
        by_excursion_[k] = true;
        last_row = ch.row;
        last_col = ch.col;
        last_attr = attr;
    }
    excursion_bytes_ = excursion_.finish();
}

void CellDiff::place_cursor(const VideoState& v, int rows) const {
    const int nrows = shown_rows(rows);
    const int ncols = shown_cols(used_cols(v));
    int r = static_cast<int>(v.cursor_row) - 1 - row_off_;
    int c = static_cast<int>(v.cursor_col) - 1 - col_off_;
    if (r >= nrows) r = nrows - 1;
    if (c >= ncols) c = ncols - 1;
    if (r < 0) r = 0;
    if (c < 0) c = 0;
    wmove(stdscr, r, c);
}

}  // namespace platform::terminal
