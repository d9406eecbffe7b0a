#include "editor/base/window_size.h"

#include <algorithm>
#include <cstring>

#include "editor/base/screen.h"
#include "editor/base/state.h"

namespace dm {

WindowSize window_size;

namespace {

int wanted_rows() { return window_size.er3_param ? window_size.er3_param : kMaxWindowRows; }
int wanted_cols() { return window_size.ec3_param ? window_size.ec3_param : kMaxWindowCols; }

void blank_all_cells() {
    std::uint8_t* p = shm->screen.cells;
    for (std::size_t i = 0; i < sizeof shm->screen.cells; i += 2) {
        p[i] = ' ';
        p[i + 1] = 0x07;
    }
}

// One axis of the window: `first` and `cur` keep the place first + cur - 1
// in a window of `size` over 1..`last`, the window moving only as far as
// it must.
void keep_in_window(int& first, int& cur, int size, int last) {
    const int place = first + cur - 1;
    if (cur > size) {
        first = place - size + 1;
        cur = size;
    }
    const int last_first = std::max(1, last - size + 1);
    if (first > last_first) {
        first = last_first;
        cur = place - first + 1;
    }
}

// The window keeps the cursor on its line and column when it changes size.
void keep_cursor(int er3, int ec3) {
    dalmo::Region& r = *shm;
    int first = r.first_line, row = r.cur_row;
    keep_in_window(first, row, er3, r.ed2);
    r.first_line = static_cast<std::uint16_t>(first);
    r.cur_row = static_cast<std::uint16_t>(std::clamp(row, 1, er3));

    if (r.cur_col == 0) return;  // the control column, first_col is 1
    int first_col = r.first_col, cur = r.cur_col;
    keep_in_window(first_col, cur, ec3, r.last_col);  // cur: at most ec3 + 1, just past the last column
    r.first_col = static_cast<std::uint16_t>(std::max(1, first_col));
    r.cur_col = static_cast<std::uint16_t>(std::clamp(cur, 1, ec3 + 1));
}

}  // namespace

int least_field_lines() { return window_size.er3_param ? window_size.er3_param : 1; }

int fitted_columns(int ec3_param, int cols, int last_col) {
    const int wanted = ec3_param > 0 ? ec3_param : kMaxWindowCols;
    const int longest = std::max(kPcWindowCols, last_col);
    return std::clamp(std::min({wanted, cols - 8, longest}), 1, kMaxWindowCols);
}

bool fit_window_size() {
    int cols = window_size.cols, rows = window_size.rows;
    if (console) {
        const int least_cols = std::min(wanted_cols(), kLeastWindowCols) + 8;
        console->set_required_size(least_cols, 3);
        if (!console->too_small()) console->size(cols, rows);
    }
    window_size.cols = cols;
    window_size.rows = rows;
    dalmo::Region& r = *shm;
    int er3 = std::min({wanted_rows(), rows - 2, kMaxWindowRows});
    if (r.ed2 >= 1) er3 = std::min<int>(er3, r.ed2);
    er3 = std::max(er3, 1);
    const int ec3 = fitted_columns(window_size.ec3_param, cols, r.last_col);
    const bool changed = er3 != r.er3 || ec3 != r.ec3;
    if (field && changed) keep_cursor(er3, ec3);
    r.er3 = static_cast<std::uint16_t>(er3);
    r.ec3 = static_cast<std::uint16_t>(ec3);
    r.screen.rows = static_cast<std::uint16_t>(er3 + 2);
    r.screen.cols = static_cast<std::uint16_t>(std::max(ec3 + 8, dalmo::kScreenCols));
    if (changed) {
        if (r.msg_top > er3 + 2) r.msg_top = 1;
        // A smaller window would leave cells of the larger one behind.
        blank_all_cells();
        r.screen.generation++;
    }
    return changed;
}

}  // namespace dm
