#include "editor/demac/player.h"

#include <cctype>
#include <cstring>

#include "editor/activate/activation.h"
#include "editor/activate/edit_file.h"
#include "editor/base/hooks.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/tutstack.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/prompts.h"
#include "platform/dosfs.h"

namespace dm {

DemacPlayer player;

namespace {

platform::DosFs& fs() { return platform::DosFs::instance(); }

void nothing() {}

void close_file() {
    if (player.file) std::fclose(player.file);
    player.file = nullptr;
}

void message(const char* text, std::uint8_t shadow) {
    player.last_message = text;
    shm->msg_shadow = shadow;
    show_message(text);
    press_any_key();
    shm->msg_shadow = kShadowNormal;
}

// The message line: cleared, then the text in the prompt shadow.
void menu_prompt(const char* text) {
    place_cursor(shm->er3 + 1, 1);
    clear_to_eol(kShadowNormal);
    place_cursor(shm->er3 + 1, 1);
    shm->msg_shadow = kShadowError;
    show_message(text);
}

void menu_done() {
    show_header_marks();
    place_cursor(shm->er3 + 1, 1);
    clear_to_eol(kShadowNormal);
    shm->msg_shadow = kShadowNormal;
    place_cursor(shm->cur_row, shm->cur_col);
}

std::FILE* try_open(char* path, const char* mode) {
    if (std::strlen(path) >= 64) return nullptr;  // no path of the system is longer
    return fs().open(path, mode);
}

// The member index of a library: a word not used, the count n, then n
// entries "<c>NAME <offset>". A lying index finds nothing.
bool find_member(std::FILE* f) {
    auto word = [f](std::string& w) {
        w.clear();
        for (;;) {
            int c = std::getc(f);
            if (c == EOF) return false;
            if (c == '@') return true;
            if (w.size() >= kWordMax) return false;
            w += static_cast<char>(c);
        }
    };
    std::string w;
    if (!word(w) || !word(w)) return false;
    long n = parse_number(w.c_str());
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    word(w);
    word(w);
    for (long i = 0; i < n; ++i) {
        if (!word(w)) return false;
        const std::size_t blank = w.find(' ');
        if (w.size() < 2 || blank == std::string::npos || blank < 1) continue;
        std::string name = w.substr(1, blank);  // up to and including the blank
        long offset = parse_number(w.c_str() + blank + 1);
        if (name.size() != std::strlen(player.member)) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(name[k])) ==
                   std::toupper(static_cast<unsigned char>(player.member[k]));
        if (!same) continue;
        if (offset < 0 || offset > size) return false;
        player.base = static_cast<std::int32_t>(offset);
        return std::fseek(f, offset, SEEK_SET) == 0;
    }
    return false;
}

void show_running_demac() {
    char t[160];
    std::snprintf(t, sizeof t, "%s-%s  ", shm->demac_path, player.member);
    hide_cursor();
    write_screen(t, static_cast<int>(std::strlen(t)), kShadowHeader, shm->er3 + 2, 9);
    place_cursor(shm->cur_row, shm->cur_col);
    cursor_for_mode();
}

void key_display_area(const char* text, int n, std::uint8_t shadow, int at) {
    write_screen(text, n, shadow, shm->er3 + 2, shm->ec3 - 16 + 8 + at);
}

void show_played_key(int code) {
    hide_cursor();
    int at = 0;
    if (shm->demac_display == 2) {
        key_display_area("Press ", 6, kShadowQuestion, 0);
    } else {
        key_display_area("      ", 6, kShadowNormal, 0);
    }
    at = 6;
    char label[40];
    key_label(code, label, sizeof label);
    const int n = static_cast<int>(std::strlen(label));
    key_display_area(label, n, kShadowOutside, at);
    place_cursor(shm->cur_row, shm->cur_col);
    cursor_for_mode();
    if (shm->demac_display == 2) {
        step_wait(code);
    } else if (shm->demac_delay > 1) {
        wait_with_clock(40 * shm->demac_delay, refresh_clock, false);
    }
    hide_cursor();
    key_display_area(shm->blanks, std::max(14, at + n), kShadowNormal, 0);
    place_cursor(shm->cur_row, shm->cur_col);
    cursor_for_mode();
}

// A key pressed during playback: the speed keys, '.', F1 or a pause.
// Returns false when playback has ended. Looked at only between commands:
// a '.' inside a played command (F2 and its key, F2 # and its digit, a
// prompt and its answer) would leave the rest of that command to the next
// key the user types.
bool playback_keyboard() {
    if (!keys.between_commands || !key_waiting()) return true;
    const int k = keyboard_key();
    const bool special = keys.special_key != 0;
    if (player.kbd_off) return true;
    if (!special && k == '+') {
        shm->demac_delay = static_cast<std::int16_t>(std::max(1, shm->demac_delay - 1));
    } else if (!special && k == '-') {
        shm->demac_delay = static_cast<std::int16_t>(std::min(40, shm->demac_delay + 1));
    } else if (!special && k == '*') {
        shm->demac_delay = 0;
    } else if (!special && k == '&') {
        player.nowait = true;
        shm->demac_delay = 0;
    } else if (!special && k == '.') {
        return stop_by_user();
    } else if (special && k == CODE_HELP) {
        player.user_step = true;
        player.nowait = false;
        shm->demac_display = 2;
        if (shm->demac_delay < 2) shm->demac_delay = 2;
    } else if (player.no_pause == 0) {
        keyboard_key();  // a pause until the next key, which is dropped
    }
    return true;
}

}  // namespace

