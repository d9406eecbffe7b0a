/*
 * Draws text, blanks and messages into shm->screen, a grid of character and attribute bytes whose
 * rows and columns count from 1; a shadow character picks the attribute from attr_table.
 * show_message splits a text into lines for put_text, which wraps and scrolls them, and the report
 * functions, ask and press_any_key build on it. dos_print writes like a plain terminal and also
 * works before there is a screen. give_video_view and take_video_view belong together: the second
 * finds a module's changes by comparing with what the first handed out.
 */
#include "editor/base/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "editor/base/hooks.h"
#include "editor/base/key_input.h"
#include "platform/codepage.h"

namespace dm {

ScreenState screen;

namespace {

std::string g_log;  // what went to "standard output", kept for a failed start

int screen_rows() { return shm->er3 + 2; }

// n blank cells from (row, col), as far as the row goes.
void blank_cells(int row, int col, int n, std::uint8_t attr) {
    platform::VideoState& v = shm->screen;
    if (row < 1 || row > platform::kScreenRowsMax || col < 1) return;
    // A start column beyond the grid makes n zero or negative, and the loop then writes nothing.
    n = std::min(n, platform::kWideColsMax - col + 1);
    std::uint8_t* p = platform::cell_at(v, row, col);
    for (int i = 0; i < n; ++i) { p[2 * i] = ' '; p[2 * i + 1] = attr; }
}

}  // namespace

void write_screen(const char* text, int n, std::uint8_t shadow, int row, int col) {
    if (shm->screen_off || n <= 0) return;
    if (row < 1 || row > platform::kScreenRowsMax || col < 1 || col > platform::kWideColsMax) return;
    n = std::min(n, platform::kWideColsMax - col + 1);
    std::uint8_t a = shm->attr_table[shadow];
    std::uint8_t* p = platform::cell_at(shm->screen, row, col);
    for (int i = 0; i < n; ++i) {
        p[2 * i] = static_cast<std::uint8_t>(text[i]);
        p[2 * i + 1] = a;
    }
}

void write_blanks(int n, std::uint8_t shadow, int row, int col) {
    if (shm->screen_off) return;
    blank_cells(row, col, n, shm->attr_table[shadow]);
}

void set_cursor(int row, int col) {
    shm->screen.cursor_row = static_cast<std::uint16_t>(std::clamp(row, 1, platform::kScreenRowsMax));
    // The column may be one past the last cell, where the cursor rests after a full row, so
    // whoever writes at the cursor has to check the column first.
    shm->screen.cursor_col = static_cast<std::uint16_t>(std::clamp(col, 1, platform::kWideColsMax + 1));
}

void get_cursor(int& row, int& col) {
    row = shm->screen.cursor_row;
    col = shm->screen.cursor_col;
}

void move_cursor(int rows, int cols) {
    int r, c;
    get_cursor(r, c);
    set_cursor(r + rows, c + cols);
}

void save_cursor() {
    screen.saved_row = shm->screen.cursor_row;
    screen.saved_col = shm->screen.cursor_col;
}

void restore_cursor() { set_cursor(screen.saved_row, screen.saved_col); }

void set_cursor_shape(int first, int last) {
    shm->screen.cursor_first = static_cast<std::uint8_t>(first);
    shm->screen.cursor_last = static_cast<std::uint8_t>(last);
}

void cursor_for_mode() { set_cursor_shape(screen.insert_mode ? 4 : 6, 7); }
void hide_cursor() { set_cursor_shape(16, 16); }

void scroll_area(int n, int top, int left, int bottom, int right, std::uint8_t attr) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, platform::kScreenRowsMax);
    right = std::min(right, platform::kWideColsMax);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1, width = right - left + 1;
    // An n of zero or less, or one as large as the area, blanks the whole area.
    if (n <= 0 || n >= height) n = height;
    platform::VideoState& v = shm->screen;
    // Goes from the top down so that a row is read before it is overwritten. With top 5, bottom 10
    // and n 2, rows 7 to 10 move to 5 to 8, and rows 9 and 10 are blanked below.
    for (int r = top; r + n <= bottom; ++r)
        std::memmove(platform::cell_at(v, r, left), platform::cell_at(v, r + n, left), width * 2);
    for (int r = bottom - n + 1; r <= bottom; ++r) blank_cells(r, left, width, attr);
}

// Rows count from 0 here: first 2 and last 4 are screen rows 3 to 5. A positive direction moves
// the text up, any other down. Unlike in scroll_area, an n of zero does nothing, and the freed
// rows get attribute 0.
void scroll_rows(int first, int last, int n, int direction) {
    int top = first + 1, bottom = last + 1;
    top = std::max(top, 1);
    bottom = std::min(bottom, platform::kScreenRowsMax);
    if (top > bottom || n <= 0) return;
    int height = bottom - top + 1;
    n = std::min(n, height);
    platform::VideoState& v = shm->screen;
    const int cols = platform::kWideColsMax;
    const int w = cols * 2;
    if (direction > 0) {
        for (int r = top; r + n <= bottom; ++r)
            std::memmove(platform::cell_at(v, r, 1), platform::cell_at(v, r + n, 1), w);
        for (int r = bottom - n + 1; r <= bottom; ++r) blank_cells(r, 1, cols, 0);
    } else {
        // Moving down starts at the bottom row; from the top, a copy would overwrite rows still to
        // be read.
        for (int r = bottom; r - n >= top; --r)
            std::memmove(platform::cell_at(v, r, 1), platform::cell_at(v, r - n, 1), w);
        for (int r = top; r < top + n; ++r) blank_cells(r, 1, cols, 0);
    }
}

