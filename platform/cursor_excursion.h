// A trip of the terminal's cursor away from where the screen library left
// it, to a few cells in colour, and back: save cursor, moves, pen changes
// and text, restore cursor, all in the terminal's own capabilities.
//
// Why: after every update the screen library returns the terminal to the
// normal attribute, which on an xterm costs 24 bytes (sgr0, op and grey on
// black again), and moves the cursor back. A header digit in white on blue
// would cost its echo's frame some 50 bytes that way. DECSC/DECRC save and
// restore the position and the attributes together, so the way back and
// the reset cost two bytes. Only terminals whose save-cursor is DECSC take
// this way (xterm and its kin, tmux, screen, the linux console); others
// leave every cell to the screen library.
#pragma once
#include <string>
#include <string_view>

#include "platform/terminal_caps.h"
#include "platform/terminal_curses.h"

namespace platform::terminal {

// What a cell is written with: the attributes of its style and its
// colours (-1 without colours).
struct Pen {
    attr_t attrs = A_NORMAL;
    short fg = -1, bg = -1;
    bool operator==(const Pen&) const = default;
};

class Excursion {
public:
    // `caps` is the terminal's, kept by the caller for as long as this.
    explicit Excursion(const Caps& caps) : caps_(caps) {}

    // The terminal saves its attributes with the cursor and has what an
    // excursion needs.
    static bool possible(const Caps& caps);

    // Starts a new trip; nothing is composed yet.
    void begin();
    // Writes one cell (0-based terminal row and column) whose glyph is
    // `bytes` in the locale's encoding. False when the terminal lacks a
    // capability the cell needs; the trip is then of no use.
    bool put(int row, int col, std::string_view bytes, const Pen& pen);
    // The bytes of the whole trip, the way back included; empty when no
    // cell was put.
    std::string finish();

private:
    bool append(const char* cap);
    bool move_to(int row, int col);
    bool set_pen(const Pen& pen);

    const Caps& caps_;
    std::string out_;
    bool started_ = false;
    // Where the cursor is during the trip; -1: not known (before the first
    // move, after a write into the last column).
    int row_ = -1, col_ = -1;
    // The pen the terminal has; at the start the screen library's normal
    // attribute with colours that are not relied on.
    Pen pen_;
    bool colours_known_ = false;
};

}  // namespace platform::terminal