bool is_special_code(int c) {
    switch (c) {
        case 1: case 2: case 5: case 6: case 8: case 9: case 11: case 12: case 13: case 14:
        case 18: case 23: case 26: case 28: case 29: case 30: case 31: case 127: case 128:
        case 144: case 185: case 186: case 187: case 220:
            return true;
        default: return c >= 176 && c <= 183;
    }
}

void refresh_clock() {
    hide_cursor();
    draw_header();
    cursor_for_mode();
    place_cursor(shm->cur_row, shm->cur_col);
}

void show_header_marks() {
    const bool running = shm->demac_level > 0;
    const char marks[2] = {static_cast<char>(screen.prefix_mark),
                           running ? static_cast<char>('0' + shm->demac_level) : ' '};
    write_screen(marks, 2, running ? kShadowDemacHeader : kShadowHeader, 1, 1);
}

void end_all_playback() {
    shm->demac_mode = 0;
    shm->demac_level = 0;
    player.quiet_prefix = false;
    close_file();
    show_header_marks();
}

bool stop_by_user() {
    if (screen.notice_text) {
        screen.notice_text = nullptr;
        redraw();
    }
    if (settings.break_demac[0]) {
        shm->demac_level = 1;
        go_to(settings.break_demac);
        show_header_marks();
        return true;
    }
    end_all_playback();
    return false;
}

void demac_error() {
    message("\nError in Demac!", kShadowError);
    end_all_playback();
    redraw();
}

int next_file_byte() {
    if (!player.file) return -1;
    int c;
    do c = std::getc(player.file);
    while (c == 252);
    player.last_byte = c == EOF ? -1 : c;
    return player.last_byte;
}

bool read_word(std::string& word) {
    word.clear();
    for (;;) {
        int c = player.file ? std::getc(player.file) : EOF;
        if (c == '@') return true;
        if (c == EOF || word.size() >= kWordMax) {
            demac_error();
            return false;
        }
        word += static_cast<char>(c);
    }
}

