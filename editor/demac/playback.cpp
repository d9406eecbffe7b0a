// Playback: the next key of a playing demac with its timing, the user's keys
// that steer it, the display of the played keys and step mode.
#include "editor/demac/playback.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/activate/activation.h"
#include "editor/demac/demac_file.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/demac_format.h"
#include "platform/clock.h"

namespace dm {

namespace df = demac_format;

namespace {

// At full speed a played key costs a fraction of a microsecond, a look at a
// terminal's keyboard a system call and a frame a write of all that changed.
// So while no wait comes between the keys, the player looks at the keyboard
// at most once a millisecond (as often as the clock's tick: a '.' still
// stops it within a few) and offers the screen about ten times a second;
// before a wait it always looks, and the wait shows the screen itself.
constexpr std::uint64_t kKeyboardLookMs = 1;
constexpr std::uint64_t kFrameMs = 100;

// Milliseconds from then to now; a clock set back (a fresh test clock)
// counts as a long time.
std::uint64_t since(std::uint64_t then, std::uint64_t now) {
    return now >= then ? now - then : UINT64_MAX;
}

// Before a key at full speed: the screen, if a frame is due. A key that
// waits first is shown by its wait.
void pace_frames(std::uint64_t now) {
    if (shm->demac_delay > 1) {
        player.frame_ms = now;
        return;
    }
    if (since(player.frame_ms, now) < kFrameMs) return;
    player.frame_ms = now;
    if (console) console->flush();
}

// True when the player is to look at the keyboard before this key.
bool keyboard_look_due(std::uint64_t now) {
    if (shm->demac_delay <= 1 && since(player.keyboard_looked_ms, now) < kKeyboardLookMs) return false;
    player.keyboard_looked_ms = now;
    return true;
}

void nothing() {}

void show_running_demac() {
    const DemacFile* f = running_file();
    char t[160];
    std::snprintf(t, sizeof t, "%s-%.80s  ", shm->demac_path, f ? f->member.c_str() : "");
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
// key the user types. At full speed, as often as keyboard_look_due lets.
bool playback_keyboard(Wait wait, std::uint64_t now) {
    if (wait != Wait::BetweenCommands || !keyboard_look_due(now) || !key_waiting()) return true;
    const Key k = keyboard_key();
    if (player.kbd_off) return true;
    if (k.is_char('+')) {
        shm->demac_delay = static_cast<std::int16_t>(std::max(1, shm->demac_delay - 1));
    } else if (k.is_char('-')) {
        shm->demac_delay = static_cast<std::int16_t>(std::min(40, shm->demac_delay + 1));
    } else if (k.is_char('*')) {
        shm->demac_delay = 0;
    } else if (k.is_char('&')) {
        player.nowait = true;
        shm->demac_delay = 0;
    } else if (k.is_char('.')) {
        return stop_by_user();
    } else if (k.is(CODE_HELP)) {
        player.user_step = true;
        player.nowait = false;
        shm->demac_display = 2;
        if (shm->demac_delay < 2) shm->demac_delay = 2;
    } else if (player.no_pause == 0) {
        keyboard_key();  // a pause until the next key, which is dropped
    }
    return true;
}

// Three bytes 254 at the start of the tutstack: a module reports an error.
bool module_reported_error() {
    for (int i = 0; i < 3; ++i)
        if (static_cast<unsigned char>(shm->tutstack[i]) != df::kErrorMark) return false;
    return true;
}

}  // namespace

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

bool stop_by_user() {
    if (screen.notice_text) {
        screen.notice_text = nullptr;
        redraw();
    }
    if (settings.break_demac[0]) {
        drop_callers();
        go_to(settings.break_demac);
        show_header_marks();
        return true;
    }
    end_all_playback();
    return false;
}

void step_wait(int code) {
    if (shm->demac_delay < 2) {
        refresh_clock();
        return;
    }
    const Key expected{code, demac_format::is_special_code(code)};
    for (;;) {
        const Key k = wait_with_clock(10000, refresh_clock, true) ? keyboard_key() : expected;
        if ((k.code == expected.code && k.special == expected.special) || k.is(CODE_LEFT)) break;
        if (k.is(CODE_HELP)) {
            player.user_step = false;
            shm->demac_display = 0;
            break;
        }
        bell();
        if (k.is(CODE_HOME)) show_running_demac();
    }
}

Key play_next_key(Wait wait) {
    // At full speed nothing else reaches the terminal until the demac ends
    // or waits: the screen follows it a few times a second.
    const std::uint64_t now = platform::coarse_monotonic_ms();
    pace_frames(now);
    int code;
    for (;;) {
        if (module_reported_error()) {
            std::memcpy(shm->tutstack, "ERR", 3);
            drop_callers();
            go_to(player.error_name);
            show_header_marks();
            if (shm->demac_mode != 2) return {};
        }
        code = next_file_byte();
        if (code == df::kPrefix && running_file() && running_file()->peek_byte() == df::kControl)
            player.quiet_prefix = true;
        if (code < 0 || player.end) {
            player.end = false;
            end_level();
            if (shm->demac_level <= 0) {
                clear_saved_command_word();
                end_all_playback();
                return {};
            }
            if (shm->demac_mode != 2) return {};  // the caller records
            continue;
        }
        break;
    }
    if (!playback_keyboard(wait, now)) return {};
    if (shm->demac_delay > 1) wait_with_clock(10 * shm->demac_delay, nothing, false);
    if (code == df::kQuiet) {
        shm->demac_display = 0;
        shm->demac_module_flag = 0;
        return {255, false};
    }
    if (shm->demac_display > 0 && !player.quiet_prefix) show_played_key(code);
    return {code, demac_format::is_special_code(code)};
}

}  // namespace dm
