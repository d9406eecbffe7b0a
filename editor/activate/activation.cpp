/*
 * Runs the command written on the field's current line and repaints what its result asks for.
 * exec_key wraps activate, which copies the line into the shared activation record, splits it into
 * words there and looks the first word up in the command table. A built-in is called directly with
 * the words; otherwise the module name and prefix are settled and a module or a named demac is
 * started. The result code travels back to exec_key, which picks the repaint from it.
 */
#include "editor/activate/activation.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "editor/activate/builtin_commands.h"
#include "editor/activate/edit_file.h"
#include "editor/activate/module_start.h"
#include "editor/activate/program_starts.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/commands.h"
#include "modules/sdk/words.h"

namespace dm {

ActivationState activation;

namespace {

// The editor's function for a built-in command of the table.
int (*builtin(dalmo_sdk::Runs r))(const Words&) {
    using dalmo_sdk::Runs;
    // activate calls the returned function without a null test, so each value that is_builtin
    // accepts needs a case of its own here. The kinds that start something else end in nullptr.
    switch (r) {
        case Runs::scratch: return cmd_scratch;
        case Runs::save: return cmd_save;
        case Runs::load: return cmd_load;
        case Runs::goto_line: return goto_line;
        case Runs::redim: return cmd_redim;
        case Runs::time: return cmd_time;
        case Runs::child: return cmd_child;
        case Runs::wait: return cmd_wait;
        case Runs::tutor: return cmd_tutor;
        case Runs::dos: return cmd_dos;
        case Runs::path: return cmd_path;
        case Runs::help: return cmd_help;
        case Runs::help_f: return cmd_help_f;
        case Runs::setup: return cmd_setup;
        case Runs::qpath: return cmd_qpath;
        case Runs::copr: return cmd_copr;
        case Runs::shadow: return cmd_shadow;
        case Runs::init: return cmd_init;
        case Runs::undo: return cmd_undo;
        case Runs::redo: return cmd_redo;
        case Runs::module:
        case Runs::help_module:
        case Runs::mask_module:
        case Runs::demac: break;
    }
    return nullptr;
}

// Replaces the typed name by the table's program; command_word and saved_command_word keep what
// was typed.
void set_module(const char* name, const char* prefix) {
    copy_text(activation.module_name, name);
    copy_text(activation.prefix, prefix);
}

}  // namespace

void clear_saved_command_word() { activation.saved_command_word[0] = 0; }

// Names the module that activate recorded last, and holds the editor until a key is pressed before
// the text goes back to the caller.
std::string incomplete_operation() {
    char text[256];
    std::snprintf(text, sizeof text, "\nIncomplete %s operation!", activation.module_name);
    show_message(text);
    press_any_key();
    return text;
}

int activate() {
    // The echo and the activation's output in the information shadow, ' '
    // again when it is done.
    MessageShadow echo_shadow(Kind::Info);
    ActivationState& a = activation;
    // Messages start two rows below the cursor, but no lower than er3: with er3 at 23, cur_row 10
    // gives 12 and cur_row 22 gives 23.
    shm->msg_top = static_cast<std::int16_t>(std::min<int>(shm->cur_row + 2, shm->er3));
    a.activated_line = current_line();
    read_line(a.line, a.activated_line);
    // The command part starts after a 0xFE mark, else after the control
    // column; the copy kept for the echo and the "=" rule starts at the mark
    // (or the control column).
    char* part = a.line + dalmo_sdk::command_start(a.line, shm->ed1);
    char* kept_from = part - 1;
    char kept[257];
    copy_text(kept, kept_from);
    const std::size_t kept_base = static_cast<std::size_t>(kept_from - a.line);
    int n = dalmo_sdk::split_words(part, a.words, dalmo_sdk::kMaxCommandWords);
    a.words[n] = nullptr;
    const int count = dalmo_sdk::command_count(a.words, n);
    if (count == 0) {
        shm->run_mode = 0;
        return kActivationNone;
    }
    a.word_count = static_cast<std::int16_t>(count);
    // The words point into a.line, so the end of the last command word is an offset in that line;
    // subtracting kept_base turns it into an index in kept. With kept_from at offset 0 and a last
    // word of one character at offset 5, end is 6 and kept is cut at index 6. Words beyond count
    // thus reach neither the echo nor the "=" test.
    std::size_t end = static_cast<std::size_t>(a.words[count - 1] - a.line) + std::strlen(a.words[count - 1]);
    kept[std::min(end - kept_base, sizeof kept - 1)] = 0;

    place_cursor(shm->cur_row, 1);
    // A line that begins with '?' runs without an echo. For others kept + 1 leaves out the mark or
    // control column, and ec3 limits the length.
    if (a.line[0] != '?') {
        char echo[256];
        std::snprintf(echo, sizeof echo, "%.*s", int(shm->ec3), kept + 1);
        show_message(echo);
    }
    const char* first = a.words[0];
    if (first[0] == '-') ++first;
    copy_text(a.module_name, 32, first);
    copy_text(a.command_word, a.module_name);
    for (char* p = a.command_word; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    copy_text(a.saved_command_word, a.command_word);
    // This prefix stands when the table has no entry for the word; set_module overwrites it
    // otherwise.
    copy_text(a.prefix, "!");
    a.line_jump = 0;

    // The table's entry for the word: a built-in command runs at once.
    const int eq_at = static_cast<int>(shm->first_col) + shm->cur_col - 2;
    // The cursor's place becomes an index in kept: first_col 1 and cur_col 5 give 4. The length
    // test comes before the read, so a cursor left of the text or past the last command word does
    // not count as being on an '='.
    const bool equals = eq_at >= 0 && static_cast<std::size_t>(eq_at) < std::strlen(kept) && kept[eq_at] == '=';
    const dalmo_sdk::Command* c = dalmo_sdk::find_command(a.command_word, equals);
    if (c && dalmo_sdk::is_builtin(c->runs)) return builtin(c->runs)(Words(a.words, count));
    // The '=' gives the help context even where a later rule names the
    // program.
    if (equals) copy_text(a.saved_command_word, dalmo_sdk::equals_rule().topic);
    if (c) {
        switch (c->runs) {
            case dalmo_sdk::Runs::mask_module:
                copy_text(shm->module_info, c->word);
                set_module_name(c->program);
                start_module(c->prefix);
                return kActivationRedraw;
            case dalmo_sdk::Runs::demac:
                // The demac's name follows one lead character, or two when the word starts with
                // '-'. It is taken from the word itself, as module_name is limited to 32 bytes.
                return start_named_demac(a.words[0] + (a.words[0][0] == '-' ? 2 : 1));
            case dalmo_sdk::Runs::help_module:
                copy_text(shm->module_info, ">");
                append_text(shm->module_info, settings.qpath);  // a long qpath is cut
                [[fallthrough]];
            default:
                set_module(c->program, c->prefix);
        }
    }
    // A name with a drive or directory in it goes to start_module without a prefix.
    if (std::strchr(a.module_name, ':') || std::strchr(a.module_name, '\\')) a.prefix[0] = 0;
    set_module_name(a.module_name);
    return start_module(a.prefix);
}

void exec_key() {
    int result;
    {
        // The space break is on for the activation only, however it ends.
        struct SpaceBreak {
            SpaceBreak() { shm->space_break_flag = settings.space_break; }
            ~SpaceBreak() { shm->space_break_flag = 0; }
        } const space_break;
        // The inner block ends right after this call, so the space break is already off during the
        // repaint and the key wait below.
        result = activate();
    }
    auto refresh_current = [] {
        if (!shm->screen_off) refresh_line(current_line());
    };
    // The comparison relies on the numeric order of the result codes: those up to
    // kActivationRedraw repaint the whole window. A code that matches no branch repaints nothing.
    if (result <= kActivationRedraw) {
        redraw();
        refresh_current();
    } else if (result == kActivationRedrawLine) {
        refresh_current();
    } else if (result == kActivationKeyWait) {
        press_any_key();
        refresh_current();
    } else if (result == kActivationVideoReset) {
        if (!shm->screen_off) {
            video_reset();
            redraw();
        }
    }
}

}  // namespace dm
