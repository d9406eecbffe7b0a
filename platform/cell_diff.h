// The cells as the terminal shows them, and what must go to the screen
// library to make it show the cells as they are now: only the cells that
// changed, each in the style its PC attribute maps to on this terminal's
// colours. While the cells in use are larger than the terminal (it shrank
// and the editor has not fitted its window yet), the part around the
// cursor is shown.
//
// In a small update (a typed character, a header digit, the clock) the
// cells in colour go by a cursor excursion (cursor_excursion) instead, and
// the screen library is told that the terminal shows them: it then writes
// only the cells in the normal attribute and needs no reset afterwards.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cursor_excursion.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_curses.h"
#include "platform/video.h"

namespace platform::terminal {

class CellDiff {
public:
    // `caps` is the terminal's, kept by the caller for as long as this.
    explicit CellDiff(const Caps& caps) : caps_(caps) {}

    // The terminal's cells are not known: the screen must be cleared
    // before the next draw (needs_clear), which then sends every cell that
    // is not a blank in the normal attribute.
    void forget() { full_ = true; }
    bool needs_clear() const { return full_; }
    // The screen library has cleared the screen: it shows blanks in the
    // normal attribute, and the next draw is one of changed cells again.
    void cleared();
    // Chooses the part of `rows` rows of cells that the terminal shows so
    // that the cursor is in it; true when that part moved (the screen must
    // then be repainted whole).
    bool follow_cursor(const VideoState& v, int rows);
    // Puts the changed cells of the part shown on the screen library's
    // screen, or some of them into the excursion (take_excursion).
    void draw(const VideoState& v, int rows);
    // The bytes of the excursion the last draw composed (empty: none). They
    // must reach the terminal before the screen library's update of the
    // same frame, which takes them as shown.
    std::string take_excursion() { return std::move(excursion_bytes_); }
    // Moves the screen's cursor to the video cursor (or the nearest cell shown).
    void place_cursor(const VideoState& v, int rows) const;

private:
    struct Style {
        attr_t attrs = A_NORMAL;
        short pair = 0;
        Pen pen;  // what the pair and attributes show as
        bool known = false;
        bool normal() const { return pair == 0 && attrs == A_NORMAL; }
    };
    // A cell of the part shown, in terminal coordinates, and the offset of
    // its character byte in the cells.
    struct Changed {
        int row, col;
        std::size_t at;
    };

    const Style& style_of(std::uint8_t attr);
    void put_cell(WINDOW* win, int row, int col, std::uint8_t ch, std::uint8_t attr);
    // Chooses the cells of the excursion and composes it.
    void compose_excursion(const VideoState& v);
    // Writes the unchanged cells from from_col up to `to` again when they
    // are of its attribute and that is shorter than a move; false when the
    // excursion cannot.
    bool bridge(const VideoState& v, const Changed& to, int from_col, const Pen& pen);
    short pair_for(short fg, short bg);
    // Whether the screen library may scroll some of the changed rows into
    // place (a changed row is shown on another row now); the excursion's
    // cells would then spoil the rows it moves.
    bool may_scroll(const VideoState& v, int nrows, int ncols);
    std::uint64_t row_hash(const std::uint8_t* cells, int row, int ncols) const;
    int shown_rows(int rows) const;
    int shown_cols(int cols) const;

    const Caps& caps_;
    std::array<Style, 256> styles_{};
    std::array<short, 256> pairs_{};  // by fg | bg << 4, 0 = none yet
    short next_pair_ = 1;

    std::array<std::uint8_t, sizeof(VideoState::cells)> shown_{};
    bool full_ = true;
    std::vector<Changed> changed_;
    std::vector<bool> by_excursion_;
    std::vector<std::uint64_t> old_rows_;
    Excursion excursion_{caps_};
    std::string excursion_bytes_;
    // Terminal row 0 and column 0 show the cells of these offsets.
    int row_off_ = 0, col_off_ = 0;
};

}  // namespace platform::terminal
