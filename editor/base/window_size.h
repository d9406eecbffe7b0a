// The size of the window in force. The parameters er3 and ec3 give the most
// the window shows (0: as much as the terminal holds, up to 98 lines and
// the field's line length in columns); a smaller terminal shows fewer, and
// so does a field of fewer lines. shm->er3 and shm->ec3 hold the values in
// force: the editing code and the modules see those. The screen's width in
// use (shm->screen.cols) follows: ec3 + 8, at least the PC's 80.
#pragma once
#include <cstdint>

namespace dm {

struct WindowSize {
    // As the parameter file gives them; 0: as large as the terminal allows.
    std::uint16_t er3_param = 23;
    std::uint16_t ec3_param = 72;
    // The terminal the window was last fitted to.
    int cols = 80, rows = 25;
    // The terminal changed while the editor asked something; the window is
    // fitted at the main loop's next key wait.
    bool refit_pending = false;
};
extern WindowSize window_size;

inline constexpr int kMaxWindowRows = 98;
// The longest line's text columns (ed1 is at most 253, the control column
// included): the most any ec3 can be.
inline constexpr int kMaxWindowCols = 252;
// The window of the PC's 80-column screen. A window is never held below it
// for a field of shorter lines (the columns past their end show as such);
// wider, it goes only as far as the field's lines.
inline constexpr int kPcWindowCols = 72;
// The narrowest window (with the line numbers, the 40 columns of the PC's
// narrow text mode) unless ec3 asks for less; the lowest is one edit line.
inline constexpr int kLeastWindowCols = 32;

// The fewest edit lines a field may have: a window of er3 lines must fit in
// it. With er3=0 the window follows the field, and one line is enough.
int least_field_lines();
// The text columns a window may have on a terminal of `cols` columns, for
// the parameter ec3 (0: as many as it holds) and lines of last_col text
// columns: the least of the parameter, cols - 8 and the longer of 72 and
// last_col, at least 1.
int fitted_columns(int ec3_param, int cols, int last_col);
// Sets er3 and ec3 in force from the parameters, the terminal and ed2, and
// moves the window so that the cursor keeps its line and column. A terminal
// too small for any window leaves the window as it is. True when er3 or ec3
// changed; the cells are then blank and the caller redraws.
bool fit_window_size();

}  // namespace dm
