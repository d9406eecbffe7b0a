// Pasted text (the terminal's bracketed paste) goes into the field as new
// lines below the cursor's line, as LOADP puts a file's lines there: the
// lines below move down, nothing is written over them and nothing in the
// paste is a key. A paste that does not fit is refused whole.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace dm {

// What a paste became: its lines in code page 437 (cut at the field's
// line length) and what could not be taken as it was.
struct PastedText {
    std::vector<std::string> lines;
    std::size_t line_count = 0;  // all of its lines, kept or not
    std::size_t cut = 0;         // lines with text past the last column
    std::size_t replaced = 0;    // characters code page 437 has no place for ('?')
    std::size_t control = 0;     // control characters, kept as their pictures
    std::size_t tabs = 0;        // tabs, as blanks to the next stop of 8
};

// The paste's lines: CR, LF and CR LF end a line (terminals send CR);
// UTF-8, or code page 437 bytes when the text is no valid UTF-8. Only the
// first max_lines lines are kept, each cut at width columns.
PastedText paste_lines(const std::string& text, std::size_t max_lines, std::size_t width);

// The notice for a paste that went in: "12 lines pasted", then what was
// cut, lost or changed.
std::string paste_notice(const PastedText& p);

// The main loop's paste (hooks.paste): the lines go in after the cursor's
// line, the cursor to the last of them; the notice says what happened. A
// paste that does not fit, one too large for any field, and one made
// while a demac is recorded (the demac could not play it back) are
// refused with a message and change nothing.
void paste_into_field(const platform::Paste& paste);

}  // namespace dm
