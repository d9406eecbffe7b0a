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
#include "modules/sdk/words.h"

namespace dm {

ActivationState activation;

namespace {

bool starts(const char* s, const char* p) { return std::strncmp(s, p, std::strlen(p)) == 0; }
bool is(const char* s, const char* w) { return std::strcmp(s, w) == 0; }

struct Builtin {
    const char* word;
    int (*run)();
};

const Builtin kBuiltins[] = {
    {"SCRATCH", cmd_scratch}, {"SAVE", cmd_save},   {"LOAD", cmd_load},   {"GOTO", cmd_goto},
    {"REDIM", cmd_redim},     {"TIME", cmd_time},   {"CHILD", cmd_child}, {"WAIT", cmd_wait},
    {"TUTOR", cmd_tutor},     {"DOS", cmd_dos},     {"PATH", cmd_path},   {"DISK", cmd_path},
    {"HELP", cmd_help},       {"F", cmd_help_f},    {"SETUP", cmd_setup}, {"QPATH", cmd_qpath},
    {"COPR", cmd_copr},       {"SHADOW", cmd_shadow}, {"INIT", cmd_init},
};

void set_module(const char* name, const char* prefix) {
    copy_text(activation.module_name, name);
    copy_text(activation.prefix, prefix);
}

}  // namespace

void clear_saved_command_word() { activation.saved_command_word[0] = 0; }

void incomplete_operation() {
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nIncomplete %s operation!", activation.module_name);
    show_message(screen.sbuf);
    press_any_key();
}

int activate() {
    ActivationState& a = activation;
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
    std::size_t end = static_cast<std::size_t>(a.words[count - 1] - a.line) + std::strlen(a.words[count - 1]);
    kept[std::min(end - kept_base, sizeof kept - 1)] = 0;

    place_cursor(shm->cur_row, 1);
    shm->msg_shadow = kShadowOutside;
    if (a.line[0] != '?') {
        std::snprintf(screen.sbuf, sizeof screen.sbuf, "%.*s", int(shm->ec3), kept + 1);
        show_message(screen.sbuf);
    }
    const char* first = a.words[0];
    if (first[0] == '-') ++first;
    copy_text(a.module_name, 32, first);
    copy_text(a.command_word, a.module_name);
    for (char* p = a.command_word; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    copy_text(a.saved_command_word, a.command_word);
    copy_text(a.prefix, "!");
    a.line_jump = 0;

    const char* w = a.command_word;
    for (const Builtin& b : kBuiltins)
        if (is(w, b.word)) return b.run();
    if (w[0] == '>') return cmd_dos();

    // The module mapping rules, each in turn; a later match overrides.
    const std::size_t len = std::strlen(w);
    if (starts(w, "TUT")) set_module("TUT", "C");
    if (starts(w, "TCH")) set_module("TCH", "C");
    if (is(w, "LOADP") || is(w, "SAVEP")) set_module("LOADP", "C");
    if (starts(w, "TRIM") || (w[0] == 'T' && len < 3)) set_module("TRIM", "C");
    if (is(w, "INSERT") || is(w, "DELETE") || is(w, "SYSTEM")) set_module("INS", "C");
    int eq_at = static_cast<int>(shm->first_col) + shm->cur_col - 2;
    if (eq_at >= 0 && static_cast<std::size_t>(eq_at) < std::strlen(kept) && kept[eq_at] == '=') {
        set_module("ARI", "C");
        copy_text(a.saved_command_word, "ARIT");
    }
    if (is(w, "PLOT") || is(w, "HISTO")) set_module("P", ".\\P\\");
    if (is(w, "GPLOT") || is(w, "HISTOG") || is(w, "GHISTO")) set_module("GP", ".\\G\\");
    if (is(w, "FIND") || is(w, "REPLACE")) set_module("FIND", "C");
    if (is(w, "FILE")) set_module("F", ".\\FI\\");
    if (starts(w, "TAB")) set_module("TAB", ".\\TAB\\");
    if (is(w, "CLEAR") || is(w, "COPY") || is(w, "SET") || is(w, "OUTPUT") || is(w, "CHECK"))
        set_module("CLEAR", "!");
    if ((w[0] == 'C' || w[0] == 'L') && (w[1] == 0 || std::strchr("+-*/%", w[1])) && !std::strchr(w, '='))
        set_module("PLUS", "C");
    bool rule14 = std::strchr(w, '?') != nullptr;
    if (rule14) {
        set_module("Q", "C");
        copy_text(shm->module_info, ">");
        append_text(shm->module_info, settings.qpath);  // a long qpath is cut
    } else if (starts(w, "MASK")) {
        mask_module_start("MASK");
        return kActivationRedraw;
    } else if (w[0] == '/') {
        return start_named_demac(a.words[0] + (a.words[0][0] == '-' ? 2 : 1));
    }
    if (std::strchr(a.module_name, ':') || std::strchr(a.module_name, '\\')) a.prefix[0] = 0;
    set_module_name(a.module_name);
    return start_module(a.prefix);
}

void exec_key() {
    shm->space_break_flag = settings.space_break;
    int result;
    try {
        result = activate();
    } catch (...) {
        shm->space_break_flag = 0;
        throw;
    }
    shm->space_break_flag = 0;
    shm->msg_shadow = kShadowNormal;
    auto refresh_current = [] {
        if (!shm->screen_off) refresh_line(current_line());
    };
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
