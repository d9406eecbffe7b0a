#include "editor/edit/block_paint.h"

#include <algorithm>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"

namespace dm {

// A corner block shows as a rectangle; a word block from the first mark to
// the right edge on its first line, across the whole window on the lines
// between, and from the left edge to the second mark on its last line.
// Columns are window columns, 1 the first.
void paint_block(std::uint16_t line) {
    if (edit.block_state != 3) return;
    if (line < shm->block_line1 || line > shm->block_line2) return;
    const bool words = edit.block_form == 1;
    int col1 = edit.block_col1, col2 = edit.block_col2;
    // Both marks of a word block on one line: the earlier column starts it,
    // whichever mark was set first.
    if (words && shm->block_line1 == shm->block_line2 && col2 < col1) std::swap(col1, col2);
    int s = col1 - shm->first_col + 1;
    if (!words && s > shm->ec3) return;
    if (s < 1) s = 1;
    if (words && line > shm->block_line1) s = 1;
    int e = col2 - shm->first_col + 1;
    if (e < 1) return;
    if (e > shm->ec3) e = shm->ec3;
    if (words && line < shm->block_line2) e = shm->ec3;
    // Never past the line's end: the window may be wider than the line.
    e = std::min(e, visible_columns());
    if (s > e) return;
    const char* text = reinterpret_cast<const char*>(line_ptr(line)) + shm->first_col + s - 1;
    write_screen(text, e - s + 1, words ? '4' : '7', line - shm->first_line + 2, s + 8);
}

void cancel_block() {
    edit.block_state = 0;
    screen.notice_text = nullptr;
    shm->module_info[0] = 0;
    redraw();
}

}  // namespace dm
