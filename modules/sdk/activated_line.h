// The activated line as the modules read it: the words of the command part
// (after the 0xFE mark when the line has one, else after the control
// column), split as activation splits them (modules/sdk/words.h): blanks
// and commas between them, at most 24, ending at a lone "/". The line is
// data: every word is a std::string of its own, so no word of any length can
// run past a buffer.
#pragma once
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/sdk/module.h"
#include "modules/sdk/words.h"

namespace module_line {

using dalmo_sdk::kCommandMark;

// Splits the command part of a line (control column first) into words,
// as activation does: at most 24, up to a lone "/".
inline std::vector<std::string> command_words(const std::string& line) {
    const std::size_t start = dalmo_sdk::command_start(line.data(), line.size());
    if (start >= line.size()) return {};
    std::string text = line.substr(start);
    char* words[dalmo_sdk::kMaxCommandWords];
    const int n = dalmo_sdk::split_words(text.data(), words, dalmo_sdk::kMaxCommandWords);
    return std::vector<std::string>(words, words + dalmo_sdk::command_count(words, n));
}

// The edit line the command was activated on, or 0 when the window
// variables do not name an edit line.
inline std::uint16_t activated_line_number(const dalmo_sdk::Module& m) {
    if (!m.field() || m.ed1() < 2 || m.ed1() > 253) return 0;
    const long n = static_cast<long>(m.var16(dalmo::SLOT_FIRST_LINE)) + m.var16(dalmo::SLOT_CUR_ROW) - 1;
    return n >= 1 && n <= m.ed2() ? static_cast<std::uint16_t>(n) : 0;
}

inline std::vector<std::string> activated_words(const dalmo_sdk::Module& m) {
    const std::uint16_t n = activated_line_number(m);
    return n ? command_words(m.read_line(n)) : std::vector<std::string>{};
}

inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The command word as activation compares it: upper case, without a
// leading "-".
inline std::string command_word(const std::vector<std::string>& words) {
    if (words.empty()) return {};
    const std::string& w = words[0];
    return upper(w.size() > 1 && w[0] == '-' ? w.substr(1) : w);
}

// A count written as decimal digits only; anything else (signs, letters, an
// empty word) is no count. Large values stop at a ceiling far above every
// limit, so they cannot overflow.
bool parse_count(const std::string& s, long& value);

// A message on the message line in the error colour, then "Press any key!"
// and one key (the core's own wait: no terminal library needed). A message
// longer than the line goes on in the rows above it, as the message area
// scrolls, so the prompt is always on the screen.
inline void complain(dalmo_sdk::Module& m, const std::string& text) {
    const int first = m.show_message(text, '1', "Press any key!");
    m.show_rows_and_wait(first, m.message_row());
}

// A command that cannot run: the complaint, and the result -1 (the editor
// redraws; the field stays as it was).
inline void refuse(dalmo_sdk::Module& m, const std::string& text) {
    complain(m, text);
    m.set_result(-1);
}

}  // namespace module_line
