#include "editor/edit/line_copy.h"

#include <algorithm>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/line_editing.h"
#include "editor/edit/line_refs.h"
#include "editor/edit/prompts.h"
#include "editor/edit/shadow_pool.h"
#include "editor/edit/field_display.h"

namespace dm {

namespace {

// The line's text, inner and leading blanks included, repeated from column
// 1 to the end of the line.
void fill_by_repetition(std::uint16_t target) {
    std::uint8_t* l = line_ptr(target);
    const int n = text_length(l);
    if (n > 0) {
        std::uint8_t text[256];
        std::memcpy(text, l + 1, n);
        for (int col = 1; col <= shm->last_col; ++col) l[col] = text[(col - 1) % n];
    }
    refresh_line_if_shown(target);
}

void copy_at_cursor(std::uint16_t source, std::uint16_t target) {
    bool shadows = false;
    if (shadow_index[source] || shadow_index[target]) {
        shadows = true;
        if (!shadow_index[source] && attach_shadow_line(source) < 0) shadows = false;
        if (shadows && !shadow_index[target] && attach_shadow_line(target) < 0) shadows = false;
    }
    const int p = current_column();
    std::uint8_t src[256], src_shadow[256];
    std::memcpy(src, line_ptr(source), shm->ed1);
    if (shadows) std::memcpy(src_shadow, shadow_of(source), shm->ed1);
    const int room = std::max(0, shm->last_col - p + 1);
    const int m = std::min(text_length(src), room);
    // From the control column the copy begins there: S's first text
    // character becomes T's control character.
    std::memcpy(line_ptr(target) + p, src + 1, m);
    if (shadows) {
        std::memcpy(shadow_of(target) + p, src_shadow + 1, m);
        release_two(target, source);
    }
    refresh_line_if_shown(target);
}

}  // namespace

void line_copy() {
    const std::uint16_t target = current_line();
    place_cursor(shm->cur_row, shm->cur_col);
    {
        MessageShadow mark(Kind::Question);
        put_text("\xFE", false);  // where the copy will go
    }
    place_cursor(shm->er3 + 1, 1);
    char answer[8] = "";
    static const char kPrompt[] = "Line to be copied ? ";
    {
        MessageShadow shadow(Kind::Error);
        prompt_field(kPrompt, answer, 6);
        // The notice line is shown in its own shadow, as a redraw shows it.
        wipe_prompt(sizeof kPrompt - 1 + 6);
    }
    std::uint16_t source = target;
    if (answer[0]) {
        source = line_ref(answer, 1, true);
        if (source == 0) {
            redraw();
            return;
        }
    }
    if (source == target && !shadow_index[target]) fill_by_repetition(target);
    else copy_at_cursor(source, target);
}

}  // namespace dm
