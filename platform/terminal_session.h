// The terminal as the editor holds it: the screen library's screen on it,
// the raw mode, the alternate screen, the kitty keyboard mode, bracketed
// paste and the
// cursor's visibility and shape; and the hand-over of the terminal to a
// child program and back. A module started by the editor that opens its own
// console finds the terminal lent to it (DALMO_TTY_OWNER) and leaves the
// alternate screen to the editor.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal_caps.h"
#include "platform/terminal_curses.h"
#include "platform/terminal_mode.h"

namespace platform::terminal {

enum class CursorShape { Unknown, Hidden, Underline, Block };

// The PC cursor's scan lines as a shape.
CursorShape shape_of(std::uint8_t first, std::uint8_t last);

// Writes to the terminal (fd), waiting where it would block.
void write_all(int fd, std::string_view s);

class Session {
public:
    // Opens the screen on standard input and output; false when no
    // terminal description fits.
    bool open();
    // Restores the terminal for good (idempotent).
    void close();
    bool active() const { return active_; }
    // The terminal is lent to a child.
    bool released() const { return released_; }
    const Caps& caps() const { return caps_; }
    // Makes this session's screen the one the screen library draws on
    // (a process may hold more than one).
    void select() const { set_term(screen_); }

    // Before the first frame: makes the screen library take its screen as
    // running, so that it writes each update at once and not each cursor
    // move by itself (ncurses 6.4 flushes every move of a screen that has
    // never been suspended, a write per row of a large update).
    void start_running();
    // After that first update.
    void running();
    // Forget what the terminal shows: the next update paints it whole.
    void forget_screen();
    // Reads the terminal's size anew.
    void resize();

    // The kitty keyboard mode and bracketed paste, where the terminal has
    // them: on while the editor reads keys, off for a child and at the end.
    void input_modes(bool on);
    // Visibility now; a shape is sent by send_shape after the update.
    void set_cursor(CursorShape shape);
    void send_shape();

    // To a child: cooked mode (a DOS command) or the module mode. `shown`:
    // the editor's screen has been drawn (otherwise the terminal is still
    // as the editor found it and only its mode changes).
    void release(bool cooked, bool shown);
    // From the child: raw mode again; after a child that drew, the
    // alternate screen and the default colours are set again.
    void reclaim(bool child_drew);

private:
    termios child_mode(bool cooked) const;

    SCREEN* screen_ = nullptr;
    TerminalModes modes_;
    std::string term_;
    Caps caps_;
    bool active_ = false;
    bool released_ = false;
    bool nested_ = false;
    bool modes_on_ = false;

    int visibility_ = -1;  // what curs_set was last given
    CursorShape shape_ = CursorShape::Unknown;
    CursorShape pending_shape_ = CursorShape::Unknown;
    bool shape_sent_ = false;
    // The palette reset held back while the first frame resumes the screen.
    char* held_oc_ = nullptr;
    char held_oc_first_ = 0;
};

}  // namespace platform::terminal
