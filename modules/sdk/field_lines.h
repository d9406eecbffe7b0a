// Edit lines as modules change them: each line a row of cells (character
// and shadow character) that may grow past the last column while a change
// is worked out. Nothing reaches the field until the whole result is known
// to fit; then the lines and their shadow lines are written in one go, so a
// refused change leaves the field as it was. Shadows (colours) are carried
// by the cells, so they move with their characters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "modules/sdk/module.h"

namespace dalmo_sdk {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t sh = ' ';
    // The shadow came from a whole-line shadow; a blank that carries it is
    // no text of its own, so it may fall off the end of a line.
    bool implicit = false;
};

struct Line {
    // The control byte of a shadow line that colours the whole line (the
    // cells then hold the slot's bytes as they were), or 0.
    std::uint8_t whole = 0;
    std::vector<Cell> cells;  // cell 0 is the control column

    // Gives every cell its own shadow character, as a line must have before
    // cells are moved in or out of it.
    void per_column();
    bool needs_shadow_line() const;
    // The characters of the text columns (cells 1 ...), code page 437.
    std::string text() const;
};

// Would losing this cell lose anything?
inline bool holds_something(const Cell& c) {
    return c.ch != ' ' || (c.sh != ' ' && !c.implicit);
}

enum class Outcome {
    Done,
    PastColumn,  // text would be pushed past the last column
    PastLine,    // text would be pushed past the last line
    NoShadowLines,
};

class FieldLines {
public:
    explicit FieldLines(const Module& m);
    // The dimensions describe a field the region can hold.
    bool valid() const { return valid_; }

    std::uint16_t ed1() const { return ed1_; }
    std::uint16_t ed2() const { return ed2_; }
    std::uint16_t last_col() const { return static_cast<std::uint16_t>(ed1_ - 1); }
    std::uint16_t shadow_max() const { return shadow_max_; }

    Line read(std::uint16_t j) const;
    // A fresh line: '*' and blanks, no shadow line.
    Line fresh() const;
    // A fresh line with the text (code page 437) from column 1, cut at the
    // last column, and the control character given.
    Line text_line(const std::string& text, std::uint8_t control = '*') const;
    // Line j holds no text in its text columns (its shadows do not count).
    bool blank(std::uint16_t j) const;
    // The last line that holds text, or 0 when the field holds none.
    std::uint16_t last_text_line() const;
    // How many lines can be inserted after line `after` (0: before line 1)
    // without pushing a line that holds something off the end of the field.
    std::uint16_t room_after(std::uint16_t after) const;

    // Writes lines first, first + 1, ... with their shadow lines, or nothing
    // at all when a line would lose text or the shadow lines do not suffice.
    Outcome commit(std::uint16_t first, std::vector<Line>& lines) const;
    // Inserts the lines after line `after` (0: before line 1); the lines
    // below move down with their shadow lines. Nothing changes when a line
    // that holds something would be pushed off the end (PastLine), a line
    // is too long (PastColumn) or the shadow lines do not suffice.
    Outcome insert(std::uint16_t after, std::vector<Line>& lines) const;
    // Removes lines from..to; the lines below move up with their shadow
    // lines, fresh lines come in at the end, the removed lines' shadow
    // slots are given back. A range outside the field removes nothing.
    void remove(std::uint16_t from, std::uint16_t to) const;

private:
    std::uint8_t* line_ptr(std::uint16_t n) const;
    // The slot number (1-based) of line j's shadow line, or 0.
    std::uint16_t slot_of(std::uint16_t j) const;
    bool holds_something_at(std::uint16_t j) const;

    std::uint8_t* field_ = nullptr;
    std::uint16_t* index_ = nullptr;
    std::uint16_t ed1_ = 0, ed2_ = 0, shadow_max_ = 0;
    bool valid_ = false;
};

// A module's output that went in from line `first` on must not be left
// unseen below (or above) the window: when the window does not show that
// line, it moves as GOTO moves it (the line at the top, or in the last full
// window), and the cursor goes onto it, its column kept. A line the window
// shows changes nothing. The caller's result word must redraw the window
// (1).
void show_output(const Module& m, std::uint16_t first);

}  // namespace dalmo_sdk
