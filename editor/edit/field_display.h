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
// The notice line is ec3 + 8 columns wide. A notice longer than that shows
// as far as the row goes, with kNoticeCutMark ('\xAF', a right guillemet in
// code page 437) in its last column; F1 while it shows (show_whole_notice)
// gives its whole text.
inline constexpr char kNoticeCutMark = static_cast<char>(175);
void draw_notice(std::uint8_t shadow);
// A notice is set and longer than the notice line.
bool notice_is_cut();
// The whole notice as a message over the rows above the notice line, in
// its shadow, then "Press any key!" and a redraw.
void show_whole_notice();
void show_line(std::uint16_t j, int n);
void refresh_line(std::uint16_t j);
// The terminal has a new size: at the main loop's key wait the window is
// fitted and the screen redrawn at once; elsewhere when that wait comes.
void window_resized(bool at_main_wait);

}  // namespace dm
