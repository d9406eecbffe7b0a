// The text-mode screen as the PC had it: 80 cells a row, each cell a code
// page 437 character byte followed by an attribute byte, plus the hardware
// cursor. It lives in memory shared with the modules; the renderer copies it
// to the terminal.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRowsMax = 100;

struct VideoState {
    std::uint16_t rows;          // rows in use (er3 + 2)
    std::uint16_t cursor_row;    // 1-based, as the BIOS numbers them
    std::uint16_t cursor_col;    // 1-based
    std::uint8_t cursor_first;   // scan lines of the cursor shape; first > 15 hides it
    std::uint8_t cursor_last;
    std::uint32_t generation;    // bumped by writers that want a full repaint
    std::uint8_t cells[kScreenCols * kScreenRowsMax * 2];
};

inline std::uint8_t* cell_at(VideoState& v, int row, int col) {
    return &v.cells[((row - 1) * kScreenCols + (col - 1)) * 2];
}

}  // namespace platform
