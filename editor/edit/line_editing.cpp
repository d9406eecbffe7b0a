#include "editor/edit/line_editing.h"

#include <algorithm>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/hooks.h"
#include "editor/edit/block_paint.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "editor/edit/field_display.h"

namespace dm {

namespace {

void make_fresh_line(std::uint16_t n) {
    std::uint8_t* l = line_ptr(n);
    l[0] = '*';
    std::memset(l + 1, ' ', shm->ed1 - 1u);
}

// Inserting or deleting lines shifts the rows below the cursor; their
// number fields still show the old numbers. With a painted block the paint
// moved too, so those rows are shown whole.
void renumber_rows(int from_row) {
    for (int r = from_row; r <= shm->er3; ++r) {
        const std::uint16_t j = static_cast<std::uint16_t>(shm->first_line + r - 1);
        if (edit.block_state > 1) refresh_line(j);
        else show_line(j, 0);
    }
}

// One blank enters at column p, columns p..last_col-1 move right, the
// character of last_col is dropped.
void shift_right(std::uint8_t* l, int p) {
    const int last = shm->last_col;
    if (p > last) return;
    std::memmove(l + p + 1, l + p, last - p);
    l[p] = ' ';
}

// Column p is removed, the rest moves left, a blank enters at last_col.
void shift_left(std::uint8_t* l, int p) {
    const int last = shm->last_col;
    if (p > last) return;
    std::memmove(l + p, l + p + 1, last - p);
    l[last] = ' ';
}

}  // namespace

bool columns_blank(const std::uint8_t* text, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (text[i] != ' ') return false;
    return true;
}

int text_length(const std::uint8_t* line) {
    int n = shm->last_col;
    while (n >= 1 && line[n] == ' ') --n;
    return n;
}

void release_two(std::uint16_t first, std::uint16_t second) {
    release_blank_shadow_line(first);
    release_blank_shadow_line(second);
}

int insert_blank() {
    const std::uint16_t line = current_line();
    const int p = current_column();
    const int last = shm->last_col;
    // Past the last column there is no place for a blank.
    if (p > last) {
        bell();
        return -1;
    }
    std::uint8_t* l = line_ptr(line);
    if (settings.insert_lines != 0) {
        const int w = std::min<int>(shm->ec3, last);
        if (!columns_blank(l, w, last)) {
            if (insert_line() < 0) return -1;
            if (current_line() != line) --shm->cur_row;
            split_or_join();
            // On the last edit line, or where the split is refused, the end
            // of L stays: it would be pushed off.
            if (l[last] != ' ') {
                bell();
                return -1;
            }
        }
    } else if (l[last] != ' ') {
        bell();
        return -1;
    }
    shift_right(l, p);
    if (std::uint8_t* sh = shadow_of(line)) {
        shift_right(sh, p);
        release_blank_shadow_line(line);
    }
    refresh_line_if_shown(line);
    return 1;
}

void delete_character() {
    if (edit.block_state != 0) {
        cancel_block();
        return;
    }
    const std::uint16_t line = current_line();
    const int p = current_column();
    // Past the last column there is no character to remove.
    if (p > shm->last_col) return;
    shift_left(line_ptr(line), p);
    if (std::uint8_t* sh = shadow_of(line)) {
        shift_left(sh, p);
        release_blank_shadow_line(line);
    }
    refresh_line_if_shown(line);
}

void erase_to_end() {
    if (edit.block_state == 3) {
        if (hooks.block_operation) hooks.block_operation(-1, 0);
        return;
    }
    const std::uint16_t line = current_line();
    const int p = current_column();
    const int end = shm->ed1 - 1;
    if (std::uint8_t* sh = shadow_of(line); sh && !columns_blank(sh, p, end)) {
        // The first press takes the attributes, the second the text.
        std::memset(sh + p, ' ', end - p + 1);
        release_blank_shadow_line(line);
        refresh_line_if_shown(line);
        return;
    }
    erase_from_cursor(line);
}

void erase_from_cursor(std::uint16_t line) {
    const int p = current_column();
    const int end = shm->ed1 - 1;
    if (p <= end) std::memset(line_ptr(line) + p, ' ', end - p + 1);
    refresh_line_if_shown(line);
}

int insert_line() {
    const std::uint16_t line = current_line();
    const std::uint16_t last = shm->last_line;
    if (line >= last) return 1;
    if (edit.shadow_edit_line != 0) shadow_edit();
    if (!columns_blank(line_ptr(last), 1, shm->last_col)) {
        bell();
        return -1;
    }
    const std::uint32_t moved = last - 1u - line;  // lines L+1 .. last-1
    std::memmove(line_ptr(line + 2), line_ptr(line + 1), moved * shm->ed1);
    make_fresh_line(line + 1);
    free_shadow_slot(shadow_index[last]);
    std::memmove(&shadow_index[line + 2], &shadow_index[line + 1], moved * sizeof(std::uint16_t));
    shadow_index[line + 1] = 0;
    if (edit.block_state != 0 && line <= shm->block_line1) {
        if (shm->block_line1 < last) ++shm->block_line1;
        if (shm->block_line2 < last) ++shm->block_line2;
    }
    if (shm->cur_row < shm->er3) {
        if (!shm->screen_off) {
            scroll_rows(shm->cur_row + 1, shm->er3, 1, -1);
            refresh_line(line + 1);
            renumber_rows(shm->cur_row + 2);
        }
        ++shm->cur_row;
    }
    return 1;
}

void delete_line() {
    if (edit.shadow_edit_line != 0) {
        shadow_edit();
        return;
    }
    const std::uint16_t line = current_line();
    const std::uint16_t last = shm->last_line;
    std::memcpy(edit.deleted_line, line_ptr(line), shm->ed1);
    edit.deleted_line[shm->ed1] = 0;
    const std::uint32_t moved = last - static_cast<std::uint32_t>(line);  // lines L+1 .. last
    std::memmove(line_ptr(line), line_ptr(line + 1), moved * shm->ed1);
    make_fresh_line(last);
    free_shadow_slot(shadow_index[line]);
    std::memmove(&shadow_index[line], &shadow_index[line + 1], moved * sizeof(std::uint16_t));
    shadow_index[last] = 0;
    if (edit.block_state != 0 && line < shm->block_line1) {
        if (shm->block_line1 > 1) --shm->block_line1;
        if (shm->block_line2 > 1) --shm->block_line2;
    }
    if (shm->cur_row < shm->er3 && !shm->screen_off) {
        scroll_rows(shm->cur_row, shm->er3, 1, 1);
        renumber_rows(shm->cur_row);
    }
    refresh_line(static_cast<std::uint16_t>(shm->first_line + shm->er3 - 1));
}

void split_or_join() {
    const std::uint16_t line = current_line();
    if (line >= shm->last_line) return;
    const std::uint16_t next = line + 1;
    bool shadows = false;
    if (shadow_index[line] || shadow_index[next]) {
        shadows = true;
        if (!shadow_index[line] && attach_shadow_line(line) < 0) shadows = false;
        else if (!shadow_index[next] && attach_shadow_line(next) < 0) shadows = false;
    }
    const int p = current_column();
    const int last = shm->last_col;
    std::uint8_t* a = line_ptr(line);
    std::uint8_t* b = line_ptr(next);
    std::uint8_t* sa = shadows ? shadow_of(line) : nullptr;
    std::uint8_t* sb = shadows ? shadow_of(next) : nullptr;
    bool changed = false;
    if (p > last || columns_blank(a, p, last)) {
        // Join, when the next line's text fits with a column to spare.
        const int n = text_length(b);
        if (last - p + 1 >= n + 1) {
            std::memcpy(a + p, b + 1, n);
            std::memset(b + 1, ' ', last);
            if (shadows) {
                std::memcpy(sa + p, sb + 1, n);
                std::memset(sb + 1, ' ', last);
            }
            changed = true;
        }
    } else if (columns_blank(b, 1, last)) {
        // Split. From the control column the line's ed1 characters go into
        // the ed1 - 1 text columns of the next line: its last character has
        // no place, so the split is refused unless that column is blank.
        const bool lost = p == 0 && (a[last] != ' ' || (shadows && sa[last] != ' '));
        if (lost) {
            bell();
        } else {
            const int len = p == 0 ? last : last - p + 1;
            std::memcpy(b + 1, a + p, len);
            std::memset(a + p, ' ', last - p + 1);
            if (shadows) {
                std::memcpy(sb + 1, sa + p, len);
                std::memset(sa + p, ' ', last - p + 1);
            }
            changed = true;
        }
    }
    if (shadows) release_two(line, next);
    if (changed) {
        refresh_line_if_shown(line);
        if (shm->cur_row < shm->er3) refresh_line_if_shown(next);
    }
}

}  // namespace dm
