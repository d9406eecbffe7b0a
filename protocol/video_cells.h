// The text-mode screen as the PC had it: 80 cells a row, each cell a code
// page 437 character byte followed by a PC attribute byte, plus the hardware
// cursor. It lives in the memory that DM shares with its modules (the
// region's `video`, modules/sdk/dalmo_region.h); the platform's renderer
// copies it to the terminal (platform/video.h). This is its one definition:
// the region, the SDK and the renderer all use this type. It includes the
// standard library only, so the SDK's headers still stand alone.
#pragma once
#include <cstdint>

namespace dalmo {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRowsMax = 100;

struct VideoCells {
    std::uint16_t rows;          // rows in use (er3 + 2)
    std::uint16_t cursor_row;    // 1-based, as the BIOS numbers them
    std::uint16_t cursor_col;    // 1-based
    std::uint8_t cursor_first;   // scan lines of the cursor shape; first > 15 hides it
    std::uint8_t cursor_last;
    std::uint32_t generation;    // bumped by writers that want a full repaint
    std::uint8_t cells[kScreenCols * kScreenRowsMax * 2];
};

inline std::uint8_t* cell_at(VideoCells& v, int row, int col) {
    return &v.cells[((row - 1) * kScreenCols + (col - 1)) * 2];
}

}  // namespace dalmo
