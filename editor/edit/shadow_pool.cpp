#include "editor/edit/shadow_pool.h"

#include <cstdio>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"

namespace dm {

int attach_shadow_line(std::uint16_t line) {
    // A line has one shadow line at most; a second would leak the first.
    if (shadow_index[line]) return 1;
    if (const std::uint16_t s = lowest_free_slot()) {
        shadow_index[line] = shm->ed2 + s;
        std::memset(line_ptr(shadow_index[line]), ' ', shm->ed1);
        return 1;
    }
    clear_screen(' ');
    bell();
    report("Not space anymore for special display lines!", Kind::Error);
    reportf_and_wait(Kind::Error, "\nMax=%d (Use REDIM, please!)", shm->shadow_max);
    redraw();
    return -1;
}

void release_blank_shadow_line(std::uint16_t line) {
    const std::uint16_t s = shadow_index[line];
    if (!s) return;
    std::uint8_t* p = line_ptr(s);
    for (std::uint16_t i = 0; i < shm->ed1; ++i)
        if (p[i] != ' ') return;
    free_shadow_slot(s);
    shadow_index[line] = 0;
}

int count_shadow_lines() {
    int n = 0;
    for (std::uint32_t j = 1; j <= shm->ed2; ++j) n += shadow_index[j] != 0;
    return n;
}

namespace {

void shadow_edit_on() {
    const std::uint16_t line = current_line();
    // The line below must exist and be on the screen.
    if (line >= shm->last_line || shm->cur_row >= shm->er3) return;
    const std::uint16_t below = line + 1;
    std::memcpy(edit.deleted_line, line_ptr(below), shm->ed1);
    edit.deleted_line[shm->ed1] = 0;
    edit.shadow_edit_line = below;
    edit.saved_shadow_entry = shadow_index[below];
    shadow_index[below] = 0;
    edit.typing_shadow = 0;
    if (!shadow_index[line] && attach_shadow_line(line) < 0) {
        shadow_index[below] = edit.saved_shadow_entry;
        edit.shadow_edit_line = 0;
        refresh_line(below);  // the pool's redraw showed it as the shadow line
        return;
    }
    std::memcpy(line_ptr(below), line_ptr(shadow_index[line]), shm->ed1);
    refresh_line(below);
}

void shadow_edit_off() {
    const std::uint16_t shown = edit.shadow_edit_line;
    const std::uint16_t line = shown - 1;
    std::uint8_t text[256];
    std::memcpy(text, line_ptr(shown), shm->ed1);
    // Copied as write_line copies, up to a zero byte: a zero control byte
    // would mark the slot free while the line still names it.
    if (shadow_index[line] || attach_shadow_line(line) >= 0)
        std::memcpy(line_ptr(shadow_index[line]), text, strnlen(reinterpret_cast<char*>(text), shm->ed1));
    std::memcpy(line_ptr(shown), edit.deleted_line, shm->ed1);
    // Typing with a typing shadow on the shown line took a slot for it
    // meanwhile; the line gets its own entry back, so that slot is freed.
    if (shadow_index[shown] != edit.saved_shadow_entry) free_shadow_slot(shadow_index[shown]);
    shadow_index[shown] = edit.saved_shadow_entry;
    release_blank_shadow_line(line);
    edit.shadow_edit_line = 0;
    refresh_line_if_shown(line);
    refresh_line_if_shown(shown);
}

}  // namespace

void shadow_edit() {
    if (edit.shadow_edit_line == 0) shadow_edit_on();
    else shadow_edit_off();
}

void forget_shadow_edit() {
    edit.shadow_edit_line = 0;
    edit.saved_shadow_entry = 0;
}

}  // namespace dm
