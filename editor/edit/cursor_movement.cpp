/*
 * Moves the cursor and the window over the edit field through numbers shared in shm: first_line
 * and first_col say which part shows, cur_row and cur_col where the cursor stands in it. The text
 * column is first_col + cur_col - 1, so the same column can be reached with different window
 * positions. An arrow step inside the window changes a number and draws nothing; UP, DOWN and
 * RETURN at its edge scroll one row, sideways shifts redraw. Code that may put cur_col outside the
 * window calls fit_window or keep_cursor_in_field afterwards.
 */
#include "editor/edit/cursor_movement.h"

#include <algorithm>

#include "editor/base/edit_field.h"
#include "editor/base/key_codes.h"
#include "editor/base/screen.h"
#include "editor/base/key_input.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"

namespace dm {

namespace {

int max_first_line() { return shm->last_line - shm->er3 + 1; }

// LEFT where the cursor cannot go further left in the window: the window
// moves, or, at text column 1, the fourth press in a row (counted from
// another key) enters the control column.
void left_at_first_column() {
    if (shm->first_col > 1) {
        --shm->first_col;
        redraw();
        return;
    }
    // At column 1 the press after another key sets the count to 0, the next two raise it to 2, and
    // the fourth finds 2 and enters column 0.
    if (keys.prev_key == CODE_LEFT) {
        if (edit.left_press_count >= 2) shm->cur_col = 0;
        else ++edit.left_press_count;
    } else {
        edit.left_press_count = 0;
    }
}

// Saved positions (the reference point, return_column) may come from another
// field shape: brought back to where the cursor may stand, the place just
// past the last column included.
void keep_cursor_in_field() {
    dalmo::Region& r = *shm;
    // std::clamp needs an upper bound of at least 1, so er3 must not exceed last_line. The window
    // start is settled first because the column checks below depend on it.
    r.first_line = static_cast<std::uint16_t>(std::clamp<int>(r.first_line, 1, max_first_line()));
    r.cur_row = static_cast<std::uint16_t>(std::clamp<int>(r.cur_row, 1, r.er3));
    const int max_first_col = std::max(1, r.last_col - r.ec3 + 1);
    r.first_col = static_cast<std::uint16_t>(std::clamp<int>(r.first_col, 1, max_first_col));
    if (r.cur_col > r.ec3 + 1) r.cur_col = r.ec3 + 1;
    // Column 0 exists only while the window starts at text column 1.
    if (r.cur_col == 0 && r.first_col != 1) r.cur_col = 1;
    if (current_column() > r.last_col + 1) r.cur_col = static_cast<std::uint16_t>(r.last_col - r.first_col + 2);
}

}  // namespace

void cursor_right() {
    if (shm->cur_col < shm->ec3 && current_column() < shm->last_col) {
        ++shm->cur_col;
    } else if (shm->last_col - shm->first_col + 1 > shm->ec3) {
        ++shm->first_col;
        redraw();
    }
}

void cursor_left() {
    if (shm->cur_col > 1) --shm->cur_col;
    else left_at_first_column();
}

void cursor_up() {
    if (shm->cur_row > 1) {
        --shm->cur_row;
    } else if (shm->first_line > 1) {
        // first_line changes before the scroll, since scroll_window works out the line to show
        // from it. With screen_off the position still moves.
        --shm->first_line;
        if (!shm->screen_off) scroll_window(-1);
    }
}

void cursor_down() {
    if (shm->cur_row < shm->er3) {
        ++shm->cur_row;
    } else if (shm->first_line < max_first_line()) {
        ++shm->first_line;
        if (!shm->screen_off) scroll_window(1);
    }
}

void cursor_home() {
    if (shm->cur_col > 1) {
        shm->cur_col = 1;
    } else if (shm->first_col > 1) {
        shm->first_col = 1;
        redraw();
    } else if (shm->cur_row > 1) {
        shm->cur_row = 1;
    } else if (shm->first_line > 1) {
        shm->first_line = 1;
        redraw();
    }
}

void next_line() {
    edit.typing_shadow = 0;
    shm->msg_shadow = kShadowNormal;
    if (shm->cur_row < shm->er3) {
        ++shm->cur_row;
        shm->cur_col = edit.return_column;
    } else if (shm->first_line < max_first_line()) {
        ++shm->first_line;
        shm->cur_col = edit.return_column;
        if (!shm->screen_off) scroll_window(1);
    } else {
        // The last edit line in the bottom row: back to column 1, no further.
        shm->cur_col = 1;
    }
    // return_column may lie beyond the present window or field width.
    keep_cursor_in_field();
}

void backspace() {
    if (shm->cur_col > 1) {
        --shm->cur_col;
        const std::uint16_t p = current_column();
        if (p <= shm->last_col) line_ptr(current_line())[p] = ' ';
        refresh_line_if_shown(current_line());
    } else {
        left_at_first_column();
    }
}

void tabulator() {
    std::uint16_t tab_line = 0;
    for (std::uint32_t j = 1; j <= shm->ed2 && !tab_line; ++j)
        if (line_ptr(static_cast<std::uint16_t>(j))[0] == 'T') tab_line = static_cast<std::uint16_t>(j);
    if (!tab_line) {
        // Screen columns 11, 21, 31 ...: from 10 the next stop is 21.
        int c = 10 * ((shm->cur_col + 10) / 10) + 1;
        // The stop is held inside both the window and the text, so this branch never shifts the
        // window and needs no redraw.
        c = std::min<int>(c, shm->ec3);
        c = std::min<int>(c, shm->last_col - shm->first_col + 1);
        shm->cur_col = static_cast<std::uint16_t>(std::max(c, 1));
        edit.number_entry = 1;
        return;
    }
    const std::uint8_t* t = line_ptr(tab_line);
    // The search starts one column right of the cursor, so a cursor already on a stop goes on to
    // the next one.
    for (int col = shm->first_col + shm->cur_col; col <= shm->last_col; ++col) {
        if (t[col] == 'T') {
            edit.number_entry = 1;
            shm->cur_col = static_cast<std::uint16_t>(col - shm->first_col + 1);
            fit_window();
            return;
        }
    }
    bell();
    // Decided before the position changes: only a move to the next row of an unshifted window
    // leaves the picture as it is.
    const bool cursor_only = shm->first_col == 1 && shm->cur_row < shm->er3;
    shm->first_col = 1;
    shm->cur_col = 1;
    ++shm->cur_row;
    if (shm->cur_row > shm->er3) {
        shm->cur_row = shm->er3;
        ++shm->first_line;
    }
    // On the last edit line the step down is taken back, and the cursor stays there in column 1.
    if (shm->first_line > max_first_line()) --shm->first_line;
    if (!cursor_only) redraw();
}

void cursor_end() {
    const std::uint8_t* l = line_ptr(current_line());
    int k = shm->last_col;
    while (k >= 1 && l[k] == ' ') --k;
    // The cursor goes just behind the last nonblank character, or onto last_col when that is
    // filled; a blank line gives k = 0 and column 1.
    const int target = k < shm->last_col ? k + 1 : shm->last_col;
    shm->first_col = 1;
    shm->cur_col = static_cast<std::uint16_t>(target);
    fit_window();
}

void fit_window() {
    dalmo::Region& r = *shm;
    if (r.ec3 > 0) {
        // Each turn moves ec3 columns from cur_col to first_col, so the text column stays the
        // same. With ec3 at 0 the loop would not end, hence the test above.
        while (r.cur_col > r.ec3) {
            r.first_col += r.ec3;
            r.cur_col -= r.ec3;
        }
    }
    // With last_col 100 and ec3 71, column 90 arrives here as first_col 72, cur_col 19 and becomes
    // first_col 30, cur_col 61: still column 90.
    if (r.ec3 < r.last_col && r.first_col > r.last_col - r.ec3 + 1) {
        const int last_start = r.last_col - r.ec3 + 1;
        r.cur_col = static_cast<std::uint16_t>(r.cur_col + r.first_col - last_start);
        r.first_col = static_cast<std::uint16_t>(last_start);
    }
    redraw();
}

void page_up() {
    if (shm->first_line >= shm->er3 + 2) shm->first_line -= shm->er3;
    else shm->first_line = 1;
    redraw();
}

void page_down() {
    shm->first_line = static_cast<std::uint16_t>(std::min(shm->first_line + shm->er3, max_first_line()));
    redraw();
}

void reference_point() {
    dalmo::Region& r = *shm;
    if (edit.ref_c1 == 0) {
        edit.ref_c1 = r.first_col;
        edit.ref_c = r.cur_col;
        edit.ref_r1 = r.first_line;
        edit.ref_r = r.cur_row;
        return;
    }
    // The sums compare places in the field, not in the window: first_col 1 with cur_col 5 equals
    // first_col 3 with cur_col 3. Pressing F7 on the point itself clears it; elsewhere it jumps
    // and the point stays set.
    if (r.first_col + r.cur_col == edit.ref_c1 + edit.ref_c &&
        r.first_line + r.cur_row == edit.ref_r1 + edit.ref_r) {
        edit.ref_c1 = 0;
        return;
    }
    r.first_col = edit.ref_c1;
    r.cur_col = edit.ref_c;
    r.first_line = edit.ref_r1;
    r.cur_row = edit.ref_r;
    keep_cursor_in_field();
    redraw();
}

}  // namespace dm
