// The cells as the terminal shows them, and what must go to the screen
// library to make it show the cells as they are now: only the cells that
// changed, each in the style its PC attribute maps to on this terminal's
// colours. While the cells in use are larger than the terminal (it shrank
// and the editor has not fitted its window yet), the part around the
// cursor is shown.
#pragma once
#include <array>
#include <cstdint>

#include "platform/terminal_caps.h"
#include "platform/terminal_curses.h"
#include "platform/video.h"

namespace platform::terminal {

class CellDiff {
public:
    // `caps` is the terminal's, kept by the caller for as long as this.
    explicit CellDiff(const Caps& caps) : caps_(caps) {}

    // The next draw sends every cell.
    void forget() { full_ = true; }
    // Chooses the part of `rows` rows of cells that the terminal shows so
    // that the cursor is in it; true when that part moved (the screen must
    // then be repainted whole).
    bool follow_cursor(const VideoState& v, int rows);
    // Puts the changed cells of the part shown on the screen library's screen.
    void draw(const VideoState& v, int rows);
    // Moves the screen's cursor to the video cursor (or the nearest cell shown).
    void place_cursor(const VideoState& v, int rows) const;

private:
    struct Style {
        attr_t attrs = A_NORMAL;
        short pair = 0;
        bool known = false;
    };

    const Style& style_of(std::uint8_t attr);
    short pair_for(short fg, short bg);
    int shown_rows(int rows) const;
    int shown_cols() const;

    const Caps& caps_;
    std::array<Style, 256> styles_{};
    std::array<short, 256> pairs_{};  // by fg | bg << 4, 0 = none yet
    short next_pair_ = 1;

    std::array<std::uint8_t, sizeof(VideoState::cells)> shown_{};
    bool full_ = true;
    // Terminal row 0 and column 0 show the cells of these offsets.
    int row_off_ = 0, col_off_ = 0;
};

}  // namespace platform::terminal
