#include "editor/edit/prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"

namespace dm {

void prompt_field(const char* message, char* answer, int n) {
    n = std::clamp(n, 1, 80);
    char field_text[81];
    std::memset(field_text, ' ', n);
    const std::size_t init = std::min<std::size_t>(std::strlen(answer), n);
    std::memcpy(field_text, answer, init);
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "%s%.*s", message, n, field_text);
    show_message(screen.sbuf);
    // Input position 1 is the last character of the message (the prompts
    // end with a blank).
    move_cursor(0, -(n + 1));
    int j = 1;
    for (;;) {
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
    const int max = n - 1;
    int len = 0;
    auto rub_out = [&len] {
        --len;
        move_cursor(0, -1);
        put_text(" ", false);
        move_cursor(0, -1);
    };
    for (;;) {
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
