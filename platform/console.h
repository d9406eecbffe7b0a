// The renderer: copies the cell memory (VideoState) to the terminal through
// ncursesw, mapping code page 437 to Unicode and the 16 PC colours to the
// terminal's. It keeps its own copy of what the terminal shows and sends only
// changed cells; cell writes themselves never touch the terminal. A headless
// backend keeps the cells in memory for the unit tests.
#pragma once
#include <memory>
#include <string_view>

#include "platform/video.h"

namespace platform {

class Console {
public:
    virtual ~Console() = default;
    // Shows the cells and the cursor now (only what changed).
    virtual void flush() = 0;
    // During long work: flushes at most about 60 times a second.
    virtual void flush_throttled() = 0;
    // Forget what the terminal shows; the next flush sends every cell.
    virtual void repaint_all() = 0;
    virtual void bell() = 0;
    // After SIGWINCH: re-read the terminal size and repaint.
    virtual void handle_resize() = 0;
    // After SIGWINCH, when the caller draws and flushes next: re-read the
    // terminal size; the next flush repaints whole (one frame, not a
    // repaint of the old cells and then another of the new).
    virtual void take_new_size() { handle_resize(); }
    // The smallest window needs this many columns and rows; a smaller
    // terminal shows a notice instead of the screen until it is resized.
    virtual void set_required_size(int cols, int rows) = 0;
    // The terminal's size in cells as of the last resize.
    virtual void size(int& cols, int& rows) const {
        cols = kScreenCols;
        rows = 25;
    }
    // True while the terminal is smaller than the required size.
    virtual bool too_small() const { return false; }
    // Before a child process gets the terminal: flush, put the terminal in
    // cooked mode (DOS commands) or leave it raw (modules), the kitty mode
    // and bracketed paste off.
    virtual void release_for_child(bool cooked) = 0;
    // After the child: raw mode, kitty mode and bracketed paste again. When
    // the child drew on the terminal (or may have: every program but a
    // module that says it did not), the next flush repaints it whole (the
    // editor redraws after a child, and the key reader flushes before it
    // waits, so the terminal shows the child's last screen until the
    // editor's is ready); otherwise it still shows the editor's screen and
    // what changed in the cells is sent now.
    virtual void reclaim_after_child(bool child_drew = true) = 0;
    // Restores the terminal for good (idempotent).
    virtual void shutdown() = 0;
    virtual bool is_terminal() const = 0;
    // Bells sounded so far (headless tests count them).
    virtual int bell_count() const = 0;
};

std::unique_ptr<Console> make_terminal_console(VideoState& video);
std::unique_ptr<Console> make_headless_console(VideoState& video);
// The size of a headless console's pretend terminal (80x25 at first); the
// editor learns of it at its next resize, as of a real one.
void set_headless_size(Console& console, int cols, int rows);

}  // namespace platform
