#include "editor/base/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/app/startup.h"
#include "editor/edit/block_paint.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/shadow_pool.h"
#include "platform/codepage.h"

namespace dm {

ScreenState screen;

namespace {

std::string g_log;  // what went to "standard output", kept for a failed start

const char* double_line() {
    static const std::string line(256, static_cast<char>(205));
    return line.data();
}

int screen_rows() { return shm->er3 + 2; }

void blank_cells(int row, int col, int n, std::uint8_t attr) {
    platform::VideoState& v = shm->video;
    if (row < 1 || row > platform::kScreenRowsMax || col < 1) return;
    n = std::min(n, platform::kScreenCols - col + 1);
    std::uint8_t* p = platform::cell_at(v, row, col);
    for (int i = 0; i < n; ++i) { p[2 * i] = ' '; p[2 * i + 1] = attr; }
}

}  // namespace

void write_screen(const char* text, int n, std::uint8_t shadow, int row, int col) {
    if (shm->screen_off || n <= 0) return;
    if (row < 1 || row > platform::kScreenRowsMax || col < 1 || col > platform::kScreenCols) return;
    n = std::min({n, 80, platform::kScreenCols - col + 1});
    std::uint8_t a = shm->attr_table[shadow];
    std::uint8_t* p = platform::cell_at(shm->video, row, col);
    for (int i = 0; i < n; ++i) {
        p[2 * i] = static_cast<std::uint8_t>(text[i]);
        p[2 * i + 1] = a;
    }
}

void set_cursor(int row, int col) {
    shm->video.cursor_row = static_cast<std::uint16_t>(std::clamp(row, 1, platform::kScreenRowsMax));
    shm->video.cursor_col = static_cast<std::uint16_t>(std::clamp(col, 1, platform::kScreenCols + 1));
}

void get_cursor(int& row, int& col) {
    row = shm->video.cursor_row;
    col = shm->video.cursor_col;
}

void move_cursor(int rows, int cols) {
    int r, c;
    get_cursor(r, c);
    set_cursor(r + rows, c + cols);
}

void save_cursor() {
    screen.saved_row = shm->video.cursor_row;
    screen.saved_col = shm->video.cursor_col;
}

void restore_cursor() { set_cursor(screen.saved_row, screen.saved_col); }

void set_cursor_shape(int first, int last) {
    shm->video.cursor_first = static_cast<std::uint8_t>(first);
    shm->video.cursor_last = static_cast<std::uint8_t>(last);
}

void cursor_for_mode() { set_cursor_shape(screen.insert_mode ? 4 : 6, 7); }
void hide_cursor() { set_cursor_shape(16, 16); }

void scroll_area(int n, int top, int left, int bottom, int right, std::uint8_t attr) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, platform::kScreenRowsMax);
    right = std::min(right, platform::kScreenCols);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1, width = right - left + 1;
    if (n <= 0 || n >= height) n = height;
    platform::VideoState& v = shm->video;
    for (int r = top; r + n <= bottom; ++r)
        std::memmove(platform::cell_at(v, r, left), platform::cell_at(v, r + n, left), width * 2);
    for (int r = bottom - n + 1; r <= bottom; ++r) blank_cells(r, left, width, attr);
}

void scroll_rows(int first, int last, int n, int direction) {
    int top = first + 1, bottom = last + 1;
    top = std::max(top, 1);
    bottom = std::min(bottom, platform::kScreenRowsMax);
    if (top > bottom || n <= 0) return;
    int height = bottom - top + 1;
    n = std::min(n, height);
    platform::VideoState& v = shm->video;
    const int w = platform::kScreenCols * 2;
    if (direction > 0) {
        for (int r = top; r + n <= bottom; ++r)
            std::memmove(platform::cell_at(v, r, 1), platform::cell_at(v, r + n, 1), w);
        for (int r = bottom - n + 1; r <= bottom; ++r) blank_cells(r, 1, 80, 0);
    } else {
        for (int r = bottom; r - n >= top; --r)
            std::memmove(platform::cell_at(v, r, 1), platform::cell_at(v, r - n, 1), w);
        for (int r = top; r < top + n; ++r) blank_cells(r, 1, 80, 0);
    }
}