void clear_screen(std::uint8_t shadow) {
    for (int r = 1; r <= screen_rows(); ++r) write_blanks(shm->ec3 + 8, shadow, r, 1);
    set_cursor(1, 1);
}

void clear_to_eol(std::uint8_t shadow) {
    int r, c;
    get_cursor(r, c);
    // A row is ec3 + 8 columns wide. With ec3 at 72, a cursor in column 1 leaves 80 cells to blank
    // and one in column 80 leaves 1.
    write_blanks(shm->ec3 - c + 9, shadow, r, c);
}

void bell() {
    if (console) console->bell();
}

int screen_width() { return platform::used_cols(shm->screen); }

int visible_columns() {
    return std::min<int>(shm->last_col - shm->first_col + 1, shm->ec3);
}

// Turns a window position into a screen position: row 1, column 1 is screen row 2, column 9. A
// column beyond ec3 stays at the last one.
void place_cursor(int r, int c) { set_cursor(r + 1, std::min<int>(c, shm->ec3) + 8); }

int is_blank(const char* text, int n) {
    for (int i = 0; i < n; ++i)
        if (text[i] != ' ') return 0;
    return 1;
}

void select_shadow(std::uint8_t ch) {
    // Anything but a space or '1' to '7' becomes '8', including '0' and '9'.
    shm->msg_shadow = (ch == ' ' || (ch >= '1' && ch <= '7')) ? ch : '8';
}

