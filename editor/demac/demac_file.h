// One demac's file: finding it by name (the data directory, demacpath, the
// folders DM and TUT of the system directory; "LIB-member" a library member,
// "*-member" one of the current file), reading it as keys and words, and
// go_to: a label of the current demac or another demac.
#pragma once
#include <cstdio>
#include <string>

namespace dm {

// Opens the demac: 1 with the file positioned at its first byte, 0 when it
// was not found (the user has been told). mode "rb" plays, "wb" records.
int open_demac(const char* name, const char* mode);
// A path of the system (at most 63 characters) opened as the player opens.
std::FILE* try_open(char* path, const char* mode);
// One byte of the demac file as a key (252 skipped); -1 at its end.
int next_file_byte();
// A word of the demac file: bytes up to '@', at most 99. False after a
// demac error (too long, or the file ended inside it).
bool read_word(std::string& word);
// "G<label>" jumps to the label in the current demac (none: all playback
// ends); any other target (a leading 'L' dropped) replaces the current
// demac by that one; an empty target does nothing.
void go_to(const std::string& target);

}  // namespace dm
