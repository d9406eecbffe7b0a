// The readable text form of demac files (.TUT) and the building of demac
// libraries, for the tool tutconv, the build and the module TUT.
//
// The text form, UTF-8:
//   - Line breaks are layout only: they stand for no byte.
//   - A printable character stands for itself, a letter of code page 437
//     (a-umlaut, box drawing, ...) for its byte; "{{" stands for '{'.
//   - {Label} is a key by its label, without regard to case: {F2} {Enter}
//     {Esc} {Alt-F3} {Shift-Tab} ... (the special-key set), and the bytes
//     the player treats apart: {User} 0 (one key from the keyboard), {Quiet}
//     242 (key display off), {Skip} 252 (skipped).
//   - {#n} is the byte n (0..255), for every byte that has no other form.
//   - {-- text} is a remark of the source; it stands for nothing.
//   - {T Name param="value" ...} is a control word: F2, T, the control
//     letter that Name spells and its parameter words, each ended by '@' in
//     the file. In a value "" stands for '"', and {#n} {{ work as outside;
//     a value cannot hold '@', which ends a word. The parts of a control
//     word may stand on several lines, and a value may go on in further
//     "..." pieces after it, which are joined: name="abc"  "def" is
//     name="abcdef".
// to_text writes every byte sequence so that from_text gives it back byte
// for byte; an F2 T whose words the file does not complete stays as {F2}T
// and plain bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace demac_text {

std::string to_text(std::string_view bytes);

// The same text laid out in lines of at most `width` characters (code
// points), for a place as narrow as an edit line: keys break between
// labels, a control word between its parameters and, when one does not fit,
// inside its value. No line is empty or ends with a blank. False (and no
// lines) when width is below kMinLineWidth, the narrowest that holds every
// part that cannot be broken.
inline constexpr std::size_t kMinLineWidth = 20;
bool to_lines(std::string_view bytes, std::size_t width, std::vector<std::string>& lines);

struct Error {
    int line = 0;
    int column = 0;  // in characters, from 1
    std::string message;
};
// False with the line, the column and a message when the text is not a
// demac text.
bool from_text(std::string_view text, std::string& bytes, Error& error);

// A demac library (its index: demac_format.h, which reads it): the first
// word "LIBRARY", the number of members, an entry '#', name, a blank and the
// offset for each, then the members one after another. Names are 1 to 62
// characters without a blank or '@', no two alike in any case.
struct Member {
    std::string name;
    std::string bytes;
};
bool build_library(const std::vector<Member>& members, std::string& out, std::string& error);

}  // namespace demac_text
