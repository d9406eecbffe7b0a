#include "editor/base/key_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/base/hooks.h"
#include "editor/base/paste_input.h"
#include "editor/base/refused_input.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "platform/clock.h"

namespace dm {

KeyState keys;

namespace {

constexpr int kHeaderPauseMs = 120;

platform::Keyboard& kb() { return platform::Keyboard::instance(); }

void handle_interrupt() {
    // Further interrupts are ignored while the question is open.
    if (keys.in_exit_confirm) return;
    ask_exit_question();
}

void sound_rejected() { say_refused_input(); }

// While the terminal is too small for any window nothing of the editor
// shows, so what is typed is refused with the bell, not carried out unseen.
bool refusing_keys() { return console && console->too_small(); }

void refuse_keys() {
    while (kb().key_waiting()) kb().read();
    bell();
}

// Waits at most timeout_ms for a key and handles what else surfaces at the
// key reader. True when a key is ready.
bool await_key(int timeout_ms, Wait wait = Wait::InCommand) {
    const bool main_wait = wait == Wait::BetweenCommands;
    ensure_screen();
    if (main_wait && window_size.refit_pending && hooks.resize) hooks.resize(true);
    if (console) console->flush();
    const std::uint64_t start = platform::monotonic_ms();
    for (;;) {
        // A wait that ends early for refused characters goes on for the rest.
        int left = timeout_ms;
        if (timeout_ms >= 0)
            left = static_cast<int>(std::max<std::int64_t>(
                0, timeout_ms - static_cast<std::int64_t>(platform::monotonic_ms() - start)));
        // Only the main loop takes a paste as one (into the field): a
        // question or a prompt gets its first line typed.
        platform::InputEvent ev = kb().wait(left, main_wait);
        sound_rejected();
        switch (ev) {
            case platform::InputEvent::Key:
                if (refusing_keys()) {
                    refuse_keys();
                    if (console) console->flush();
                    break;
                }
                return true;
            case platform::InputEvent::Timeout:
                if (timeout_ms >= 0 && platform::monotonic_ms() - start >= static_cast<std::uint64_t>(timeout_ms))
                    return false;
                if (console) console->flush();
                break;
            case platform::InputEvent::Interrupt:
                handle_interrupt();
                if (console) console->flush();
                return false;
            case platform::InputEvent::Resize:
                // One frame after the refit, not one before it too.
                if (console) console->take_new_size();
                if (hooks.resize) hooks.resize(main_wait);
                else window_size.refit_pending = true;
                if (console) console->flush();
                break;
            case platform::InputEvent::Paste:
                take_paste(refusing_keys());
                if (console) console->flush();
                break;
            case platform::InputEvent::Hangup: hang_up_now();
        }
    }
}

Key translate(platform::PcKey k, platform::KeyReader reader) {
    const platform::TranslatedKey t = platform::translate_key(k, reader);
    return {t.code, t.special};
}

}  // namespace

bool key_waiting() {
    if (kb().take_pending_interrupt()) handle_interrupt();
    if (refusing_keys()) {
        if (kb().key_waiting()) refuse_keys();
        sound_rejected();
        return false;
    }
    bool w = kb().key_waiting();
    sound_rejected();
    return w;
}

bool peek_key(platform::PcKey& key) {
    if (!key_waiting()) return false;
    key = kb().read();
    kb().push_back(key);
    return true;
}

void take_peeked_key() { kb().read(); }

platform::PcKey direct_key() {
    while (!await_key(-1)) {
    }
    end_dropped_notice();
    return kb().read();
}

namespace {

Key keyboard_key_at(Wait wait, platform::KeyReader reader) {
    std::int64_t t0 = platform::now_seconds();
    // The column fields of the header follow the cursor once the typist
    // pauses, so a typed character costs its echo and nothing more.
    bool header_fresh = false;
    for (;;) {
        int wait_ms = platform::ms_to_next_second();
        if (!header_fresh) wait_ms = std::min(wait_ms, kHeaderPauseMs);
        if (!keys.banner_now && await_key(wait_ms, wait)) break;
        if (!header_fresh) {
            header_fresh = true;
            if (hooks.typing_pause) hooks.typing_pause();
            if (!keys.banner_now) continue;
        }
        // The idle tasks, once a second while nothing is typed.
        if (!hooks.idle_second) keys.banner_now = 0;
        else if (hooks.idle_second(platform::now_seconds() - t0)) t0 = platform::now_seconds();
    }
    end_dropped_notice();
    return translate(kb().read(), reader);
}

}  // namespace

Key keyboard_key(platform::KeyReader reader) { return keyboard_key_at(Wait::InCommand, reader); }

Key read_key(Wait wait) {
    if (shm->demac_mode == 2) {
        Key key;
        do key = next_demac_key(wait);
        while (key.code == 255 && shm->demac_mode == 2);
        if (key.code != 0) return key;
    }
    const bool recording = shm->demac_mode == 1;
    const Key key = keyboard_key_at(
        wait, wait == Wait::BetweenCommands ? platform::KeyReader::MainLoop : platform::KeyReader::Command);
    if (recording) record_key(key);
    return key;
}

void key_label(int code, char* buffer, int cap) {
    if (cap <= 0) return;
    buffer[0] = 0;
    if (code < 0 || code > 255) return;
    std::uint32_t off = shm->key_labels[code];
    // A module filled the table: the text must lie inside the region, whose
    // size is the editor's own (a module may have written the header word).
    constexpr std::size_t size = sizeof(dalmo::Region);
    if (off == 0 || off >= size) return;
    const char* text = reinterpret_cast<const char*>(shm) + off;
    std::size_t room = size - off;
    std::size_t len = strnlen(text, std::min<std::size_t>(room, static_cast<std::size_t>(cap - 1)));
    std::memcpy(buffer, text, len);
    buffer[len] = 0;
    if (buffer[0] == ' ') buffer[0] = static_cast<char>(code);
}

int wait_with_clock(int ms, void (*tick)(), bool breakable) {
    std::int64_t last_s = platform::now_seconds();
    std::uint64_t m0 = platform::monotonic_ms();
    for (;;) {
        std::uint64_t now = platform::monotonic_ms();
        if (now - m0 >= static_cast<std::uint64_t>(ms)) return 0;
        if (breakable && key_waiting()) return 1;
        std::int64_t s = platform::now_seconds();
        if (s != last_s) {
            last_s = s;
            tick();
        }
        int left = static_cast<int>(ms - (now - m0));
        int step = std::min(left, platform::ms_to_next_second());
        if (breakable) {
            if (await_key(step)) return 1;
        } else {
            if (console) console->flush();
            platform::sleep_ms(step);
            hang_up_if_asked();
        }
    }
}

void time_string(char* buffer) { platform::time_string(buffer); }

void hang_up_if_asked() {
    if (platform::termination_requested() && !keys.hanging_up) hang_up_now();
}

}  // namespace dm