int open_demac(const char* name, const char* mode) {
    player.kbd_off = 0;
    player.member[0] = 0;
    player.base = 0;
    char asked[128];
    copy_text(asked, name);
    char file_part[128];
    copy_text(file_part, name);
    bool same_file = false;
    const bool writing = mode[0] == 'w';
    // A recording is a whole file: a '-' in its name names no member.
    if (char* dash = writing ? nullptr : std::strchr(file_part, '-')) {
        *dash = 0;
        std::snprintf(player.member, sizeof player.member, "%.61s ", dash + 1);
        same_file = file_part[0] == '*';
    }
    std::FILE* f = nullptr;
    if (same_file) {
        f = try_open(shm->demac_path, mode);
    } else {
        char path[160];
        compose_data_path(path, sizeof path, file_part);
        default_extension(path, sizeof path, ".TUT");
        f = try_open(path, mode);
        if (f) copy_text(shm->demac_path, path);
        if (!f && writing) {
            // A recording goes where it was asked for or nowhere.
            std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot create demac %.63s!", path);
            message(screen.sbuf, kShadowError);
            return 0;
        }
        char tut[160];
        copy_text(tut, file_part);
        default_extension(tut, sizeof tut, ".TUT");
        const std::string tries[] = {settings.demacpath[0] ? std::string(settings.demacpath) + tut : std::string(),
                                     std::string(shm->esysd) + "DM\\" + tut,
                                     std::string(shm->esysd) + "TUT\\" + tut};
        for (const std::string& t : tries) {
            if (f || t.empty()) continue;
            copy_text(path, t.c_str());
            f = try_open(path, mode);
            if (f) copy_text(shm->demac_path, path);
        }
    }
    if (f && player.member[0] && !find_member(f)) {
        std::fclose(f);
        f = nullptr;
    }
    if (f) {
        close_file();
        player.file = f;
        return 1;
    }
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.100s not found!", asked);
    message(screen.sbuf, kShadowOutside);
    redraw();
    return 0;
}

void suspend_demac_file() {
    if (!player.file) return;
    shm->demac_pos = static_cast<std::int32_t>(std::ftell(player.file));
    close_file();
}

void resume_demac_file() {
    if (shm->demac_mode == 0) return;
    close_file();
    char path[65];
    copy_text(path, sizeof path, shm->demac_path);  // a module may have written it
    player.file = try_open(path, shm->demac_mode == 1 ? "r+b" : "rb");
    if (!player.file || std::fseek(player.file, shm->demac_pos, SEEK_SET) != 0) {
        std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.63s not found!", path);
        end_all_playback();
        message(screen.sbuf, kShadowOutside);
    }
}

// An unwritable or full disk: the recording stops, the editor goes on.
void recording_failed() {
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot write demac %.63s!", shm->demac_path);
    end_all_playback();
    message(screen.sbuf, kShadowError);
}

void write_recorded_key(int code) {
    if (!player.file) return;
    std::uint8_t bytes[3];
    const auto n = static_cast<std::size_t>(demac_bytes(code, keys.special_key != 0, bytes));
    if (std::fwrite(bytes, 1, n, player.file) != n || std::fflush(player.file) != 0) recording_failed();
}

void step_wait(int code) {
    const std::int16_t special = keys.special_key;
    if (shm->demac_delay < 2) {
        refresh_clock();
        return;
    }
    for (;;) {
        int k = code;
        bool k_special = is_special_code(code);
        if (wait_with_clock(10000, refresh_clock, true)) {
            k = keyboard_key();
            k_special = keys.special_key != 0;
        }
        if ((k == code && k_special == is_special_code(code)) || (k_special && k == CODE_LEFT)) break;
        if (k_special && k == CODE_HELP) {
            player.user_step = false;
            shm->demac_display = 0;
            break;
        }
        bell();
        if (k_special && k == CODE_HOME) show_running_demac();
    }
    keys.special_key = special;
}

void go_to(const std::string& target) {
    if (target.empty()) return;
    if (target[0] == 'G') {
        if (!player.file) {
            end_all_playback();
            return;
        }
        const std::string label = target.substr(1);
        std::FILE* f = player.file;
        std::fseek(f, player.base, SEEK_SET);
        int state = 0;
        for (;;) {
            int c = std::getc(f);
            if (c == EOF) break;
            if (state == 0) state = c == 1 ? 1 : 0;
            else if (state == 1) state = c == 84 ? 2 : (c == 1 ? 1 : 0);
            else if (state == 2) {
                if (c != 88) {
                    state = c == 1 ? 1 : 0;
                    continue;
                }
                state = 0;
                std::string w;
                bool done = false;
                for (;;) {
                    int d = std::getc(f);
                    if (d == EOF || d == '@' || w.size() > kWordMax) {
                        done = d == '@';
                        break;
                    }
                    w += static_cast<char>(d);
                }
                if (done && w == label) return;
            }
        }
        end_all_playback();
        return;
    }
    std::string name = target[0] == 'L' ? target.substr(1) : target;
    close_file();
    const std::int16_t mode = shm->demac_mode;
    if (open_demac(name.c_str(), "rb")) {
        shm->demac_mode = mode;
    } else {
        end_all_playback();
    }
}

