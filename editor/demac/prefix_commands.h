// The prefix key F2: every key a second meaning, mostly for demacs (facts
// about the editor pushed onto the tutstack, entries typed or written into
// the field, demacs started and steered, modes switched).
#pragma once
#include <cstdint>
#include <string>

namespace dm {

struct PrefixState {
    char tut_copy[256] = "";
    std::uint16_t bookmarks[9][4] = {};  // slots 1..8: first_line, cur_row, first_col, cur_col
    bool run_mode_active = false;
    std::int64_t start_time = 0;
    std::uint8_t system_byte = '2';
};
extern PrefixState prefix;

// Called by the dispatcher for CODE_PREFIX.
void prefix_command();
// A result of a prefix command: into entry tut_index, or appended.
void push_result(const std::string& text);
// The clock seconds of the start (push false) or the time since (true).
void take_time(bool push);
// Moves the cursor to the next occurrence of ch in the current line after
// the cursor (F2 C, control word c).
void find_char_in_line(std::uint8_t ch);
// The special-key dispatcher, for a key relayed by F2 y (set by the
// application).
void set_prefix_dispatcher(int (*dispatch)(int));

}  // namespace dm
