// Cursor and window movement over the edit field: the arrows, PgUp/PgDn,
// Home, End, RETURN, Backspace, Tab and the reference point.
#pragma once

namespace dm {

void cursor_right();
void cursor_left();
void cursor_up();
void cursor_down();
void cursor_home();
void cursor_end();
void next_line();        // RETURN
void backspace();
void tabulator();
void page_up();
void page_down();
void reference_point();  // F7: set, jump back, or clear
// Makes the cursor's edit column visible (whole windows to the right, then
// the window ends at last_col at most) and redraws the screen.
void fit_window();

}  // namespace dm