void end_level() {
    close_file();
    --shm->demac_level;
    if (shm->demac_level <= 0) {
        shm->demac_level = 0;
        return;
    }
    const DemacLevel& s = player.saved[shm->demac_level];
    shm->demac_mode = s.mode;
    player.base = s.base;
    copy_text(shm->demac_path, s.path);
    player.file = try_open(shm->demac_path, s.mode == 1 ? "r+b" : "rb");
    if (!player.file) {
        std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.63s not found!", s.path);
        message(screen.sbuf, kShadowOutside);
        direct_key();
        end_all_playback();
        return;
    }
    if (std::fseek(player.file, s.pos, SEEK_SET) != 0) {
        end_all_playback();
        return;
    }
    shm->demac_display = s.display;
    show_header_marks();
}

int play_next_key() {
    // At full speed nothing else reaches the terminal until the demac ends
    // or waits: the screen follows it at most about 60 times a second.
    if (console) console->flush_throttled();
    int code;
    for (;;) {
        if (static_cast<unsigned char>(shm->tutstack[0]) == 254 &&
            static_cast<unsigned char>(shm->tutstack[1]) == 254 &&
            static_cast<unsigned char>(shm->tutstack[2]) == 254) {
            std::memcpy(shm->tutstack, "ERR", 3);
            shm->demac_level = 1;
            go_to(player.error_name);
            show_header_marks();
            if (shm->demac_mode != 2) return 0;
        }
        code = next_file_byte();
        if (code == 1 && player.file) {
            int n = std::getc(player.file);
            if (n != EOF) std::ungetc(n, player.file);
            if (n == 'T') player.quiet_prefix = true;
        }
        if (code < 0 || player.end) {
            player.end = false;
            end_level();
            if (shm->demac_level <= 0) {
                clear_saved_command_word();
                end_all_playback();
                return 0;
            }
            if (shm->demac_mode == 1) return 0;
            if (shm->demac_mode != 2) return 0;
            continue;
        }
        break;
    }
    if (!playback_keyboard()) return 0;
    keys.special_key = 0;
    if (shm->demac_delay > 1) wait_with_clock(10 * shm->demac_delay, nothing, false);
    if (code == 242) {
        shm->demac_display = 0;
        shm->demac_module_flag = 0;
        return 255;
    }
    keys.special_key = is_special_code(code) ? 1 : 0;
    if (shm->demac_display > 0 && !player.quiet_prefix) {
        const std::int16_t special = keys.special_key;
        show_played_key(code);
        keys.special_key = special;
    }
    return code;
}

int start_demac_words(std::vector<std::string> words) {
    if (player.relay) return 1;
    bool suspended = false;
    DemacLevel* caller = nullptr;
    if (shm->demac_level > 0) {
        if (shm->demac_level > 5) {
            message("\nToo many nested demacs!", kShadowError);
            end_all_playback();
            redraw();
            return 0;
        }
        suspend_demac_file();
        suspended = true;
        caller = &player.saved[shm->demac_level];
        copy_text(caller->path, shm->demac_path);
        caller->mode = shm->demac_mode;
        caller->pos = shm->demac_pos;
        caller->base = player.base;
        caller->display = shm->demac_display;
        shm->demac_display = 0;
    } else {
        copy_text(player.error_name, "DALMOERR");
    }
    if (!words.empty() && !words[0].empty() && words[0][0] == '/') {
        words.insert(words.begin() + 1, words[0].substr(1));
    }
    if (words.size() < 2) {
        copy_text(activation.module_name, words.empty() ? "TUTOR" : words[0].c_str());
        incomplete_operation();
        player.last_message = screen.sbuf;
        if (suspended) {
            // The caller goes on where it was.
            shm->demac_display = caller->display;
            resume_demac_file();
        }
        return -1;
    }
    bool rebuilt = true;
    if (words.size() == 2) {
        copy_text(shm->tutstack, player.start_mode ? "(start)@" : "(empty)@");
    } else if (words[2] == "@") {
        rebuilt = false;
    } else {
        std::string t;
        for (std::size_t i = 2; i < words.size(); ++i) t += words[i] + '@';
        if (t.size() > kTutstackMax) {
            tut_overflow();
            t.resize(kTutstackMax);
        }
        copy_text(shm->tutstack, t.c_str());
    }
    shm->demac_mode = 0;
    if (shm->demac_level < 1) {
        shm->demac_delay = 2;
        shm->demac_display = 0;
        player.no_pause = 0;
    }
    const int found = open_demac(words[1].c_str(), "rb");
    if (found) {
        shm->demac_mode = 2;
        ++shm->demac_level;
    } else {
        shm->demac_level = 0;
    }
    show_header_marks();
    if (rebuilt) edit.ref_c1 = 0;
    return found;
}

