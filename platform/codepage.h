// Code page 437, the character set of the edit field, edit files, demacs and
// key codes. Conversion to and from UTF-8 happens only at the terminal and on
// standard output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph a cell shows for a byte: 0 shows as a blank, 1-31 and 127 as the
// PC's pictures (smileys, arrows, the house), 128-255 as the PC letters,
// box drawing and symbols.
char32_t cp437_to_unicode(std::uint8_t c);

// The code page 437 byte for a typed Unicode character, or -1 when it has
// none. Plain ASCII (32..126) maps to itself; control characters are not
// looked up here.
int unicode_to_cp437(char32_t u);
// Whether code page 437 has a place for the character at all: one that
// unicode_to_cp437 gives, or the picture of a control code (1-31), which a
// cell shows but which is not typed as such.
bool cp437_has_place(char32_t u);

// Text for standard output and the terminal. Control bytes below 32 (line
// feed, carriage return, tab, bell, backspace) stay as they are.
std::string cp437_to_utf8(std::string_view cp437);
// Input text to code page 437; a character without a form becomes '?'.
std::string utf8_to_cp437(std::string_view utf8);

// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t u);

}  // namespace platform
