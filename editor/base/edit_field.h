// The edit field: ed2 lines of ed1 bytes (control column first) followed by
// the shadow area of ed3 slots, one block addressed with 16-bit arithmetic,
// and the shadow index that pairs edit lines with their shadow slots.
#pragma once
#include <cstdint>

#include "editor/base/state.h"

namespace dm {

// The limits every field keeps: ed1 <= 253, (ed2 + ed3) * ed1 <= 65,535,
// ed2 >= er3. ed1 is at least 2 (a control column and one text column).
bool dimensions_valid(long ed1, long ed2, long ed3, long er3);

// Carves the field and the shadow index out of the region's arena: 1, or -1
// when the size does not fit it (nothing is changed; the caller reports it).
int alloc_field(std::uint16_t line_length, std::uint16_t lines, std::uint16_t slots);
void clear_lines(std::uint16_t from);
// A blank field of shm's dimensions, the window at its start: 1 or -1 as
// alloc_field.
int new_field();
void init_shadows();
// The lowest free slot of the pool (1 .. shadow_max), 0 when every slot is
// taken. The search starts at a hint below which every slot is taken: the
// editor lowers it with every slot it frees (free_shadow_slot), and a new
// field, init_shadows and restore_invariants (after every module, which may
// free slots of its own) set it anew. The slots from the hint on are looked
// at, not taken on trust, so a slot that a module took is passed by.
std::uint16_t lowest_free_slot();
// Gives slot entry (field line ed2 + s, or 0 for none) back: its control
// byte becomes 0.
void free_shadow_slot(std::uint16_t entry);
void read_line(char* buffer, std::uint16_t n);
void write_line(const char* text, std::uint16_t n, std::uint16_t k);

// Byte k of field line n (1-based line, 0-based column).
inline std::uint8_t* line_ptr(std::uint16_t n) {
    return field + static_cast<std::uint16_t>((n - 1) * shm->ed1);
}
inline std::uint16_t current_line() { return static_cast<std::uint16_t>(shm->first_line + shm->cur_row - 1); }
inline std::uint16_t current_column() { return static_cast<std::uint16_t>(shm->first_col + shm->cur_col - 1); }
// The shadow line of edit line j, or null.
inline std::uint8_t* shadow_of(std::uint16_t j) {
    std::uint16_t s = shadow_index[j];
    return s ? line_ptr(s) : nullptr;
}

// After a module: brings dimensions, window, cursor and the shadow index
// back within their invariants, so no module value can make the editor
// write outside its screen or its field. Returns true when it had to mend.
// held_line and held_entry, when given, are an index entry the editor keeps
// aside for an edit line (shadow-line editing holds the entry of the line
// below while it shows a shadow line there): the entry is checked as that
// line's, before the index, and set to 0 when it names no taken slot; a
// held line outside the field sets both to 0.
bool restore_invariants(std::uint16_t prev_ed1, std::uint16_t prev_ed2, std::uint16_t prev_ed3,
                        std::uint16_t* held_line = nullptr, std::uint16_t* held_entry = nullptr);
// After a module: puts back the region's header (magic, layout version,
// size, table offset) from the editor's own copy of the layout, the
// editor's process id and the system directory as they were before the
// module, and points every key label that lies outside the region at its
// own text. Returns true when it had to mend.
bool restore_region_header(std::uint32_t editor_pid, const char* esysd);

}  // namespace dm