void put_text(const char* text, bool newline) {
    auto next_row = [] {
        int row, col;
        get_cursor(row, col);
        const auto shadow = static_cast<std::uint8_t>(shm->msg_shadow);
        if (row + 1 > shm->er3 + 2) {
            // Only the rows from msg_top down scroll, so what stands above the message area stays.
            scroll_area(1, shm->msg_top, 1, shm->er3 + 2, shm->ec3 + 8, shm->attr_table[shadow]);
            set_cursor(shm->er3 + 2, 1);
        } else {
            // The row is blanked as a row scrolled in would be: the text of
            // the window there would otherwise run on beside the message and
            // read as part of it ("Press any key! keys").
            write_blanks(shm->ec3 + 8, shadow, row + 1, 1);
            set_cursor(row + 1, 1);
        }
    };
    std::size_t rest = std::strlen(text);
    while (rest > 0) {
        int row, col;
        get_cursor(row, col);
        // After a row filled to its end the cursor is at ec3 + 9 and room is 0. The row is broken
        // only when more text follows, so a text that just fits does not scroll the area.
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
    // A copy is needed because each line feed is overwritten with a zero to end its part.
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
    // The key is only looked at first: anything but a space stays waiting for its proper reader. A
    // space is taken and stops the output for the question.
    if (!peek_key(k)) return;
    if (k.ch != ' ') return;
    take_peeked_key();
    put_text(" ", true);
    put_text("Continue operation (Y/N)? ", false);
    platform::PcKey a = direct_key();
    if ((a.ch == 'N' || a.ch == 'n') && hooks.leave) hooks.leave(1);  // returns when the user stays
    put_text("Y", true);
}

void press_any_key() {
    show_message("\nPress any key!");
    direct_key();
}

namespace {

void remember(const std::string& text, Kind kind) {
    screen.last_report.text = text;
    screen.last_report.kind = kind;
}

std::string formatted(const char* format, va_list args) {
    char text[256];
    // A text longer than 255 characters is cut to fit.
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace

void report(const std::string& text, Kind kind) {
    remember(text, kind);
    MessageShadow shadow(kind);
    show_message(text.c_str());
}

void report_and_wait(const std::string& text, Kind kind) {
    remember(text, kind);
    MessageShadow shadow(kind);
    show_message(text.c_str());
    press_any_key();
}

void reportf(Kind kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    report(text, kind);
}

void reportf_and_wait(Kind kind, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    report_and_wait(text, kind);
}

Key ask(const std::string& question, Answerer who) {
    remember(question, Kind::Question);
    MessageShadow shadow(Kind::Question);
    place_cursor(shm->er3 + 1, 1);
    // The row shows the question alone: a notice or a prompt there would
    // otherwise read as part of it ("Press y Exit from ...", "...?le ? REC").
    int row, col;
    get_cursor(row, col);
    // Blanking starts in column 1 but does not move the cursor, so the question begins in column
    // 9, where place_cursor put it.
    write_blanks(shm->ec3 + 8, kShadowQuestion, row, 1);
    show_message(question.c_str());
    // Answerer::User insists on the keyboard even while a demac plays; otherwise the demac may
    // give the answer.
    return who == Answerer::User ? keyboard_key() : read_key();
}

void dos_print(const char* text) {
    ensure_screen();
    g_log += text;
    // Without a console or a region the text goes to descriptor 1, converted to UTF-8. It is in
    // g_log either way.
    if (!console || !shm) {
        std::string out = platform::cp437_to_utf8(text);
        if (::write(1, out.data(), out.size()) < 0) {
        }
        return;
    }
    const int rows = std::clamp<int>(shm->screen.rows, 1, platform::kScreenRowsMax);
    const int cols = platform::used_cols(shm->screen);
    int row, col;
    get_cursor(row, col);
    row = std::clamp(row, 1, rows);
    auto newline = [&] {
        col = 1;
        if (++row > rows) {
            scroll_area(1, 1, 1, rows, cols, 0x07);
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
            // The wrap waits for the next character, so a line of exactly cols characters followed
            // by a line feed leaves no empty row.
            if (col > cols) newline();
            std::uint8_t* cell = platform::cell_at(shm->screen, row, col);
            cell[0] = c;
            // The colour already in the cell is kept; only attribute 0, black on black, is
            // replaced, since the text would be invisible.
            if (cell[1] == 0) cell[1] = 0x07;
            ++col;
        }
    }
    set_cursor(row, col);
}

namespace {

// The PC's screen as the module was given it.
dalmo::VideoCells g_given;

}  // namespace

void keep_screen_in_cells() {
    platform::VideoState& s = shm->screen;
    s.rows = static_cast<std::uint16_t>(std::clamp<int>(s.rows, 1, platform::kScreenRowsMax));
    s.cols = static_cast<std::uint16_t>(platform::used_cols(s));
    // Setting the cursor to its own position passes it through the limits of set_cursor.
    set_cursor(s.cursor_row, s.cursor_col);
}

void give_video_view() {
    const platform::VideoState& s = shm->screen;
    dalmo::VideoCells& v = shm->video;
    const int rows = std::clamp<int>(s.rows, 1, platform::kScreenRowsMax);
    v.rows = static_cast<std::uint16_t>(rows);
    // Copies all rows of the grid, not just those in use, because take_video_view compares them
    // all. Columns beyond kScreenCols are not handed out.
    for (int r = 1; r <= platform::kScreenRowsMax; ++r)
        std::memcpy(dalmo::cell_at(v, r, 1), platform::cell_at(s, r, 1), platform::kScreenCols * 2);
    v.cursor_row = s.cursor_row;
    // A cursor further right is given as one past the PC's columns. g_given keeps this limited
    // value, so a cursor the module leaves alone compares equal and the real column survives.
    v.cursor_col = static_cast<std::uint16_t>(std::min<int>(s.cursor_col, platform::kScreenCols + 1));
    v.cursor_first = s.cursor_first;
    v.cursor_last = s.cursor_last;
    // Has to come last, so that the copy holds everything the module is given, generation
    // included.
    g_given = v;
}

bool take_video_view() {
    platform::VideoState& s = shm->screen;
    const dalmo::VideoCells& v = shm->video;
    bool changed = false;
    for (int r = 1; r <= platform::kScreenRowsMax; ++r) {
        const std::size_t at = static_cast<std::size_t>((r - 1) * platform::kScreenCols * 2);
        const std::uint8_t* now = v.cells + at;
        const std::uint8_t* was = g_given.cells + at;
        if (std::memcmp(now, was, platform::kScreenCols * 2) == 0) continue;
        std::uint8_t* out = platform::cell_at(s, r, 1);
        for (int i = 0; i < platform::kScreenCols * 2; i += 2) {
            // A cell the module left alone is not copied back, so whatever the screen itself shows
            // there by now stays.
            if (now[i] == was[i] && now[i + 1] == was[i + 1]) continue;
            out[i] = now[i];
            out[i + 1] = now[i + 1];
            changed = true;
        }
    }
    if (v.cursor_row != g_given.cursor_row || v.cursor_col != g_given.cursor_col) {
        set_cursor(v.cursor_row, v.cursor_col);
        changed = true;
    }
    if (v.cursor_first != g_given.cursor_first || v.cursor_last != g_given.cursor_last) {
        set_cursor_shape(v.cursor_first, v.cursor_last);
        changed = true;
    }
    // The counter is compared, not copied: the screen's own count goes up by one, however far the
    // module moved its own.
    if (v.generation != g_given.generation) {
        s.generation++;
        changed = true;
    }
    return changed;
}

// The pointer leads into g_log and holds only until the next dos_print or forget_printed_log.
const char* printed_log() { return g_log.c_str(); }
void forget_printed_log() { g_log.clear(); }

void default_attributes() {
    // Every index starts as grey on black, so a shadow without a line of its own below, such as
    // the space, still gives readable text. The high digit of an attribute is the background, the
    // low one the foreground.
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
