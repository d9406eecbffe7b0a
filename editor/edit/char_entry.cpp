#include "editor/edit/char_entry.h"

#include <cstdint>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/edit/cursor_movement.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/line_editing.h"
#include "editor/edit/prompts.h"
#include "editor/edit/shadow_pool.h"

namespace dm {

namespace {

// The echo of a typed character and its store in the field; the typing
// shadow goes into the line's shadow line, which is taken or given back.
void put_char(std::uint8_t ch) {
    std::uint16_t line = current_line(), col = current_column();
    std::uint8_t* p = line_ptr(line);
    if (edit.typing_shadow > 0) {
        select_shadow(static_cast<std::uint8_t>('0' + edit.typing_shadow));
        if (ch == ' ') ch = p[col];
    }
    // Echo straight through put_text: a typed line feed (Ctrl-J) is a
    // character of the field, not a new message row.
    const char echo[2] = {static_cast<char>(ch), 0};
    put_text(echo, false);
    p[col] = ch;
    if (edit.typing_shadow > 0) {
        if (!shadow_index[line] && attach_shadow_line(line) < 0) return;
        line_ptr(shadow_index[line])[col] = static_cast<std::uint8_t>('0' + edit.typing_shadow);
    } else if (shadow_index[line]) {
        line_ptr(shadow_index[line])[col] = ' ';
        release_blank_shadow_line(line);
    }
}

bool is_number_char(std::uint8_t ch) { return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-'; }

// After TAB: the number ends in the column before the cursor, each digit
// pushes the ones before it one column left into the blank in front.
int enter_number_char(std::uint8_t ch) {
    const std::uint16_t line = current_line();
    const int p = current_column();
    std::uint8_t* l = line_ptr(line);
    int k = p - 1;
    while (k > 0 && l[k] != ' ') --k;
    if (k <= 0 || l[k - 1] != ' ') {
        bell();
        edit.number_entry = 0;
        return -1;
    }
    const bool was_dotted = shows_dotted(line);
    std::memmove(l + k, l + k + 1, p - 1 - k);
    l[p - 1] = ch;
    if (k < shm->first_col) {
        // The number reaches left of the window: no echo there.
        refresh_line_if_shown(line);
        return 1;
    }
    place_cursor(shm->cur_row, k - shm->first_col + 1);
    char echo[256];
    std::memcpy(echo, l + k, p - k);
    echo[p - k] = 0;
    put_text(echo, false);
    refresh_line_unless_echoed(line, k, p - 1, was_dotted);
    return 1;
}

// Stores and echoes ch at the cursor and steps the cursor right.
void type_at_cursor(std::uint8_t ch) {
    const std::uint16_t line = current_line();
    const int col = current_column();
    const bool was_dotted = shows_dotted(line);
    place_cursor(shm->cur_row, shm->cur_col);
    put_char(ch);
    refresh_line_unless_echoed(line, col, col, was_dotted);
    ++shm->cur_col;
}

// The control column fills downwards: after the character the cursor goes
// one line down in column 0.
void enter_control_char(std::uint8_t ch) {
    const std::uint16_t line = current_line();
    place_cursor(shm->cur_row, 0);
    put_char(ch);
    refresh_line_if_shown(line);
    if (shm->cur_row < shm->er3) {
        ++shm->cur_row;
    } else if (shm->first_line < shm->last_line - shm->er3 + 1) {
        ++shm->first_line;
        scroll_window(1);
    }
}

bool insert_mode_on() { return settings.insert_type != 0 && screen.insert_mode != 0; }

// The typed character does not fit on L: the last word of L goes to the next
// line, starting at the window's first column, and ch follows it.
int word_wrap(std::uint8_t ch) {
    const std::uint16_t line = current_line();
    if (line >= shm->last_line) {
        bell();
        return -1;
    }
    // With a one-row window the cursor stands on row 0 while a line is
    // opened below L; a refusal after that puts the window back on L.
    auto refuse = [](bool sound) {
        if (sound) bell();
        if (shm->cur_row == 0) {
            shm->cur_row = 1;
            --shm->first_line;
            if (!shm->screen_off) scroll_window(-1);
        }
        return -1;
    };
    if (!columns_blank(line_ptr(line + 1), 1, shm->last_col)) {
        if (settings.insert_lines == 0 || !insert_mode_on()) {
            bell();
            shm->cur_col = static_cast<std::uint16_t>(visible_columns());
            return -1;
        }
        if (shm->cur_row == shm->er3) {
            // Scroll first, so that the new line comes below L in the window.
            cursor_down();
            --shm->cur_row;
        }
        if (insert_line() < 0) return refuse(false);  // insert_line has sounded the bell
        --shm->cur_row;
    }
    std::uint8_t* l = line_ptr(line);
    const int p = current_column();
    int k = p - 1;
    while (k > 10 && l[k] != ' ') --k;
    if (k <= 10) return refuse(true);
    // The carried word and the typed character must fit on the next line
    // within the window; a longer word (one that began left of the window)
    // is not carried.
    const int len = p - 1 - k;
    if (len >= visible_columns()) return refuse(true);
    std::memcpy(line_ptr(line + 1) + shm->first_col, l + k + 1, len);
    std::memset(l + k + 1, ' ', len);
    if (shm->cur_row < shm->er3) {
        ++shm->cur_row;
    } else {
        ++shm->first_line;
        scroll_rows(1, shm->er3, 1, 1);
    }
    refresh_line_if_shown(line);
    refresh_line_if_shown(line + 1);
    shm->cur_col = static_cast<std::uint16_t>(len + 1);
    type_at_cursor(ch);
    return 1;
}

int type_character(std::uint8_t ch) {
    if (shm->cur_col == 0) {
        enter_control_char(ch);
        return 1;
    }
    const std::uint8_t control = line_ptr(current_line())[0];
    if (control == '!' || control == '_') return -1;
    if (shm->cur_col <= shm->ec3 && current_column() <= shm->last_col) {
        if (insert_mode_on() && insert_blank() < 0) return -1;
        type_at_cursor(ch);
        return 1;
    }
    return word_wrap(ch);
}

}  // namespace

int enter_character(int code) {
    const std::uint8_t ch = static_cast<std::uint8_t>(code);
    int result;
    if (edit.number_entry && is_number_char(ch)) {
        result = enter_number_char(ch);
    } else {
        edit.number_entry = 0;
        result = type_character(ch);
    }
    return result;
}

void enter_key_code() {
    if (keys.entered_code == 0) {
        place_cursor(shm->er3 + 1, 1);
        {
            MessageShadow shadow(Kind::Error);
            char answer[8] = "";
            prompt_field("Enter key code: ", answer, 5);
            if (answer[0] == 0) keys.entered_code = line_ptr(current_line())[current_column()];
            else keys.entered_code = static_cast<std::int16_t>(parse_number(answer));
            draw_notice(kShadowError);
        }
        place_cursor(shm->cur_row, shm->cur_col);
    }
    enter_character(keys.entered_code & 0xFF);
}

}  // namespace dm
