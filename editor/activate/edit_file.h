// Edit files (.EDT): the field saved as fixed-length records of ed1 bytes:
// a header, the ed2 lines, and the shadow lines with their owners. DM reads
// them itself; writing is a save request to the module CLEAR.
#pragma once
#include <cstddef>

namespace dm {

// A typed file name becomes a path: with a colon unchanged; beginning with
// a dot under esysd (its final backslash removed); otherwise under edisk.
void compose_data_path(char* dest, std::size_t cap, const char* name);
// The path of a file name typed to a command: a host word (a name that
// begins with "/", "./", "../" or "~/", platform::is_host_word) is the DOS
// path of that host file on the drive that holds it; any other name goes
// through compose_data_path. False, and reported, when no drive holds it.
bool compose_file_name(char* dest, std::size_t cap, const char* name);
// Appends ext unless the last name of the path (after its last '\', '/'
// or ':') has a dot of its own.
void default_extension(char* path, std::size_t cap, const char* ext);

int load_edit_file(const char* name);
// 1 when the module wrote the file, -1 when the path or the module failed
// (each reports its own failure).
int save_request(const char* name, int first, int second);
int autosave(const char* name);

}  // namespace dm
