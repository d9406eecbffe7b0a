/*
 * Reads the key after the prefix and carries out its second meaning: special keys go to one
 * switch, characters to another, and a character without a case there types the text of a
 * parameter. Names, slots and other operands come from further key reads. Results leave through
 * push_result, into the entry chosen by demac.tut_index or onto the end of the tutstack. Cursor
 * commands keep cur_row and cur_col relative to the window, whose origin is first_line and
 * first_col, and they redraw when they move that origin.
 */
#include "editor/demac/prefix_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/activate/activation.h"
#include "editor/activate/block.h"
#include "editor/activate/builtin_commands.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_keys.h"
#include "editor/activate/program_starts.h"
#include "editor/base/edit_field.h"
#include "editor/base/hooks.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/demac/playback.h"
#include "editor/demac/recording.h"
#include "editor/demac/tutstack.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/cursor_movement.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/line_editing.h"
#include "editor/edit/line_refs.h"
#include "editor/edit/shadow_pool.h"
#include "platform/clock.h"

namespace dm {

PrefixState prefix;

namespace {

// The dispatcher's entry point for a relayed special key.
int (*g_dispatch)(int) = nullptr;

std::string num_text(long n) {
    // A 64-bit long needs at most 20 characters with its sign, so the number and its NUL fit.
    char b[24];
    std::snprintf(b, sizeof b, "%ld", n);
    return b;
}

// Read through the key reader up to RETURN; at most 32 characters.
std::string read_name() {
    std::string s;
    for (;;) {
        const Key k = read_key();
        if (k.is(CODE_RETURN)) break;
        s += static_cast<char>(k.code);
        // The 32nd character ends the name at once and no RETURN is read for it; a RETURN that
        // follows goes to the next reader of keys.
        if (s.size() >= 32) break;
    }
    return s;
}

void type_text(const std::string& t) {
    // Taken as unsigned char, so that codes above 127 reach enter_character as positive numbers.
    for (unsigned char c : t) enter_character(c);
}

// Overwrites the line from the cursor on, without inserting, and drops what would pass last_col.
// col counts in the line and wc in the window, because the text may run on in the line after it
// has left the window.
void write_entry_at_cursor(const std::string& t) {
    const std::uint16_t line = current_line();
    int col = current_column();
    int wc = shm->cur_col;
    std::uint8_t* l = line_ptr(line);
    for (unsigned char c : t) {
        if (col > shm->last_col) break;
        l[col] = c;
        if (wc >= 1 && wc <= shm->ec3 - 1) {
            const char ch = static_cast<char>(c);
            write_screen(&ch, 1, kShadowNormal, shm->cur_row + 1, wc + 8);
        }
        ++col;
        ++wc;
    }
    // The cursor follows the text only while it stays in the window: with ec3 72 and cur_col 70,
    // two characters move it to 72, but three give 73 and leave it at 70.
    if (wc <= shm->ec3) shm->cur_col = static_cast<std::uint16_t>(std::max(1, wc));
    refresh_line_if_shown(line);
}

// The column where the next word begins, or 0.
int next_word_column() {
    const std::uint8_t* l = line_ptr(current_line());
    // The first loop leaves the word under the cursor, the second skips the blanks. In "ab  cd"
    // with the cursor in column 1, c stops at 3 and then at 5, the result. Behind the last word c
    // passes last_col, which gives 0.
    int c = current_column();
    while (c <= shm->last_col && l[c] != ' ') ++c;
    while (c <= shm->last_col && l[c] == ' ') ++c;
    return c <= shm->last_col ? c : 0;
}

// Works in two steps: the first press goes to the right edge of the window, or to last_col if that
// comes sooner, and only a press at the edge moves the window.
void page_right() {
    if (shm->cur_col < shm->ec3) {
        shm->cur_col = static_cast<std::uint16_t>(std::min<int>(shm->ec3, shm->last_col - shm->first_col + 1));
        return;
    }
    if (shm->first_col + shm->ec3 - 1 >= shm->last_col) return;
    // The last window ends exactly at last_col: with ec3 72, last_col 160 and first_col 73, the
    // smaller of 145 and 89 is taken, and columns 89 to 160 are shown.
    shm->first_col = static_cast<std::uint16_t>(
        std::min<int>(shm->first_col + shm->ec3, shm->last_col - shm->ec3 + 1));
    redraw();
}

// The first press goes to the bottom row; pressed there, it goes to the line after the last text
// line, with some of the text still in view above it.
void bottom_or_after_text() {
    if (shm->cur_row < shm->er3) {
        shm->cur_row = shm->er3;
        return;
    }
    const int n = last_text_line();
    if (n < shm->er3) {
        shm->first_line = 1;
        shm->cur_row = static_cast<std::uint16_t>(std::max(1, n + 1));
    } else {
        // Line n + 1 is wanted, and row 8 of a window that begins at n - 6 is that line: for n =
        // 100, 94 + 8 - 1 = 101. Near the end of the field the window stops at top and the row is
        // worked out again: with top 89 it is 13, and 89 + 13 - 1 is 101 too.
        int first = n - 6, row = 8;
        const int top = shm->last_line - shm->er3 + 1;
        if (first > top) {
            first = top;
            row = n - first + 2;
        }
        shm->first_line = static_cast<std::uint16_t>(std::max(1, first));
        // When the text fills the last line there is no line after it: row comes out as er3 + 1
        // and is held at er3.
        shm->cur_row = static_cast<std::uint16_t>(std::clamp(row, 1, int(shm->er3)));
    }
    redraw();
}

// Activates the current line, steps down one and repeats. The run ends with '.' at the keyboard, a
// negative result, run_mode cleared while a line was active, or no line left below.
void run_mode() {
    shm->run_mode = 1;
    while (shm->run_mode) {
        if (key_waiting()) {
            // One key is looked at before each line, straight from the keyboard rather than
            // through read_key. A key other than '.' does not stop the run.
            if (keyboard_key().is_char('.')) {
                shm->run_mode = 0;
                break;
            }
        }
        const int r = activate();
        shm->module_info[0] = 0;
        if (r < 0) shm->run_mode = 0;
        if (!shm->run_mode) break;
        if (r == kActivationRedrawLine) refresh_line(current_line());
        // With line_jump set, the cursor stays where the activation left it instead of going one
        // line down.
        if (!activation.line_jump) {
            if (shm->cur_row + 1 > shm->er3) {
                if (shm->first_line + 1 > shm->last_line - shm->er3 + 1) {
                    shm->run_mode = 0;
                } else {
                    ++shm->first_line;
                    redraw();
                }
            } else {
                ++shm->cur_row;
            }
        }
        if (r == kActivationNone || r == kActivationRedraw) redraw();
        // No key is read until the run ends: the screen follows it at the
        // console's frame rate.
        if (console) console->flush_throttled();
    }
    redraw();
}

void special_second(int k) {
    switch (k) {
        case CODE_PREFIX: page_right(); break;
        case CODE_KEYCODE: keys.entered_code = 0; enter_key_code(); break;
        case CODE_RETURN: edit.return_column = shm->cur_col; break;
        case CODE_INSLINE:
            // The saved deleted line is written only if a line could be opened for it; otherwise
            // it would overwrite the current line.
            if (insert_line() >= 0) {
                write_line(edit.deleted_line, current_line(), 0);
                redraw();
            }
            break;
        case CODE_INSERT: settings.insert_type = 1; break;
        case CODE_DELETE: settings.insert_type = 0; break;
        case CODE_DOWN: bottom_or_after_text(); break;
        case CODE_EXEC: run_mode(); break;
        case CODE_HELP: help_module_start("???"); redraw(); break;
        case CODE_BLOCK: block_key(CODE_WORDS); break;
        case CODE_END: erase_to_end(); break;
        default: break;
    }
}

// A relayed key is carried out with no demac mode and the relay flag set;
// both are back when it is done, however it ends.
class RelayScope {
public:
    RelayScope() : mode_(shm->demac_mode) {
        // demac_functions tests for just this pair, mode 0 with relay set, and returns before its
        // menu, so a relayed F2 T asks nothing.
        shm->demac_mode = 0;
        player.relay = true;
    }
    ~RelayScope() {
        shm->demac_mode = mode_;
        player.relay = false;
    }
    // A copy would restore the mode a second time, at the end of its own life.
    RelayScope(const RelayScope&) = delete;
    RelayScope& operator=(const RelayScope&) = delete;

private:
    std::int16_t mode_;
};

// A special key is carried out and "SK" pushed in its place; a character is not entered but pushed
// as the result, so the demac can tell the two apart and go on from there.
void relay_key() {
    const Key k = key_from_caller();
    if (k.special) {
        {
            // The inner block ends before push_result, so the demac mode is back by the time the
            // result is stored.
            const RelayScope relay;
            if (g_dispatch) g_dispatch(k.code);
        }
        push_result("SK");
    } else {
        push_result(std::string(1, static_cast<char>(k.code)));
    }
}

void prefix_l(int k) {
    switch (k) {
        case '1': push_result(num_text(current_line())); break;
        case '2': push_result(num_text(current_column())); break;
        case '3': push_result(num_text(shm->first_line)); break;
        case '4': push_result(num_text(shm->first_col)); break;
        case '5': push_result(num_text(shm->last_line)); break;
        case '6': push_result(num_text(shm->last_col)); break;
        case '7': push_result(num_text(shm->shadow_max)); break;
        case '8': {
            long n = 0;
            // Counts the used slots of shadow_index; slots run from 1, and 0 marks a free one.
            for (int i = 1; i <= shm->ed2; ++i) n += shadow_index[i] != 0;
            push_result(num_text(n));
            break;
        }
        case 'O': screen_restore(); break;
        case 'o': shm->screen_off = 1; break;
        case 'R': case 'r': case 'D': {
            // The slot key is read before it is checked, so a wrong one is used up and does not
            // become the next command.
            const int slot = read_key().code - '0';
            if (slot < 1 || slot > 8) break;
            // b[0] also tells whether the slot is taken: lines count from 1, so 0 means empty.
            // That is why D clears this one value and r tests it before moving.
            std::uint16_t* b = prefix.bookmarks[slot];
            if (k == 'R') {
                b[0] = shm->first_line; b[1] = shm->cur_row; b[2] = shm->first_col; b[3] = shm->cur_col;
            } else if (k == 'D') {
                b[0] = 0;
            } else if (b[0] != 0) {
                shm->first_line = b[0]; shm->cur_row = b[1]; shm->first_col = b[2]; shm->cur_col = b[3];
                redraw();
            }
            break;
        }
        default: break;
    }
}

void char_second(int k) {
    const std::uint16_t line = current_line();
    const std::uint8_t* l = line_ptr(line);
    const int col = current_column();
    switch (k) {
        case '!': start_demac_words({"/" + read_name()}); break;
        case ';': start_demac_words({"/" + read_name(), "@"}); break;
        case 'M': case 'm': start_demac_words({"/" + std::string(1, static_cast<char>(read_key().code))}); break;
        case 'T': case 't': demac_functions(); break;
        case 'y': relay_key(); break;
        case '#': type_text(tut_entry(read_key().code - '0')); break;
        case '=': write_entry_at_cursor(tut_entry(1)); break;
        case '@': {
            const int c = read_key().code;
            if (c == '!') copy_text(prefix.tut_copy, shm->tutstack);
            else if (c == '&') {
                // Both texts and the NUL must fit in 256 bytes: a joint length of 255 is still
                // appended, while 256 leaves the tutstack as it was, without a message.
                if (std::strlen(prefix.tut_copy) + std::strlen(shm->tutstack) < 256)
                    append_text(shm->tutstack, prefix.tut_copy);
            } else if (c == '~') {
                if (const int w = next_word_column()) {
                    shm->cur_col = static_cast<std::uint16_t>(w - shm->first_col + 1);
                    fit_window();
                }
            } else {
                write_entry_at_cursor(tut_entry(c - '0'));
            }
            break;
        }
        case '0': shm->tutstack[0] = 0; break;
        // Chooses the entry for the next result only, since push_result resets it; '0' goes back
        // to appending.
        case 'i': demac.tut_index = static_cast<std::int16_t>(read_key().code - '0'); break;
        case 'R': case 'r': push_result(num_text(line) + "@" + num_text(col)); break;
        case 'L': prefix_l(read_key().code); break;
        case 'X': {
            // Trailing blanks are left out. If nothing but blanks follows, end stops at col - 1
            // and an empty entry is pushed, so the count of entries still grows as the demac
            // expects.
            int end = shm->last_col;
            while (end >= col && l[end] == ' ') --end;
            push_result(end >= col ? std::string(reinterpret_cast<const char*>(l) + col, end - col + 1) : "");
            break;
        }
        case 'w': {
            if (l[col] == ' ') {
                push_result(" ");
                break;
            }
            // Widens from the cursor to both sides up to a blank or the field's edge: in "let abc
            // x" with the cursor in column 6, a becomes 5 and b 7, which gives "abc".
            int a = std::max(col, 1), b = a;  // never the control column
            while (a > 1 && l[a - 1] != ' ') --a;
            while (b < shm->last_col && l[b + 1] != ' ') ++b;
            push_result(std::string(reinterpret_cast<const char*>(l) + a, b - a + 1));
            break;
        }
        case 'x': push_result(std::string(1, static_cast<char>(l[col]))); break;
        case 'l': {
            char label[40];
            key_label(read_key().code, label, sizeof label);
            push_result(label);
            break;
        }
        case '%': {
            char v[256] = "";
            get_param(read_name().c_str(), v, sizeof v);
            push_result(v);
            break;
        }
        case 'o': {
            char v[256] = "";
            if (!get_param("edisk", v, sizeof v)) std::snprintf(v, sizeof v, "%sD\\", shm->esysd);
            push_result(v);
            break;
        }
        case 'd': push_result(shm->edisk); break;
        case 'g': push_result(shm->sysdrive); break;
        case 'h': push_result(shm->tempdisk); break;
        case '^': push_result(shm->esysd); break;
        case 132: push_result(settings.apu_path); break;
        case '~': push_result(std::string(1, static_cast<char>(prefix.system_byte))); break;
        case '/': take_time(true); break;
        case '&': {
            std::string name = read_name();
            // W and a number stand for a tutstack entry: W2 saves under the name held in entry 2.
            // An empty entry saves nothing.
            if (!name.empty() && name[0] == 'W') name = tut_entry(static_cast<int>(parse_number(name.c_str() + 1)));
            if (!name.empty()) autosave(name.c_str());
            break;
        }
        case 'P': case 'p': keys.entered_code = l[col]; break;
        case 'C': case 'c': {
            const Key c = read_key();
            // The key-code key as operand stands for entered_code. After F2 P on an 'A' that is
            // 65, so F2 C with this key finds the next 'A'.
            find_char_in_line(static_cast<std::uint8_t>(c.is(CODE_KEYCODE) ? keys.entered_code : c.code));
            break;
        }
        case 'W': {
            const int w = next_word_column();
            // Moves only to a word that begins inside the window, so the window stays put; F2 @ ~
            // has no such limit and calls fit_window.
            if (w && w >= shm->first_col && w < shm->first_col + shm->ec3)
                shm->cur_col = static_cast<std::uint16_t>(w - shm->first_col + 1);
            break;
        }
        case 'B': shm->cur_col = 1; shm->first_col = 1; redraw(); break;
        case 'E': case 'e': cursor_end(); break;
        case 'D': edit.ref_c1 = 0; break;
        case 'A': settings.insert_lines = 1; break;
        case 'a': settings.insert_lines = 0; break;
        case 'I': screen.insert_mode = 0; settings.insert_type = 1; cursor_for_mode(); break;
        case 'b': reset_editing_modes(); redraw(); break;
        case 'S': case 's': shadow_edit(); break;
        case 'J': case 'j': block_operation(-1, -1); break;
        case 'Q': demac.demac_hide = 1; break;
        case 'q': demac.demac_hide = 0; break;
        case 'u': screen.notice_shadow = static_cast<std::uint8_t>(read_key().code); break;
        case 'v': keys.banner_now = 1; break;
        case '_': shm->alarm_given = 0; break;
        default: {
            // A key without a meaning of its own is looked up as a parameter: '5' types the text
            // of M5, and without that parameter nothing happens. A new case above therefore hides
            // the parameter of the same letter.
            char name[3] = {'M', static_cast<char>(k), 0};
            char v[256];
            if (get_param(name, v, sizeof v)) type_text(v);
            break;
        }
    }
}

}  // namespace

void set_prefix_dispatcher(int (*dispatch)(int)) { g_dispatch = dispatch; }

void push_result(const std::string& text) {
    if (demac.tut_index >= 1) {
        const int n = demac.tut_index;
        // Reset before the entry is set, so the choice holds for one result even if set_entry
        // overflows.
        demac.tut_index = 0;
        set_entry(text, n);
        return;
    }
    tut_append(text);
}

void take_time(bool push) {
    if (!push) {
        prefix.start_time = platform::now_seconds();
        return;
    }
    // Seconds and milliseconds of one reading of the calendar clock: from
    // two clocks the value would fall back as one second turns.
    const std::int64_t now = platform::calendar_ms();
    char b[40];
    // The milliseconds always take three digits, so the result reads as one number: start_time
    // 1000 and now 1005042 give 5 and 042, pushed as "5042". Before the first take_time(false),
    // start_time is 0.
    std::snprintf(b, sizeof b, "%lld%03u", static_cast<long long>(now / 1000 - prefix.start_time),
                  static_cast<unsigned>(now % 1000));
    push_result(b);
}

void find_char_in_line(std::uint8_t ch) {
    const std::uint8_t* l = line_ptr(current_line());
    // Starts one column after the cursor, so a repeated search goes on to the next occurrence.
    // Without one the cursor stays.
    for (int c = current_column() + 1; c <= shm->last_col; ++c) {
        if (l[c] != ch) continue;
        if (c > shm->first_col + shm->ec3 - 1) {
            // The found column becomes the window's last: c = 100 with ec3 72 gives first_col 29
            // and cur_col 72. A move to the left is not needed, as c lies right of the cursor.
            shm->first_col = static_cast<std::uint16_t>(c - shm->ec3 + 1);
            shm->cur_col = static_cast<std::uint16_t>(c - shm->first_col + 1);
            redraw();
        } else {
            shm->cur_col = static_cast<std::uint16_t>(c - shm->first_col + 1);
        }
        return;
    }
}

void prefix_command() {
    screen.prefix_mark = 0xFE;
    show_header_marks();
    const Key k = read_key();
    // The mark goes before the command runs, because the command may read more keys or run for
    // long, and the mark stands only for the wait for the second key.
    screen.prefix_mark = ' ';
    show_header_marks();
    if (k.special) special_second(k.code);
    else char_second(k.code);
}

}  // namespace dm
