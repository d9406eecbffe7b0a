// What the screen shows of the field: the header line, the edit window of
// er3 rows (line numbers, control column, text in its shadow characters,
// dotted lines as a double rule, the marked block) and the notice line.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dm {

void redraw();
// Called at the end of every redraw while set (nullptr: nothing): a prompt
// that reads its answer while the screen is redrawn under it (Ctrl-C, then
// No to the exit question) shows itself again.
void set_after_redraw(void (*after)());
void draw_header();
// The data directory as the header shows it: right-aligned in 18 columns; a
// longer one as "..." and its last 15 characters.
inline constexpr std::size_t kHeaderDiskWidth = 18;
void header_disk(char* out, const char* edisk);
void draw_notice(std::uint8_t shadow);
void show_line(std::uint16_t j, int n);
void refresh_line(std::uint16_t j);
// The terminal has a new size: at the main loop's key wait the window is
// fitted and the screen redrawn at once; elsewhere when that wait comes.
void window_resized(bool at_main_wait);

}  // namespace dm
