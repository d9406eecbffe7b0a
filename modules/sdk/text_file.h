// Text files and the edit field's code page 437 lines. A file is read as
// UTF-8 when all of it is valid UTF-8, else as code page 437 bytes; lines
// end with LF or CR LF; tabs stop every 8 columns. Characters that code
// page 437 cannot show become '?'; NUL and the other control characters
// become the PC's pictures of them (NUL a blank). Written text is UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text_file {

inline constexpr char kReplacement = '?';

struct Decoded {
    std::vector<std::string> lines;  // code page 437, tabs expanded, not cut
    std::size_t line_count = 0;      // every line of the file, kept or not
    bool utf8 = true;
    std::size_t replaced = 0;        // characters without a code page 437 form
    std::size_t control = 0;         // NUL and control characters shown as pictures
    // What was changed on the way in (and so is not written back by SAVEP):
    std::size_t tabs = 0;            // tabs expanded to blanks
    std::size_t cr_line_ends = 0;    // CRs dropped from line ends (CR LF, a CR that ends the file)
    bool byte_order_mark = false;    // a leading UTF-8 byte order mark, dropped
};

bool valid_utf8(std::string_view bytes);

// The length of the UTF-8 sequence at bytes[i] and its code point; 0 when
// it is not a well-formed sequence (overlong forms, surrogates and values
// past U+10FFFF included).
std::size_t utf8_at(std::string_view bytes, std::size_t i, char32_t& u);

// Decodes the whole text; the first max_lines lines are kept, the others
// only counted (their characters are not counted either).
Decoded decode(std::string_view bytes, std::size_t max_lines);

// One line of the field (code page 437) as UTF-8; NUL is a blank, the
// other control bytes and 127 are their pictures (U+263A ... U+2302).
void append_line_utf8(std::string& out, std::string_view cp437);

// The code page 437 byte of a character, the pictures of the control
// characters included (U+263A is 1); -1 when it has none.
int cp437_of(char32_t u);

}  // namespace text_file
