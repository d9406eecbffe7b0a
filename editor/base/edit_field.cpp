#include "editor/base/edit_field.h"
#include "editor/base/field_changes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/base/hooks.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"

namespace dm {

namespace {

// Slots 1 .. free_hint - 1 are taken (see lowest_free_slot).
std::uint16_t free_hint = 1;

}  // namespace

bool dimensions_valid(long ed1, long ed2, long ed3, long er3) {
    if (ed1 < 2 || ed1 > 253 || ed2 < 1 || ed3 < 0) return false;
    if ((ed2 + ed3) * ed1 > 65535) return false;
    return ed2 >= er3;
}

int alloc_field(std::uint16_t line_length, std::uint16_t lines, std::uint16_t slots) {
    // A size the arena cannot hold is refused before anything changes: the
    // field the editor has stays (the caller reports the refusal).
    std::uint32_t bytes = static_cast<std::uint32_t>(lines + slots) * line_length;
    if (bytes == 0 || bytes > 65535 || lines + 1u > dalmo::kIndexCapacity) return -1;
    const bool playing = shm->demac_mode > 0;
    if (playing) suspend_demac();
    // The arena is fixed in the shared region; "allocating" carves it anew.
    shm->field_offset = dalmo::offset_of(*shm, shm->arena);
    shm->shadow_index_offset = dalmo::offset_of(*shm, shm->arena + dalmo::kFieldCapacity);
    field = shm->arena;
    shadow_index = reinterpret_cast<std::uint16_t*>(shm->arena + dalmo::kFieldCapacity);
    std::memset(field, 0, bytes);
    std::memset(shadow_index, 0, (lines + 1u) * sizeof(std::uint16_t));
    free_hint = 1;
    if (playing) resume_demac();
    return 1;
}

void clear_lines(std::uint16_t from) {
    for (std::uint32_t n = from; n <= shm->ed2; ++n) {
        std::uint8_t* p = line_ptr(static_cast<std::uint16_t>(n));
        p[0] = '*';
        std::memset(p + 1, ' ', shm->ed1 - 1u);
    }
}

void init_shadows() {
    std::memset(shadow_index + 1, 0, shm->ed2 * sizeof(std::uint16_t));
    std::uint16_t s = 1;
    for (; s <= shm->ed3 && s <= shm->ed2; ++s) line_ptr(shm->ed2 + s)[0] = 0;
    shm->shadow_max = s - 1;
    free_hint = 1;
}

std::uint16_t lowest_free_slot() {
    for (std::uint32_t s = std::max<std::uint16_t>(free_hint, 1); s <= shm->shadow_max; ++s) {
        if (line_ptr(static_cast<std::uint16_t>(shm->ed2 + s))[0] == 0) {
            free_hint = static_cast<std::uint16_t>(s);
            return free_hint;
        }
    }
    free_hint = static_cast<std::uint16_t>(shm->shadow_max + 1u);
    return 0;
}

void free_shadow_slot(std::uint16_t entry) {
    if (entry <= shm->ed2) return;
    line_ptr(entry)[0] = 0;
    free_hint = std::min<std::uint16_t>(free_hint, static_cast<std::uint16_t>(entry - shm->ed2));
}

int new_field() {
    if (alloc_field(shm->ed1, shm->ed2, shm->ed3) < 0) return -1;
    clear_lines(1);
    shm->first_line = shm->cur_row = shm->first_col = shm->cur_col = 1;
    fit_window_size();
    init_shadows();
    // An empty field holds nothing a file would have to keep.
    mark_field_kept();
    return 1;
}

void read_line(char* buffer, std::uint16_t n) {
    const std::uint8_t* p = line_ptr(n);
    std::uint16_t len = shm->ed1;
    std::uint16_t i = 0;
    for (; i < len && p[i]; ++i) buffer[i] = static_cast<char>(p[i]);
    for (; i < len; ++i) buffer[i] = 0;
    buffer[len] = 0;
}

void write_line(const char* text, std::uint16_t n, std::uint16_t k) {
    if (n < 1 || n > shm->ed2 + shm->ed3) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "\nLine number error! (%u)", n);
        show_message(msg);
        press_any_key();
        return;
    }
    if (k > shm->ed1) return;
    std::size_t room = shm->ed1 - k;
    std::size_t len = strnlen(text, room);
    std::memcpy(line_ptr(n) + k, text, len);
}

bool restore_region_header(std::uint32_t editor_pid, const char* esysd) {
    dalmo::Region& r = *shm;
    bool mended = false;
    auto put = [&](std::uint32_t& v, std::uint32_t want) {
        if (v != want) { v = want; mended = true; }
    };
    if (std::memcmp(r.magic, dalmo::kRegionMagic, sizeof r.magic) != 0) {
        std::memcpy(r.magic, dalmo::kRegionMagic, sizeof r.magic);
        mended = true;
    }
    put(r.layout_version, dalmo::kLayoutVersion);
    put(r.size, static_cast<std::uint32_t>(sizeof(dalmo::Region)));
    put(r.table_offset, dalmo::offset_of(r, r.table));
    put(r.editor_pid, editor_pid);
    // The system directory decides which programs run as modules.
    if (std::strncmp(r.esysd, esysd, sizeof r.esysd) != 0) {
        copy_text(r.esysd, esysd);
        mended = true;
    }
    for (int c = 0; c < 256; ++c) {
        if (r.key_labels[c] >= sizeof(dalmo::Region)) {
            r.key_labels[c] = dalmo::offset_of(r, r.key_label_text[c]);
            mended = true;
        }
        r.key_label_text[c][dalmo::kLabelBytes - 1] = 0;
    }
    return mended;
}

