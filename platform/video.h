// The text-mode screen as the renderer sees it: the whole terminal's cells
// and cursor of the shared region (protocol/video_cells.h), under the
// platform's name.
#pragma once
#include "protocol/video_cells.h"

namespace platform {

using VideoState = dalmo::ScreenCells;
using dalmo::kScreenCols;
using dalmo::kScreenRowsMax;
using dalmo::kWideColsMax;
using dalmo::cell_at;

// The columns in use, as the renderer takes them: within 1..kWideColsMax
// (0, a screen nobody has sized yet, is the PC's 80).
inline int used_cols(const VideoState& v) {
    return v.cols == 0 ? kScreenCols : v.cols > kWideColsMax ? kWideColsMax : v.cols;
}

}  // namespace platform
