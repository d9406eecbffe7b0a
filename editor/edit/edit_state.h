// State of the editing functions (cursor keys, character entry, line
// editing, shadow pool) that lives for the whole run; the display reads some
// of it.
#pragma once
#include <cstdint>

namespace dm {

struct EditState {
    std::int16_t typing_shadow = 0;       // 0 none, 1..7 (F5 cycles)
    std::uint16_t shadow_edit_line = 0;   // line showing a shadow line as text
    std::uint16_t saved_shadow_entry = 0; // its own shadow_index entry meanwhile
    char deleted_line[256] = {};          // the line last deleted (and restored)
    std::int16_t block_state = 0;         // 0 none, 1 first corner, 2 second, 3 marked
    // The marking itself; block_line1 and block_line2 live in the shared
    // region (shm) because the block module reads them there.
    std::int16_t block_form = 0;          // 0 corner form, 1 word form
    std::uint8_t block_key = 185;         // code whose label the prompts show
    std::uint16_t block_col1 = 0, block_col2 = 0;  // columns of the two marks

    // LEFT presses at the first text column; the fourth in a row enters the
    // control column. Only a LEFT there after another key resets it.
    std::uint16_t left_press_count = 0;
    // The reference point (F7): saved first_col, cur_col, first_line,
    // cur_row. ref_c1 == 0 means none is set.
    std::uint16_t ref_c1 = 0, ref_c = 0, ref_r1 = 0, ref_r = 0;
    std::uint16_t return_column = 1;      // window column RETURN moves to
    std::int16_t number_entry = 0;        // set by TAB: digits pile up leftwards
    std::uint16_t paths_index = 0;        // entry of `paths` F4 selected last
};
extern EditState edit;

}  // namespace dm