void demac_functions() {
    if (shm->demac_mode == 2) {
        control_word();
        player.quiet_prefix = false;
        return;
    }
    if (shm->demac_mode == 0 && player.relay) {
        player.quiet_prefix = false;
        return;
    }
    char answer[64] = "";
    if (shm->demac_mode == 0) {
        menu_prompt("Demac functions: S=Start definition, R=Run ? ");
        const int k = keyboard_key();
        if (k == 'S' || k == 's') {
            menu_prompt("");
            prompt_line("Define a demac: Name of file ? ", answer, 32);
            menu_done();
            if (answer[0]) {
                if (open_demac(answer, "wb")) {
                    shm->demac_mode = 1;
                    shm->demac_level = 1;
                } else {
                    shm->demac_mode = 0;
                }
            }
        } else if (k == 'R' || k == 'r') {
            menu_prompt("");
            prompt_line("Run a demac: Name of file ? ", answer, 32);
            menu_done();
            if (open_demac(answer, "rb")) {
                shm->demac_mode = 2;
                shm->demac_delay = 2;
                shm->demac_level = 1;
            } else {
                shm->demac_mode = 0;
            }
        }
    } else {
        menu_prompt("Demac functions: E=End of definition, C=Control codes, R=Repeat ? ");
        const int k = keyboard_key();
        if (k == 'E' || k == 'e') {
            std::fputc(255, player.file);
            const bool ok = std::fclose(player.file) == 0;
            player.file = nullptr;
            shm->demac_mode = 0;
            shm->demac_level = 0;
            if (!ok) {
                std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot write demac %.63s!", shm->demac_path);
                message(screen.sbuf, kShadowError);
            }
        } else if (k == 'C' || k == 'c') {
            menu_prompt("");
            prompt_line("Control word ? ", answer, 64);
            if (answer[0] == 'X') {
                std::fseek(player.file, -2, SEEK_CUR);
                copy_text(answer, "\xF2");
            }
            std::fputs(answer, player.file);
            if (std::fflush(player.file) != 0) recording_failed();
        } else if (k == 'R' || k == 'r') {
            std::fputc(254, player.file);
            std::fputc(255, player.file);
            const bool ok = std::fclose(player.file) == 0;
            player.file = nullptr;
            shm->demac_mode = 0;
            shm->demac_level = 0;
            if (ok) player.file = try_open(shm->demac_path, "rb");
            if (player.file) shm->demac_mode = 2;
        }
    }
    menu_done();
    player.quiet_prefix = false;
}

void demac_suspend_hook() { suspend_demac_file(); }
void demac_resume_hook() { resume_demac_file(); }
int demac_next_hook() { return play_next_key(); }
void demac_record_hook(int code) { write_recorded_key(code); }

int demac_start_hook(const char* name) {
    // Started from the activated line: its words, the first without '-'.
    std::vector<std::string> words;
    for (int i = 0; i < activation.word_count && activation.words[i]; ++i) words.emplace_back(activation.words[i]);
    if (words.empty()) words = {"TUTOR", name};
    if (!words[0].empty() && words[0][0] == '-') words[0].erase(0, 1);
    return start_demac_words(words);
}

}  // namespace dm
