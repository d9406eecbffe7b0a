/*
 * Carries out the commands that the editor handles itself when a line is activated. Each command
 * function gets the split words, checks them, changes the shared state in shm, edit, settings or
 * activation, and returns a code that says how much of the screen must be drawn again. Commands
 * that replace field contents take a record with before_replacing_field and hand it to
 * after_replacing_field once the new contents stand. SCRATCH, SAVE and REDIM first end an open
 * shadow-line edit, so that they work on the real text. The functions at the end reset editing
 * modes and the video mode.
 */
#include "editor/activate/builtin_commands.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/activate/activation.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/field_file.h"
#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/field_changes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/recovery_file.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/activate/setup.h"
#include "editor/base/hooks.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/line_refs.h"
#include "editor/edit/shadow_pool.h"
#include "editor/edit/field_display.h"
#include "editor/edit/undo_journal.h"
#include "modules/sdk/words.h"
#include "platform/bounded_int.h"
#include "platform/clock.h"
#include "platform/command_interpreter.h"
#include "platform/dosfs.h"

namespace dm {

const char* const kMakerNoticeLine =
    "DM - the editor of the system, for Linux terminals. Free to use and to pass on.";

namespace {

ActivationState& a() { return activation; }
// A word as the system's 16-bit integer.
long number(const char* word) { return parse_number(word); }
// A word as a size, held just past every limit a size can have, so that a
// long run of digits is refused by the limits instead of wrapping into them.
long size_number(const char* word) { return static_cast<long>(platform::bounded_int(word, -1, 65536)); }

// The top of the window for a line: the line itself, or the last full
// window when the line lies in it.
std::uint16_t last_top() { return static_cast<std::uint16_t>(shm->last_line - shm->er3 + 1); }

}  // namespace

int cmd_scratch(const Words&) {
    // Ended first, so that the held line below gets its text and slot back
    // before they are cleared.
    if (edit.shadow_edit_line) shadow_edit();
    // Taken while the old text is still there; after_replacing_field gets the same record once the
    // lines and their shadows are gone.
    const FieldReplacement replacing = before_replacing_field(current_line());
    std::uint16_t from = current_line();
    clear_lines(from);
    for (std::uint32_t j = from; j <= shm->ed2; ++j) {
        free_shadow_slot(shadow_index[j]);
        shadow_index[j] = 0;
    }
    after_replacing_field(replacing);
    return kActivationRedraw;
}

int cmd_save(const Words& words) {
    if (words.size() < 2) {
        incomplete_operation();
        return kActivationRedraw;
    }
    // Without this the line under shadow editing would be saved with the shadow's text instead of
    // its own.
    if (edit.shadow_edit_line) shadow_edit();
    save_request(words[1], 1, 1);
    return kActivationRedraw;
}

int cmd_load(const Words& words) {
    // Set before any check, so the run mode sees a jump even when the load fails.
    a().line_jump = 1;
    if (words.size() < 2) {
        incomplete_operation();
        return kActivationRedraw;
    }
    const FieldReplacement replacing = before_replacing_field(current_line());
    // load_edit_file has already reported the reason, and after_replacing_field is skipped because
    // no new field was loaded.
    if (load_edit_file(words[1]) < 0) return kActivationRedraw;
    after_replacing_field(replacing);
    forget_field_file();
    // The start position for a plain LOAD; the optional words below refine it, and an unresolved
    // one returns with what is set so far.
    shm->first_col = shm->cur_col = shm->first_line = shm->cur_row = 1;
    if (words.size() < 3) return kActivationRedraw;
    int l = line_ref(words[2], 1, true);
    if (!l) return kActivationRedraw;
    shm->first_line = static_cast<std::uint16_t>(l);
    if (l > last_top()) {
        shm->first_line = last_top();
        shm->cur_row = static_cast<std::uint16_t>(l - shm->first_line + 1);
    }
    if (words.size() < 4) return kActivationRedraw;
    int c = line_ref(words[3], 1, true);
    if (!c) return kActivationRedraw;
    int row = c - shm->first_line + 1;
    shm->cur_row = static_cast<std::uint16_t>(row <= 0 || row > shm->er3 ? 1 : row);
    if (words.size() < 5) return kActivationRedraw;
    long col = number(words[4]);
    shm->cur_col = static_cast<std::uint16_t>(col < 0 || col > shm->ec3 ? 1 : col);
    restore_invariants(shm->ed1, shm->ed2, shm->ed3);
    return kActivationRedraw;
}

int goto_line(const Words& words) {
    a().line_jump = 1;
    if (words.size() < 2) {
        incomplete_operation();
        return kActivationFailed;
    }
    refresh_line(current_line());
    const std::uint16_t old_first = shm->first_line;
    int l1 = line_ref(words[1], 1, true);
    if (!l1) return kActivationFailed;
    int l2 = 0;
    if (words.size() >= 3) {
        l2 = line_ref(words[2], l1, true);
        if (l2 < l1) return kActivationFailed;  // 0: not resolved; line_ref gives nothing below l1
    }
    if (l1 > last_top()) {
        shm->first_line = last_top();
        shm->cur_row = static_cast<std::uint16_t>(l1 - shm->first_line + 1);
        // From here on l1 is the top of the window, so the distance to l2 below is counted from
        // the line really shown there.
        l1 = shm->first_line;
    } else {
        shm->first_line = static_cast<std::uint16_t>(l1);
        shm->cur_row = 1;
    }
    // Reads first_line when called, not here, so each return compares the final top line with the
    // old one.
    auto moved = [&] { return shm->first_line == old_first ? kActivationRedrawLine : kActivationRedraw; };
    if (words.size() == 2) return moved();
    if (l2 - l1 > shm->er3 - 1) l1 = l2 - shm->er3 + 1;
    shm->first_line = static_cast<std::uint16_t>(l1);
    shm->cur_row = static_cast<std::uint16_t>(l2 - l1 + 1);
    if (words.size() == 3) return moved();
    if (words.size() == 4) {
        long c = number(words[3]);
        if (c < 0 || c > shm->ec3) return kActivationRedraw;
        // Column 0 is accepted only while the window starts at field column 1, and the column
        // reached must not lie past last_col.
        if ((c == 0 && shm->first_col != 1) || shm->first_col + c - 1 > shm->last_col) return kActivationRedraw;
        shm->cur_col = static_cast<std::uint16_t>(c);
        return moved();
    }
    const std::uint16_t old_col = shm->first_col;
    long fc = number(words[3]);
    // The two words are the first and last field column to show. 11 and 40 give a width of 30, so
    // first_col becomes 11 and cur_col 30, which is field column 40. A refused pair leaves the
    // line movement above in force.
    long w = number(words[4]) - fc + 1;
    if (fc < 1 || fc > shm->last_col - shm->ec3 + 1 || w < 1 || w > shm->ec3 ||
        fc + w - 1 > shm->last_col) {
        return kActivationRedraw;
    }
    shm->first_col = static_cast<std::uint16_t>(fc);
    shm->cur_col = static_cast<std::uint16_t>(w);
    return shm->first_line == old_first && shm->first_col == old_col ? kActivationRedrawLine : kActivationRedraw;
}

int cmd_redim(const Words&) {
    // The module rebuilds the field from the real text, as SAVE saves it.
    if (edit.shadow_edit_line) shadow_edit();
    // Kept because byte 0 doubles as the module's success sign and must be put back when the
    // change was not made.
    const std::uint8_t first = field[0];
    set_module_name(a().module_name);
    const int r = start_module("!");
    // A module that did not carry out the change leaves byte 0 at 0.
    if (field[0] == 0) {
        field[0] = first;
        return kActivationFailed;
    }
    if (r < 0) return kActivationFailed;
    // The module wrote the field to this DM's recovery file.
    load_edit_file(recovery_path().c_str());
    return kActivationRedraw;
}

int cmd_time(const Words&) {
    char t[26];
    time_string(t);
    char text[256];
    std::snprintf(text, sizeof text, "TIME %s", t);
    // Blanks up to last_col overwrite what is left of the old line; with last_col 80 a
    // 30-character text gets 50 of them.
    std::size_t n = std::strlen(text);
    while (n < shm->last_col && n < sizeof text - 1) text[n++] = ' ';
    text[n] = 0;
    write_line(text, current_line(), 1);
    return kActivationRedrawLine;
}

int cmd_wait(const Words& words) {
    if (words.size() < 2) {
        incomplete_operation();
        return kActivationFailed;
    }
    // Zero or a negative number ends the wait at once, since the elapsed time is not below it.
    const long seconds = static_cast<long>(platform::bounded_int(words[1], INT32_MIN, INT32_MAX));
    const std::int64_t t0 = platform::now_seconds();
    while (platform::now_seconds() - t0 < seconds) {
        hide_cursor();
        draw_header();
        if (hooks.alarm_check) hooks.alarm_check();
        place_cursor(shm->cur_row, shm->cur_col);
        set_cursor_shape(6, 7);
        if (key_waiting()) break;
        // Sleeps only to the next full second, so that the header and the alarm check get their
        // turn each second.
        if (wait_with_clock(platform::ms_to_next_second(), [] {}, true)) break;
    }
    return kActivationRedrawLine;
}

int cmd_path(const Words& words) {
    if (words.size() < 2) return kActivationFailed;
    char dir[256];
    const char* w = words[1];
    if (w[0] == '.' || w[0] == '\\') {
        copy_text(dir, shm->sysdrive);
        append_text(dir, w);
    } else {
        copy_text(dir, w);
    }
    for (char* p = dir; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(settings.last_disk[0])));
    // The drive letter must lie between A and the last disk. At most 62 characters pass, so the
    // stored path has at most 63 with the backslash added below.
    if (dir[0] < 'A' || dir[0] > last || dir[1] != ':' || std::strlen(dir) > 62) {
        report_and_wait("\nIncorrect path!", Kind::Error);
        return kActivationFailed;
    }
    std::size_t n = std::strlen(dir);
    // compose_data_path appends file names directly to edisk, so a directory needs its closing
    // backslash. A bare "C:" stays as it is.
    if (n > 2 && dir[n - 1] != '\\') append_text(dir, "\\");
    copy_text(shm->edisk, dir);
    return kActivationRedrawLine;
}

