// The edit field's lines as the text of a text file, the way SAVEP writes
// them and the editor writes the file it was started on: the text columns
// without the control column and without blanks (and NULs) at their ends,
// UTF-8 (text_file::append_line_utf8), LF after each line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text_file {

// The text columns of a line of ed1 bytes (control column first), without
// the blanks and NULs at their end.
std::string_view line_body(const std::uint8_t* line, std::size_t ed1);

// One line of ed1 bytes (control column first), with its LF.
void append_field_line(std::string& out, const std::uint8_t* line, std::size_t ed1);

// A line that holds the command SAVEP and nothing else (in any case, with
// a leading '-' or a comment after a lone "/"): the command that writes the
// text file, which is no text of it.
bool is_write_command(const std::uint8_t* line, std::size_t ed1);
bool is_write_command(std::string_view body);

// The whole text file of a field of `lines` lines: lines 1 up to the last
// one with text, the write commands left out. A field without text is the
// empty file.
std::string field_text(const std::uint8_t* field, std::size_t ed1, std::size_t lines);
// The bodies (line_body) of the lines field_text writes, in their order.
std::vector<std::string_view> field_text_lines(const std::uint8_t* field, std::size_t ed1, std::size_t lines);

}  // namespace text_file