bool restore_invariants(std::uint16_t prev_ed1, std::uint16_t prev_ed2, std::uint16_t prev_ed3,
                        std::uint16_t* held_line, std::uint16_t* held_entry) {
    bool mended = false;
    auto fix = [&](std::uint16_t& v, long lo, long hi) {
        if (v < lo || v > hi) {
            v = static_cast<std::uint16_t>(v < lo ? lo : hi);
            mended = true;
        }
    };
    dalmo::Region& r = *shm;
    // Every text of the region ends inside its buffer.
    auto term = [](char* p, std::size_t n) { p[n - 1] = 0; };
    term(r.edisk, sizeof r.edisk); term(r.sysdrive, sizeof r.sysdrive);
    term(r.eout, sizeof r.eout); term(r.demac_path, sizeof r.demac_path);
    term(r.tempdisk, sizeof r.tempdisk); term(r.esysd, sizeof r.esysd);
    term(r.edit_file_name, sizeof r.edit_file_name); term(r.crt_exit, sizeof r.crt_exit);
    term(r.apu_text, sizeof r.apu_text); term(r.module_info, sizeof r.module_info);
    term(r.tutstack, sizeof r.tutstack); term(r.header_title, sizeof r.header_title);
    // The blanks text is blanks again for the next module.
    std::memset(r.blanks, ' ', sizeof r.blanks - 1);
    r.blanks[sizeof r.blanks - 1] = 0;
    keep_screen_in_cells();
    // Before the first field (the key labels at start-up) there is no window.
    if (!field) return false;
    // The field stays where alloc_field put it; the dimensions must still
    // describe a field inside the arena.
    if (!dimensions_valid(r.ed1, r.ed2, r.ed3, 1)) {
        r.ed1 = prev_ed1;
        r.ed2 = prev_ed2;
        r.ed3 = prev_ed3;
        mended = true;
    }
    r.field_offset = dalmo::offset_of(r, field);
    r.shadow_index_offset = dalmo::offset_of(r, shadow_index);
    if (r.last_line != r.ed2 || r.last_col != r.ed1 - 1) mended = true;
    r.last_line = r.ed2;
    r.last_col = r.ed1 - 1;
    // The window's size is the editor's, fitted to the parameters, the
    // terminal and the field; the rest of the window is mended below.
    if (fit_window_size()) mended = true;
    fix(r.first_line, 1, r.ed2 - r.er3 + 1);
    fix(r.cur_row, 1, r.er3);
    // The window never starts further right than needed to show the last
    // column: a row would otherwise keep cells no redraw clears.
    fix(r.first_col, 1, std::max<long>(1, static_cast<long>(r.last_col) - r.ec3 + 1));
    // Typing in the last window column, or in the last column of the field,
    // leaves the cursor one place past it; that place is legal.
    fix(r.cur_col, 0, r.ec3 + 1);
    if (r.cur_col == 0 && r.first_col != 1) { r.cur_col = 1; mended = true; }
    if (r.first_col + r.cur_col - 1 > r.last_col + 1) {
        r.cur_col = static_cast<std::uint16_t>(r.last_col - r.first_col + 2);
        mended = true;
    }
    std::uint16_t max_slots = std::min(r.ed3, r.ed2);
    fix(r.shadow_max, 0, max_slots);
    {
        // An index entry must name a taken slot of the shadow area, no slot
        // may belong to two lines, and a taken slot belongs to a line (one
        // that lost its owner would never be given out again).
        static std::uint8_t owner_seen[65536 / 8 + 1];
        std::memset(owner_seen, 0, sizeof owner_seen);
        auto own = [&](std::uint16_t& e) {
            if (!e) return;
            bool ok = e > r.ed2 && e <= r.ed2 + r.shadow_max && line_ptr(e)[0] != 0;
            if (ok && (owner_seen[e >> 3] & (1 << (e & 7)))) ok = false;
            if (!ok) { e = 0; mended = true; return; }
            owner_seen[e >> 3] |= static_cast<std::uint8_t>(1 << (e & 7));
        };
        // The held entry goes back into the index later: its slot is taken
        // and belongs to its line, though no index entry names it now.
        if (held_line && held_entry && *held_line) {
            if (*held_line > r.ed2) {
                *held_line = *held_entry = 0;
                mended = true;
            }
            own(*held_entry);
        }
        for (std::uint32_t j = 1; j <= r.ed2; ++j) own(shadow_index[j]);
        // The module may have freed and taken slots: the search for a free
        // one starts again at the lowest.
        std::uint32_t lowest_free = 0;
        for (std::uint32_t e = r.ed2 + 1u; e <= r.ed2 + r.shadow_max; ++e) {
            std::uint8_t* slot = line_ptr(static_cast<std::uint16_t>(e));
            if (slot[0] != 0 && !(owner_seen[e >> 3] & (1 << (e & 7)))) { slot[0] = 0; mended = true; }
            if (slot[0] == 0 && !lowest_free) lowest_free = e - r.ed2;
        }
        free_hint = static_cast<std::uint16_t>(lowest_free ? lowest_free : r.shadow_max + 1u);
        shadow_index[0] = 0;
    }
    if (r.msg_top < 1 || r.msg_top > r.er3 + 2) { r.msg_top = 1; mended = true; }
    r.screen.rows = static_cast<std::uint16_t>(r.er3 + 2);
    return mended;
}

}  // namespace dm
