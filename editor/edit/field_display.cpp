#include "editor/edit/field_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/edit/block_paint.h"
#include "editor/edit/edit_state.h"

namespace dm {

namespace {

const char* double_line() {
    // Built once and kept, so the pointer stays valid; callers may write at most 256 characters
    // from it.
    static const std::string line(256, static_cast<char>(205));
    return line.data();
}

void (*after_redraw)() = nullptr;

}  // namespace

void set_after_redraw(void (*after)()) { after_redraw = after; }

void redraw() {
    hide_cursor();
    draw_header();
    int n = visible_columns();
    for (int r = 1; r <= shm->er3; ++r) show_line(static_cast<std::uint16_t>(shm->first_line + r - 1), n);
    draw_notice(screen.notice_shadow);
    place_cursor(shm->cur_row, shm->cur_col);
    cursor_for_mode();
    if (after_redraw) after_redraw();
}

void header_disk(char* out, const char* edisk) {
    // The bounded length keeps the read inside edisk even when no terminator is found there.
    const std::size_t n = strnlen(edisk, sizeof shm->edisk);
    // The end of a path says which directory it is; its beginning, cut,
    // reads like another directory.
    if (n <= kHeaderDiskWidth) {
        std::snprintf(out, kHeaderDiskWidth + 1, "%*.*s", int(kHeaderDiskWidth), int(n), edisk);
        return;
    }
    std::memcpy(out, "...", 3);
    // A path of 25 characters is copied from offset 10, which gives its last 15 behind the dots;
    // out must hold 19 bytes.
    std::memcpy(out + 3, edisk + n - (kHeaderDiskWidth - 3), kHeaderDiskWidth - 3);
    out[kHeaderDiskWidth] = 0;
}

void draw_header() {
    time_string(keys.time_text);
    std::uint8_t mark = ' ', shadow = '4';
    if (shm->demac_level != 0) {
        mark = static_cast<std::uint8_t>('0' + shm->demac_level);
        shadow = '8';
    }
    char disk[kHeaderDiskWidth + 1];
    header_disk(disk, shm->edisk);
    char buf[160];
    int len = std::snprintf(buf, sizeof buf, "%c%c %3u%3u %s %s %18.18s%4d%4d ",
                            screen.prefix_mark, mark, unsigned(current_column()),
                            unsigned(shm->first_col), shm->header_title, keys.time_text,
                            disk, shm->last_line, shm->last_col);
    len = std::min(len, 79);
    write_screen(buf, len, shadow, 1, 1);
    // On a screen wider than 80 the bar runs on to the right edge, where
    // the typing shadow's digit stands.
    const int last = screen_width();
    if (last > 80) write_blanks(last - 80, shadow, 1, 80);
    char digit[8];
    std::snprintf(digit, sizeof digit, "%d", edit.typing_shadow);
    write_screen(digit, 1, edit.typing_shadow ? static_cast<std::uint8_t>('0' + edit.typing_shadow) : ' ', 1, last);
    shm->msg_shadow = kShadowNormal;
}

void draw_notice(std::uint8_t shadow) {
    const int row = shm->er3 + 2;
    const int width = shm->ec3 + 8;
    write_blanks(width, ' ', row, 1);
    if (!screen.notice_text) return;
    const int n = static_cast<int>(std::strlen(screen.notice_text));
    if (n <= width) {
        write_screen(screen.notice_text, n, shadow, row, 1);
        return;
    }
    write_screen(screen.notice_text, width - 1, shadow, row, 1);
    write_screen(&kNoticeCutMark, 1, shadow, row, width);
}

bool notice_is_cut() {
    return screen.notice_text && std::strlen(screen.notice_text) > static_cast<std::size_t>(shm->ec3 + 8);
}

void show_whole_notice() {
    const std::string text = screen.notice_text ? screen.notice_text : "";
    // The rows above the notice line scroll up under the text; the header
    // stays.
    const std::int16_t top = shm->msg_top;
    shm->msg_top = 2;
    set_cursor(shm->er3 + 2, 1);
    {
        MessageShadow shadow(screen.notice_shadow);
        // As the notice line shows them: a line feed in it is its glyph.
        put_text(text.c_str(), false);
        press_any_key();
    }
    shm->msg_top = top;
    redraw();
}

void show_line(std::uint16_t j, int n) {
    int y = j - shm->first_line + 2;
    const std::uint8_t* line = line_ptr(j);
    char label[16];
    if (j == edit.shadow_edit_line && j != 0) std::memcpy(label, "Shadow:", 7);
    else std::snprintf(label, sizeof label, "%6u ", unsigned(j));
    label[7] = static_cast<char>(line[0]);
    if (line[0] == '?') {
        write_blanks(shm->ec3 + 8, ' ', y, 1);
        return;
    }
    write_screen(label, 8, '2', y, 1);
    if (shm->last_col < shm->ec3) write_blanks(shm->ec3 - shm->last_col, '7', y, shm->last_col + 9);
    if (n > 0) {
        const char* p = reinterpret_cast<const char*>(line + shm->first_col);
        bool dotted = p[0] == '.';
        for (int i = 0; dotted && i < n; ++i) dotted = p[i] == '.';
        if (dotted) {
            write_screen(double_line(), n, ' ', y, 9);
        } else if (!shadow_index[j]) {
            write_screen(p, n, ' ', y, 9);
        } else {
            const std::uint8_t* sh = line_ptr(shadow_index[j]);
            if (sh[0] != ' ') {
                write_screen(p, n, sh[0], y, 9);
            } else {
                const std::uint8_t* s = sh + shm->first_col;
                for (int i = 0; i < n;) {
                    int k = i + 1;
                    while (k < n && s[k] == s[i]) ++k;
                    write_screen(p + i, k - i, s[i], y, i + 9);
                    i = k;
                }
            }
        }
    }
    if (edit.block_state > 1) paint_block(j);
}

void refresh_line(std::uint16_t j) {
    // Line j must stand in the window, since the screen row is computed from it without a check.
    set_cursor(j - shm->first_line + 2, 1);
    clear_to_eol(' ');
    show_line(j, visible_columns());
}

void window_resized(bool at_main_wait) {
    // Without a field there is nothing to draw, and away from the main wait other output may be on
    // the screen; the flag keeps the request.
    if (!at_main_wait || !field) {
        window_size.refit_pending = true;
        return;
    }
    window_size.refit_pending = false;
    if (console && console->too_small()) return;
    fit_window_size();
    redraw();
}

}  // namespace dm
