// The text-mode screen as the renderer sees it: the cells and cursor of the
// shared region (protocol/video_cells.h), under the platform's name.
#pragma once
#include "protocol/video_cells.h"

namespace platform {

using VideoState = dalmo::VideoCells;
using dalmo::kScreenCols;
using dalmo::kScreenRowsMax;
using dalmo::cell_at;

}  // namespace platform
