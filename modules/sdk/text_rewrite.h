// Writing lines of the field back over the text file they were read from,
// so that what the user did not change stays as the file had it. A line
// that reads as a line of the file (the same text once tabs are expanded,
// the encoding decoded and the blanks at its end dropped) is written as
// that file line's bytes: its tabs, its UTF-8 or code page 437 bytes, its
// CR LF. The field's lines are matched to the file's in order (the longest
// common subsequence of the two), so that inserted, deleted and moved lines
// leave the others their bytes. The other lines are written as any text is
// (field_text.h), with the line end most of the file's lines have: CR LF
// when more lines end with CR LF than with LF. A file that began with a
// byte order mark keeps it, and a file whose last line had no line end
// still has none (or its lone CR).
//
// A code page 437 file stays one: its changed lines are written as code
// page 437 bytes, so that it reads back as it was read. Only when a changed
// line holds a byte that no line of such a file can hold (the tab, LF or CR
// pictures ○ ◙ ♪) is the whole file written as UTF-8, its kept lines
// carried over character for character, tabs and line ends included.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace text_file {

// The lines (code page 437, as the field holds them, without the control
// column and the blanks at their ends: line_body) written over `original`,
// the file's bytes as they are now.
std::string rewrite(const std::vector<std::string_view>& lines, std::string_view original);

// The text to write over the file at a host path: rewrite() over the file
// when it is a plain file, the lines as plain text (LF, UTF-8) when there
// is none or it is no plain file (a device, a pipe: nothing to keep). A
// file that is there but cannot be read gives "" and the reason in why, so
// that nothing of it is lost unseen.
std::string rewrite_file(const std::vector<std::string_view>& lines, const std::string& host_path,
                         std::string& why);

// The text a field that reads these bytes writes back as plain text
// (field_text): the lines decoded, up to the last with text, without the
// lines that hold only the command SAVEP. Two files with the same text
// here fill the field alike.
std::string as_field_text(std::string_view bytes);

}  // namespace text_file
