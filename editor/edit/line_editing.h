// Editing of whole lines and characters in place: what is pushed past the
// last column or the last line is lost, so insertions first check that it
// is blank. Shadow lines move with their text where the operation says so.
// All work on the current line L and column p unless a line is named.
#pragma once
#include <cstdint>

namespace dm {

// 1, or -1 when refused (bell).
int insert_blank();
void delete_character();
void erase_to_end();
void erase_from_cursor(std::uint16_t line);
// 1, or -1 when refused because the last edit line holds text (bell).
int insert_line();
void delete_line();
void split_or_join();
void release_two(std::uint16_t first, std::uint16_t second);

// True when columns from..to of the bytes are all blank (an empty range is).
bool columns_blank(const std::uint8_t* text, int from, int to);
// Length of the text columns 1..last_col without trailing blanks.
int text_length(const std::uint8_t* line);

}  // namespace dm
