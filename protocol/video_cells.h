// The text-mode screen, in two cell memories of the same cell form: each
// cell a code page 437 character byte followed by a PC attribute byte.
//
// - VideoCells is the PC's screen of 80 cells a row and the hardware cursor:
//   the display memory that slot 38 of the module pointer table points at
//   (the region's `video`, modules/sdk/dalmo_region.h). Its layout is the
//   protocol's and does not change.
// - ScreenCells is the whole terminal: rows of kWideColsMax cells, of which
//   `cols` are in use. It is the screen DM draws and the terminal shows (the
//   region's `screen`, appended after everything else); the platform's
//   renderer takes this type (platform/video.h).
//
// This is their one definition: the region, the SDK and the renderer all
// use these types. It includes the standard library only, so the SDK's
// headers still stand alone.
#pragma once
#include <cstdint>

namespace dalmo {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRowsMax = 100;
// The widest screen: the longest edit line (253 columns, control column
// included) beside its 7 columns of line number, and room to spare.
inline constexpr int kWideColsMax = 264;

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

struct ScreenCells {
    std::uint16_t rows;          // rows in use (er3 + 2)
    std::uint16_t cols;          // columns in use (ec3 + 8, at least 80)
    std::uint16_t cursor_row;    // 1-based
    std::uint16_t cursor_col;    // 1-based
    std::uint8_t cursor_first;   // scan lines of the cursor shape; first > 15 hides it
    std::uint8_t cursor_last;
    std::uint16_t reserved;
    std::uint32_t generation;    // bumped by writers that want a full repaint
    std::uint8_t cells[kWideColsMax * kScreenRowsMax * 2];
};

inline std::uint8_t* cell_at(ScreenCells& s, int row, int col) {
    return &s.cells[((row - 1) * kWideColsMax + (col - 1)) * 2];
}
inline const std::uint8_t* cell_at(const ScreenCells& s, int row, int col) {
    return &s.cells[((row - 1) * kWideColsMax + (col - 1)) * 2];
}

}  // namespace dalmo
