#include "editor/edit/prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/edit/field_display.h"

namespace dm {

namespace {

// A prompt on the screen: the last line of its message and the answer
// after it. A redraw while the prompt reads (Ctrl-C, then No to the exit
// question) paints the field over it; the prompt then shows itself again,
// with what was typed so far, and the cursor where typing goes on.
class PromptOnScreen {
public:
    // Made when the message has been shown and the cursor stands shown_after
    // columns behind it; the answer begins offset columns after the message
    // (-1: on its final blank).
    PromptOnScreen(const char* message, int shown_after, int offset)
        : shadow_(static_cast<std::uint8_t>(shm->msg_shadow)), offset_(offset), outer_(active_) {
        const char* nl = std::strrchr(message, '\n');
        text_ = nl ? nl + 1 : message;
        len_ = static_cast<int>(std::strlen(text_));
        get_cursor(row_, col_);
        col_ -= shown_after + len_;
        active_ = this;
        set_after_redraw(show_active);
    }
    ~PromptOnScreen() {
        active_ = outer_;
        set_after_redraw(outer_ ? show_active : nullptr);
    }
    PromptOnScreen(const PromptOnScreen&) = delete;
    PromptOnScreen& operator=(const PromptOnScreen&) = delete;
    // The n characters of the answer as they stand, the cursor on the
    // at-th of them (0 the first).
    void answer(const char* text, int n, int at) {
        answer_ = text;
        n_ = n;
        at_ = at;
    }

private:
    static void show_active() {
        if (active_) active_->show();
    }
    void show() const {
        set_cursor(row_, col_);
        clear_to_eol(kShadowNormal);
        write_screen(text_, len_, shadow_, row_, col_);
        if (n_ > 0) write_screen(answer_, n_, shadow_, row_, col_ + len_ + offset_);
        set_cursor(row_, col_ + len_ + offset_ + at_);
    }

    static inline PromptOnScreen* active_ = nullptr;
    std::uint8_t shadow_;
    int offset_;
    PromptOnScreen* outer_;
    const char* text_;
    const char* answer_ = "";
    int len_ = 0, row_ = 1, col_ = 1, n_ = 0, at_ = 0;
};

}  // namespace

void prompt_field(const char* message, char* answer, int n) {
    n = std::clamp(n, 1, 80);
    char field_text[81];
    std::memset(field_text, ' ', n);
    const std::size_t init = std::min<std::size_t>(std::strlen(answer), n);
    std::memcpy(field_text, answer, init);
    char text[256];
    std::snprintf(text, sizeof text, "%s%.*s", message, n, field_text);
    show_message(text);
    PromptOnScreen on_screen(message, n, -1);
    // Input position 1 is the last character of the message (the prompts
    // end with a blank).
    move_cursor(0, -(n + 1));
    int j = 1;
    for (;;) {
        on_screen.answer(field_text, n, j - 1);
        save_cursor();
        shm->msg_shadow = kShadowQuestion;
        put_text("_", false);
        move_cursor(0, -1);
        const Key key = read_key();
        restore_cursor();
        if (key.is(CODE_LEFT) || key.is(CODE_BACKSP)) {
            if (j > 1) {
                field_text[j - 2] = ' ';
                put_text(" ", false);  // wipes the input mark
                move_cursor(0, -2);
                --j;
            }
            continue;
        }
        if (key.is(CODE_RETURN)) break;
        const char ch[2] = {static_cast<char>(key.code), 0};
        put_text(ch, false);
        field_text[j - 1] = static_cast<char>(key.code);
        if (j < n) ++j;
        else move_cursor(0, -1);  // further characters overwrite position n
    }
    int len = n;
    while (len > 0 && field_text[len - 1] == ' ') --len;
    std::memcpy(answer, field_text, len);
    answer[len] = 0;
}

void prompt_line(const char* message, char* answer, int n) {
    if (n < 1) return;
    show_message(message);
    PromptOnScreen on_screen(message, 0, 0);
    const int max = n - 1;
    int len = 0;
    auto rub_out = [&len] {
        --len;
        move_cursor(0, -1);
        put_text(" ", false);
        move_cursor(0, -1);
    };
    for (;;) {
        on_screen.answer(answer, len, len);
        const platform::PcKey k = direct_key();
        if (k.ch == 13) break;
        if (k.ch == 8 || k.ch == 127) {
            if (len > 0) rub_out();
            continue;
        }
        if (k.ch == 27) {
            while (len > 0) rub_out();
            continue;
        }
        if (k.ch == 0) continue;  // extended keys have no part in the line
        if (k.ch < 32 || len >= max) {
            bell();
            continue;
        }
        answer[len++] = static_cast<char>(k.ch);
        const char ch[2] = {static_cast<char>(k.ch), 0};
        put_text(ch, false);
    }
    answer[len] = 0;
}

}  // namespace dm