void clear_screen(std::uint8_t shadow) {
    for (int r = 1; r <= screen_rows(); ++r) write_screen(shm->blanks, shm->ec3 + 8, shadow, r, 1);
    set_cursor(1, 1);
}

void clear_to_eol(std::uint8_t shadow) {
    int r, c;
    get_cursor(r, c);
    write_screen(shm->blanks, shm->ec3 - c + 9, shadow, r, c);
}

void bell() {
    if (console) console->bell();
}

int visible_columns() {
    return std::min<int>(shm->last_col - shm->first_col + 1, shm->ec3);
}

void redraw() {
    hide_cursor();
    draw_header();
    int n = visible_columns();
    for (int r = 1; r <= shm->er3; ++r) show_line(static_cast<std::uint16_t>(shm->first_line + r - 1), n);
    draw_notice(screen.notice_shadow);
    place_cursor(shm->cur_row, shm->cur_col);
    cursor_for_mode();
}

void header_disk(char* out, const char* edisk) {
    const std::size_t n = strnlen(edisk, sizeof shm->edisk);
    // The end of a path says which directory it is; its beginning, cut,
    // reads like another directory.
    if (n <= kHeaderDiskWidth) {
        std::snprintf(out, kHeaderDiskWidth + 1, "%*.*s", int(kHeaderDiskWidth), int(n), edisk);
        return;
    }
    std::memcpy(out, "...", 3);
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
    char digit[8];
    std::snprintf(digit, sizeof digit, "%d", edit.typing_shadow);
    write_screen(digit, 1, edit.typing_shadow ? static_cast<std::uint8_t>('0' + edit.typing_shadow) : ' ', 1, 80);
    shm->msg_shadow = ' ';
    check_alarm(keys.time_text);
}

void draw_notice(std::uint8_t shadow) {
    int row = shm->er3 + 2;
    write_screen(shm->blanks, shm->ec3 + 8, ' ', row, 1);
    if (screen.notice_text)
        write_screen(screen.notice_text, static_cast<int>(std::strlen(screen.notice_text)), shadow, row, 1);
}

void show_line(std::uint16_t j, int n) {
    int y = j - shm->first_line + 2;
    const std::uint8_t* line = line_ptr(j);
    char label[16];
    if (j == edit.shadow_edit_line && j != 0) std::memcpy(label, "Shadow:", 7);
    else std::snprintf(label, sizeof label, "%6u ", unsigned(j));
    label[7] = static_cast<char>(line[0]);
    if (line[0] == '?') {
        write_screen(shm->blanks, shm->ec3 + 8, ' ', y, 1);
        return;
    }
    write_screen(label, 8, '2', y, 1);
    if (shm->last_col < shm->ec3) write_screen(shm->blanks, shm->ec3 - shm->last_col, '7', y, shm->last_col + 9);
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
    set_cursor(j - shm->first_line + 2, 1);
    clear_to_eol(' ');
    show_line(j, visible_columns());
}

void place_cursor(int r, int c) { set_cursor(r + 1, std::min<int>(c, shm->ec3) + 8); }

int is_blank(const char* text, int n) {
    for (int i = 0; i < n; ++i)
        if (text[i] != ' ') return 0;
    return 1;
}

void select_shadow(std::uint8_t ch) {
    shm->msg_shadow = (ch == ' ' || (ch >= '1' && ch <= '7')) ? ch : '8';
}

void put_char(std::uint8_t ch) {
    std::uint16_t line = current_line(), col = current_column();
    std::uint8_t* p = line_ptr(line);
    if (edit.typing_shadow > 0) {
        select_shadow(static_cast<std::uint8_t>('0' + edit.typing_shadow));
        if (ch == ' ') ch = p[col];
    }
    // Echo straight through put_text: a typed line feed (Ctrl-J) is a
    // character of the field, not a new message row.
    screen.sbuf[0] = static_cast<char>(ch);
    screen.sbuf[1] = 0;
    put_text(screen.sbuf, false);
    p[col] = ch;
    if (edit.typing_shadow > 0) {
        if (!shadow_index[line] && attach_shadow_line(line) < 0) return;
        line_ptr(shadow_index[line])[col] = static_cast<std::uint8_t>('0' + edit.typing_shadow);
    } else if (shadow_index[line]) {
        line_ptr(shadow_index[line])[col] = ' ';
        release_blank_shadow_line(line);
    }
}