int cmd_qpath(const Words& words) {
    if (words.size() < 2) return kActivationFailed;
    char buf[257];
    read_line(buf, current_line());
    char copy[257];
    std::memcpy(copy, buf, sizeof copy);
    char* w[2];
    if (dalmo_sdk::split_words(copy, w, 2) < 2) return kActivationFailed;
    // The split is made on a copy only to find where the second word starts; the text is taken
    // from the untouched line, so blanks inside it survive. In "QPATH A:\X Y" the offset is 6 and
    // "A:\X Y" is stored.
    copy_text(settings.qpath, buf + (w[1] - copy));
    return kActivationRedrawLine;
}

int cmd_setup(const Words& words) {
    const char* path = words.size() >= 2 ? words[1] : settings.apu_path;
    char file[256];
    copy_text(file, path);
    char tutstack[sizeof shm->tutstack];
    // The stack is carried across init_editor and put back afterwards, whatever the setup does to
    // it.
    std::memcpy(tutstack, shm->tutstack, sizeof tutstack);
    const FieldReplacement replacing = before_replacing_field(current_line());
    int r = init_editor(file, false);
    forget_field_file();
    std::memcpy(shm->tutstack, tutstack, sizeof tutstack);
    after_replacing_field(replacing);
    return r;
}

int cmd_shadow(const Words& words) {
    if (words.size() < 3) {
        incomplete_operation();
        return kActivationFailed;
    }
    long entry = number(words[1]);
    // An entry outside 0 to 255 changes nothing. Only the low 8 bits of the value are stored, so
    // 257 becomes 1.
    if (entry >= 0 && entry <= 255) shm->attr_table[entry] = static_cast<std::uint8_t>(number(words[2]));
    return kActivationRedraw;
}

