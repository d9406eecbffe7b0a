// Short answers read on the message line below the edit window.
#pragma once

namespace dm {

// Edits a field of n characters (1..80) whose initial contents come from
// answer; keys come through the key reader, so a playing demac can answer.
// There is no cancel: every key but LEFT, Backspace and RETURN is stored as
// the character of its code. The answer (at most n characters, trailing
// blanks removed) is written back, so answer must hold n + 1 bytes. Leaves
// the message shadow at '5'.
void prompt_field(const char* message, char* answer, int n);
// A line typed on the keyboard only (a playing demac cannot answer), as the
// console's buffered input read it: at most n - 1 characters, Backspace
// deletes, Esc empties the line, Enter ends; a full line or a character it
// cannot take sounds the bell. answer must hold n bytes.
void prompt_line(const char* message, char* answer, int n);

}  // namespace dm
