#include "editor/edit/edit_display.h"

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"

namespace dm {

bool in_window(std::uint16_t line) {
    return line >= shm->first_line && line < shm->first_line + shm->er3;
}

void refresh_line_if_shown(std::uint16_t line) {
    if (in_window(line)) refresh_line(line);
}

void scroll_window(int direction) {
    scroll_rows(1, shm->er3, 1, direction);
    const auto shown = static_cast<std::uint16_t>(direction > 0 ? shm->first_line + shm->er3 - 1 : shm->first_line);
    refresh_line(shown);
}

bool shows_dotted(std::uint16_t line) {
    const std::uint8_t* p = line_ptr(line) + shm->first_col;
    if (p[0] != '.') return false;
    const int n = visible_columns();
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i)
        if (p[i] != '.') return false;
    return true;
}

void refresh_line_unless_echoed(std::uint16_t line, int from, int to, bool was_dotted) {
    if (shm->screen_off || !in_window(line)) return;
    const std::uint8_t* text = line_ptr(line);
    if (text[0] == '?' || edit.block_state > 1 || was_dotted || shows_dotted(line)) {
        refresh_line(line);
        return;
    }
    const int n = visible_columns();
    const int y = line - shm->first_line + 2;
    const std::uint8_t* sh = shadow_of(line);
    for (int col = from; col <= to; ++col) {
        const int wc = col - shm->first_col + 1;
        if (col < 1 || wc < 1 || wc > n) {
            refresh_line(line);
            return;
        }
        std::uint8_t shadow = ' ';
        if (sh) shadow = sh[0] != ' ' ? sh[0] : sh[col];
        const std::uint8_t* cell = platform::cell_at(shm->screen, y, wc + 8);
        if (cell[0] != text[col] || cell[1] != shm->attr_table[shadow]) {
            refresh_line(line);
            return;
        }
    }
}

void draw_header_columns() {
    auto put3 = [](char* d, unsigned v) {
        d[0] = v >= 100 ? static_cast<char>('0' + v / 100 % 10) : ' ';
        d[1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
        d[2] = static_cast<char>('0' + v % 10);
    };
    char b[6];
    put3(b, current_column());
    put3(b + 3, shm->first_col);
    write_screen(b, 6, shm->demac_level != 0 ? '8' : '4', 1, 4);
    const char digit = static_cast<char>('0' + edit.typing_shadow % 10);
    write_screen(&digit, 1, edit.typing_shadow ? static_cast<std::uint8_t>('0' + edit.typing_shadow) : ' ', 1, screen_width());
}

bool prompt_fits(int length) { return length <= shm->ec3; }

void wipe_prompt(int length) {
    if (prompt_fits(length)) draw_notice(screen.notice_shadow);
    else redraw();
}

void refresh_header() {
    hide_cursor();
    draw_header();
    cursor_for_mode();
}

}  // namespace dm