int cmd_copr(const Words&) {
    write_line(kMakerNoticeLine, current_line(), 1);
    return kActivationRedraw;
}

int cmd_init(const Words& words) {
    if (words.size() < 3) {
        incomplete_operation();
        return kActivationFailed;
    }
    // A stored line is one byte longer than the columns typed: 80 gives l = 81 and last_col 80.
    // The limits below therefore allow 1 to 252 columns.
    const long n = size_number(words[1]), l = size_number(words[2]) + 1;
    const long s = words.size() >= 4 ? size_number(words[3]) : shm->ed3;
    if (n < least_field_lines() || l > 253 || l < 2 || s < 0) return kActivationFailed;
    // Text and shadow lines together must stay below 65536 bytes: 500 + 100 lines of 81 bytes make
    // 48600 and pass, 800 + 10 make 65610 and are refused.
    if ((n + s) * l >= 65536) return kActivationRedraw;
    const FieldReplacement replacing = before_replacing_field(current_line());
    shm->ed2 = shm->last_line = static_cast<std::uint16_t>(n);
    shm->ed1 = static_cast<std::uint16_t>(l);
    shm->ed3 = static_cast<std::uint16_t>(s);
    shm->last_col = static_cast<std::uint16_t>(l - 1);
    reset_editing_modes();
    // new_field takes no sizes, so ed1, ed2 and ed3 must be set before it. The old sizes are gone
    // by then, and a failure ends the editor.
    if (new_field() < 0) {
        report_no_field_space();
        end_dm(1);
    }
    after_replacing_field(replacing);
    forget_field_file();
    return kActivationRedraw;
}

