#include "platform/cell_diff.h"

namespace platform::terminal {
namespace {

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
    switch (caps_.colors) {
        case ColorMode::Sixteen: {
            const short cfg = static_cast<short>(curses_color(fg) + ((fg & 8) ? 8 : 0));
            const short cbg = static_cast<short>(curses_color(bg) + (blink ? 8 : 0));
            s.pair = pair_for(cfg, cbg);
            break;
        }
        case ColorMode::Eight:
            s.pair = pair_for(curses_color(fg), curses_color(bg));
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
    s.known = true;
    return s;
}

int CellDiff::shown_rows(int rows) const { return rows - row_off_ < LINES ? rows - row_off_ : LINES; }

int CellDiff::shown_cols() const { return kScreenCols - col_off_ < COLS ? kScreenCols - col_off_ : COLS; }

bool CellDiff::follow_cursor(const VideoState& v, int rows) {
    auto offset = [](int cursor, int used, int shown) {
        if (used <= shown) return 0;
        const int off = cursor - shown;
        return off < 0 ? 0 : off > used - shown ? used - shown : off;
    };
    const int ro = offset(v.cursor_row, rows, LINES);
    const int co = offset(v.cursor_col, kScreenCols, COLS);
    if (ro == row_off_ && co == col_off_) return false;
    row_off_ = ro;
    col_off_ = co;
    return true;
}

void CellDiff::draw(const VideoState& v, int rows) {
    const int nrows = shown_rows(rows);
    const int ncols = shown_cols();
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) {
            const std::size_t i = static_cast<std::size_t>(((r + row_off_) * kScreenCols + c + col_off_) * 2);
            const std::uint8_t ch = v.cells[i];
            const std::uint8_t at = v.cells[i + 1];
            if (!full_ && shown_[i] == ch && shown_[i + 1] == at) continue;
            shown_[i] = ch;
            shown_[i + 1] = at;
            const Style& st = style_of(at);
            const wchar_t text[2] = {caps_.glyphs[ch], L'\0'};
            cchar_t cc{};
            setcchar(&cc, text, st.attrs, st.pair, nullptr);
            // The bottom right cell reports ERR (the cursor cannot advance)
            // but is stored all the same.
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    full_ = false;
}

void CellDiff::place_cursor(const VideoState& v, int rows) const {
    const int nrows = shown_rows(rows);
    const int ncols = shown_cols();
    int r = static_cast<int>(v.cursor_row) - 1 - row_off_;
    int c = static_cast<int>(v.cursor_col) - 1 - col_off_;
    if (r >= nrows) r = nrows - 1;
    if (c >= ncols) c = ncols - 1;
    if (r < 0) r = 0;
    if (c < 0) c = 0;
    wmove(stdscr, r, c);
}

}  // namespace platform::terminal
