/*
 * Carries out one special key code by calling the editing routine behind it. The code is offered
 * first to the table of keys that work on every line; when that table does not know it and the
 * current line does not begin with '_', the table of editing keys gets it. A code listed in both
 * tables would therefore never reach the second. The data directory cycle keeps its place in
 * edit.paths_index for a list of paths, and in the first letter of shm->edisk for drive letters.
 */
#include "editor/app/dispatcher.h"

#include "editor/activate/builtin_commands.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_keys.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/app/startup.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/cursor_movement.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/line_copy.h"
#include "editor/edit/line_editing.h"
#include "editor/edit/field_display.h"
#include "editor/edit/undo_journal.h"
#include "editor/demac/prefix_commands.h"
#include "modules/sdk/words.h"

namespace dm {

namespace {

// While the screen is off, F8 brings the display back instead of asking.
void exit_key() {
    if (shm->screen_off) screen_restore();
    else exit_confirm();
}

void insert_key() {
    // With insert_type 0 each press inserts one blank and leaves the mode alone; any other value
    // makes the key a switch.
    if (settings.insert_type == 0) {
        insert_blank();
        return;
    }
    screen.insert_mode = !screen.insert_mode;
    cursor_for_mode();
}

// Alt-F7. The question "Enter key code: " and its five places wrap and
// scroll the screen when the message line is narrower.
void key_code_entry() {
    // Read before enter_key_code, which may change entered_code.
    const bool asks = keys.entered_code == 0;
    enter_key_code();
    if (asks && !prompt_fits(16 + 5)) redraw();
}

void next_typing_shadow() {
    // The value stays in 0..7: after 7 comes (7 + 1) % 8 = 0.
    edit.typing_shadow = static_cast<std::int16_t>((edit.typing_shadow + 1) % 8);
    refresh_header();
}

// The keys that work on a protected line as well.
bool dispatch_anywhere(int code) {
    switch (code) {
        case CODE_PREFIX: prefix_command(); return true;
        case CODE_EXEC: case CODE_HELP: case CODE_F3:
        case CODE_FIND: case CODE_KEYACTIV:
            module_key(code);
            return true;
        case CODE_PREV: page_up(); return true;
        case CODE_NEXT: page_down(); return true;
        case CODE_TAB: tabulator(); return true;
        case CODE_HOME: cursor_home(); return true;
        case CODE_KEYCODE: key_code_entry(); return true;
        case CODE_RETURN: next_line(); return true;
        case CODE_INSLINE: insert_line(); return true;
        case CODE_RIGHT: cursor_right(); return true;
        case CODE_LEFT: cursor_left(); return true;
        case CODE_UP: cursor_up(); return true;
        case CODE_DOWN: cursor_down(); return true;
        case CODE_EXIT: exit_key(); return true;
        case CODE_SHADOW: next_typing_shadow(); return true;
        case CODE_REF: reference_point(); return true;
        case CODE_DISK: next_data_directory(); refresh_header(); return true;
        case CODE_END: cursor_end(); return true;
        case CODE_UNDO: undo_steps(1); return true;
        case CODE_REDO: redo_steps(1); return true;
        default: return false;
    }
}

// The editing keys: on a protected line they do nothing at all.
void dispatch_unprotected(int code) {
    switch (code) {
        case CODE_ERASE: erase_to_end(); break;
        case CODE_BACKSP: backspace(); break;
        case CODE_INSERT: insert_key(); break;
        case CODE_DELLINE: delete_line(); break;
        case CODE_DELETE: delete_character(); break;
        case CODE_F6: split_or_join(); break;
        case CODE_COPYLINE: line_copy(); break;
        case CODE_BLOCK: case CODE_WORDS: module_key(code); break;
        default: break;  // CODE_NONE, CODE_BACKTAB, 184 and unknown codes
    }
}

}  // namespace

// Position 0 of a line holds its control character, not text.
bool is_protected_line() { return line_ptr(current_line())[0] == '_'; }

void next_data_directory() {
    if (settings.last_disk[0] == 'Z') {
        // The index moves before the list is read, so the test against count also catches a list
        // that has become shorter. With three paths, 2 becomes 3 and wraps to 0; without any,
        // edisk stays as it is.
        ++edit.paths_index;
        char paths[sizeof shm->apu_text];
        char* words[24];
        int count = 0;
        if (get_param("paths", paths, sizeof paths)) count = dalmo_sdk::split_words(paths, words, 24);
        if (edit.paths_index >= count) edit.paths_index = 0;
        // The words point into the local buffer paths, so the chosen one is copied before the
        // return.
        if (count > 0) copy_text(shm->edisk, words[edit.paths_index]);
        return;
    }
    const unsigned char last = static_cast<unsigned char>(settings.last_disk[0]);
    const unsigned char system = static_cast<unsigned char>(shm->sysdrive[0]);
    unsigned char letter = static_cast<unsigned char>(shm->edisk[0]);
    // The full directory on the system drive comes back when the cycle
    // returns to it.
    if (letter == system) copy_text(settings.saved_edisk, shm->edisk);
    // With last_disk "D:" the cycle runs A, B, C, D, A; a letter beyond D also goes to A. The
    // system drive's directory had to be saved above, before letter changes.
    letter = letter < last ? static_cast<unsigned char>(letter + 1) : 'A';
    const char drive[3] = {static_cast<char>(letter), ':', 0};
    copy_text(shm->edisk, drive);
    if (letter == system) copy_text(shm->edisk, settings.saved_edisk);
}

int dispatch_special(int code) {
    // Any special key ends a number entry, even one that a protected line ignores.
    edit.number_entry = 0;
    if (!dispatch_anywhere(code) && !is_protected_line()) dispatch_unprotected(code);
    return 0;
}

}  // namespace dm
