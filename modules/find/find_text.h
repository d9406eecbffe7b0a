// What FIND and REPLACE read and compare: the words of the activated line
// with texts in double quotes, and the one case rule of both (letters
// without regard to case, the letters of code page 437 with a case pair
// too: ä Ä, ö Ö, å Å, ü Ü, é É, æ Æ, ç Ç, ñ Ñ; every other byte exactly).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace find_text {

// A byte as the search compares it.
std::uint8_t fold(std::uint8_t c);

// The first column k >= from (columns 1 .. last_col of a line; byte 0 is
// the control column) where needle stands in line, or 0.
std::size_t find_in(const std::uint8_t* line, std::size_t last_col, const std::string& needle, std::size_t from);

struct Word {
    std::string text;
    bool quoted = false;  // written in double quotes ("" is an empty text)
};

struct Words {
    std::vector<Word> words;
    std::string error;  // not empty: the line cannot be read so
};

// The command part of a line (control column first; after the 0xFE mark
// when there is one) as words: blanks and commas separate them, as the
// editor splits a line; a '"' opens a text that runs to the next '"' and
// keeps its blanks and commas, "" inside it standing for a '"'. An unquoted
// lone "/" ends the command; the rest of the line is commentary.
Words quoted_words(const std::string& line);

}  // namespace find_text
