// How the editing functions keep the screen equal to what a full redraw
// would show while writing as little as possible: a typed character is only
// echoed, and the echo is checked against the line's real look (shadows,
// hidden and dotted lines, block paint); rows are scrolled rather than
// redrawn.
#pragma once
#include <cstdint>

namespace dm {

bool in_window(std::uint16_t line);
// refresh_line for a line that stands in the window; nothing otherwise.
// (The verbs follow the scheme of field_display.h.)
void refresh_line_if_shown(std::uint16_t line);
// Scrolls window rows 1..er3 by one (direction > 0 up) and shows the line
// that came into view. Callers decide whether screen_off is looked at.
void scroll_window(int direction);
// True when line j shows as a double rule (its visible text is all dots).
bool shows_dotted(std::uint16_t line);
// After an echo of columns from..to of line j: when the cells do not show
// what show_line would, the row is shown again. was_dotted: the line showed
// as a double rule before the change.
void refresh_line_unless_echoed(std::uint16_t line, int from, int to, bool was_dotted);
// The header fields that follow the cursor (current column and first_col)
// and the typing shadow digit, written without a full header redraw.
void draw_header_columns();
// A prompt put at window column 1 of the message line (screen column 9)
// stays on that line.
bool prompt_fits(int length);
// After a prompt of `length` characters on the message line: a prompt that
// fitted is wiped by the notice line; a longer one wrapped and scrolled the
// screen, which then needs a redraw.
void wipe_prompt(int length);
// Hide the cursor, draw the header line, cursor shape of the current mode.
void refresh_header();

}  // namespace dm