int cmd_tutor(const Words& words) { return start_demac(words[1]); }

namespace {

// UNDO and REDO: the number of steps, 1 without one; a word that is no
// count of 1 or more is refused.
int journal_command(const Words& words, int (*move)(int)) {
    std::int64_t n = 1;
    if (words.size() >= 2 && (!platform::read_count(words[1], 1000000, n) || n < 1)) {
        reportf_and_wait(Kind::Error, "\n%s takes a number of steps, 1 or more!", a().command_word);
        return kActivationFailed;
    }
    // Must come before the move, or the first step would be spent on the typed command itself.
    take_back_command_typing(a().activated_line);
    move(static_cast<int>(n));
    return kActivationRedraw;
}

}  // namespace

int cmd_undo(const Words& words) { return journal_command(words, [](int n) { return undo_steps(n); }); }
int cmd_redo(const Words& words) { return journal_command(words, [](int n) { return redo_steps(n); }); }

void reset_editing_modes() {
    screen.insert_mode = 0;
    edit.block_state = 0;
    edit.typing_shadow = 0;
    edit.ref_c1 = 0;
    // Ended through shadow_edit instead of clearing the flag, so that the held line gets its own
    // text back.
    if (edit.shadow_edit_line) shadow_edit();
    settings.insert_lines = 0;
    edit.return_column = 1;
    settings.insert_type = 1;
    screen.notice_text = nullptr;
    screen.notice_shadow = '1';
    demac.tut_index = 0;
}

void video_reset() {
    // The terminal is given up while the command interpreter runs and taken back afterwards;
    // without a console both steps are skipped.
    if (console) console->release_for_child(false);
    platform::run_dos_command("MODE CO80");
    if (console) console->reclaim_after_child();
}

void screen_restore() {
    video_reset();
    shm->screen_off = 0;
    redraw();
}

}  // namespace dm
