/*
 * Rings the bell for rejected input and lends the notice line to a message about it. g_dropped
 * holds the message and what the line showed before: say_refused_input borrows the line and
 * end_dropped_notice gives it back. Both compare screen.notice_text with g_dropped.text by address
 * to see whose text is on the line.
 */
#include "editor/base/refused_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/base/hooks.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "platform/keyboard.h"

namespace dm {

namespace {

struct DroppedNotice {
    char text[96] = {};
    bool shown = false;
    // What the notice line showed before, given back at the next key.
    const char* before = nullptr;
    bool before_until_key = false;
};
DroppedNotice g_dropped;

// The code points of a UTF-8 text (the keyboard hands up only whole
// characters).
std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The first byte gives the length. For E2 82 AC n is 3, E2 & 0F leaves 2, and two steps of
        // six bits make U+20AC.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t u = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(u);
        i += n;
    }
    return out;
}

void draw_notice_line() {
    if (hooks.draw_notice) hooks.draw_notice();
}

}  // namespace

std::string dropped_characters_notice(const std::string& utf8) {
    const std::u32string cps = code_points(utf8);
    if (cps.empty()) return {};
    char text[96];
    if (cps.size() == 1)
        std::snprintf(text, sizeof text, "U+%04X cannot be stored: the field holds code page 437",
                      static_cast<unsigned>(cps[0]));
    else
        std::snprintf(text, sizeof text, "U+%04X and %zu more cannot be stored: the field holds code page 437",
                      static_cast<unsigned>(cps[0]), cps.size() - 1);
    return text;
}

void say_refused_input() {
    std::string dropped;
    if (platform::Keyboard::instance().take_rejected(&dropped) == 0) return;
    // Once for what was read together: a paste of ten is one refusal.
    bell();
    const std::string text = dropped_characters_notice(dropped);
    // Input refused for another reason names no characters: it gets the bell and leaves the notice
    // line as it is.
    if (text.empty()) return;
    // A second refusal before the next key must not save the line again: before would then point
    // at g_dropped.text itself and the older notice would be lost.
    if (!g_dropped.shown || screen.notice_text != g_dropped.text) {
        g_dropped.before = screen.notice_text;
        g_dropped.before_until_key = screen.notice_until_key;
    }
    std::snprintf(g_dropped.text, sizeof g_dropped.text, "%s", text.c_str());
    g_dropped.shown = true;
    screen.notice_text = g_dropped.text;
    screen.notice_until_key = false;
    draw_notice_line();
}

void end_dropped_notice() {
    if (!g_dropped.shown) return;
    g_dropped.shown = false;
    if (screen.notice_text != g_dropped.text) return;
    screen.notice_text = g_dropped.before;
    screen.notice_until_key = g_dropped.before_until_key;
    draw_notice_line();
}

}  // namespace dm