void put_text(const char* text, bool newline) {
    auto next_row = [] {
        int row, col;
        get_cursor(row, col);
        if (row + 1 > shm->er3 + 2) {
            scroll_area(1, shm->msg_top, 1, shm->er3 + 2, shm->ec3 + 8, shm->attr_table[shm->msg_shadow & 0xFF]);
            set_cursor(shm->er3 + 2, 1);
        } else {
            set_cursor(row + 1, 1);
        }
    };
    std::size_t rest = std::strlen(text);
    while (rest > 0) {
        int row, col;
        get_cursor(row, col);
        int room = shm->ec3 - col + 9;
        if (room <= 0) {
            next_row();
            continue;
        }
        if (rest > static_cast<std::size_t>(room)) {
            write_screen(text, room, static_cast<std::uint8_t>(shm->msg_shadow), row, col);
            text += room;
            rest -= room;
            next_row();
        } else {
            write_screen(text, static_cast<int>(rest), static_cast<std::uint8_t>(shm->msg_shadow), row, col);
            set_cursor(row, col + static_cast<int>(rest));
            rest = 0;
        }
    }
    if (newline) next_row();
}

void show_message(const char* text) {
    char work[256];
    copy_text(work, text);
    char* part = work;
    for (char* p = work; *p; ++p) {
        if (*p == '\n') {
            *p = 0;
            put_text(part, true);
            part = p + 1;
        }
    }
    if (*part) put_text(part, false);
    if (!shm->space_break_flag) return;
    platform::PcKey k;
    if (!peek_key(k)) return;
    if (k.ch != ' ') return;
    take_peeked_key();
    put_text(" ", true);
    put_text("Continue operation (Y/N)? ", false);
    platform::PcKey a = direct_key();
    if (a.ch == 'N' || a.ch == 'n') leave_editor(1);  // returns when the user stays
    put_text("Y", true);
}

void dos_print(const char* text) {
    ensure_screen();
    g_log += text;
    if (!console || !shm) {
        std::string out = platform::cp437_to_utf8(text);
        if (::write(1, out.data(), out.size()) < 0) {
        }
        return;
    }
    int rows = std::max<int>(shm->video.rows, 1);
    int row, col;
    get_cursor(row, col);
    auto newline = [&] {
        col = 1;
        if (++row > rows) {
            scroll_area(1, 1, 1, rows, platform::kScreenCols, 0x07);
            row = rows;
        }
    };
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') newline();
        else if (c == '\r') col = 1;
        else if (c == '\a') bell();
        else if (c == '\b') col = std::max(1, col - 1);
        else {
            if (col > platform::kScreenCols) newline();
            std::uint8_t* cell = platform::cell_at(shm->video, row, col);
            cell[0] = c;
            if (cell[1] == 0) cell[1] = 0x07;
            ++col;
        }
    }
    set_cursor(row, col);
}

const char* printed_log() { return g_log.c_str(); }

void default_attributes() {
    std::memset(shm->attr_table, 0x07, sizeof shm->attr_table);
    auto& a = shm->attr_table;
    a['0'] = 0x07;
    a['1'] = 0x4F;  // errors, prompts, notice: white on red
    a['2'] = 0x03;  // line numbers: cyan
    a['3'] = 0x0E;  // yellow
    a['4'] = 0x1F;  // header, word block: white on blue
    a['5'] = 0x6F;  // questions, alarm: white on brown
    a['6'] = 0x0A;  // bright green
    a['7'] = 0x70;  // outside the text, corner block: black on grey
    a['8'] = 0x2F;  // header while a demac runs: white on green
    a['9'] = 0x0C;  // bright red
}

}  // namespace dm
