#include "editor/activate/block.h"

#include <cstdio>
#include <utility>

#include "editor/activate/module_start.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/edit/block_paint.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/shadow_pool.h"
#include "modules/sdk/block_record.h"

namespace dm {

namespace {

// The prompts share the notice line's buffer with the demac control word p,
// which holds 80 characters.
constexpr int kPromptChars = 80;

struct FormTexts {
    const char* mark;    // "Mark %s 1 ..."
    const char* target;  // what the target key does
    const char* erase;   // what the erase key does
};
constexpr FormTexts kCornerTexts{"corner", "copy", "Erase block"};
constexpr FormTexts kWordTexts{"word", "move", "Delete words"};

const FormTexts& texts() { return edit.block_form == 1 ? kWordTexts : kCornerTexts; }

std::string label(int code) {
    char buf[32];
    key_label(code, buf, sizeof buf);
    return buf;
}

// The prompt on the message line in the prompt shadow.
void show_prompt() {
    MessageShadow shadow(Kind::Error);
    show_message(screen.notice_buf);
}

void prompt_mark(int corner) {
    std::snprintf(screen.notice_buf, kPromptChars + 1, "Mark %s %d by %s. %s=Cancel", texts().mark,
                  corner, label(edit.block_key).c_str(), label(CODE_DELETE).c_str());
}

void prompt_target() {
    std::snprintf(screen.notice_buf, kPromptChars + 1, "Select place and %s by %s. %s=%s, %s=Cancel",
                  texts().target, label(edit.block_key).c_str(), label(CODE_ERASE).c_str(),
                  texts().erase, label(CODE_DELETE).c_str());
}

// The first corner shows where it was set until the block is complete.
void show_first_mark() {
    place_cursor(shm->cur_row, shm->cur_col);
    MessageShadow mark(Kind::Question);
    std::uint8_t ch = line_ptr(current_line())[current_column()];
    char text[2] = {static_cast<char>(ch == ' ' ? '*' : ch), 0};
    put_text(text, false);
}

// A module may have changed the published lines, and a module may change
// ed1: the marks must still name positions of the field.
void keep_marks_inside() {
    auto& l1 = shm->block_line1;
    auto& l2 = shm->block_line2;
    auto clamp_line = [](std::int16_t& v) {
        if (v < 1) v = 1;
        if (v > static_cast<int>(shm->ed2)) v = static_cast<std::int16_t>(shm->ed2);
    };
    clamp_line(l1);
    clamp_line(l2);
    if (l2 < l1) std::swap(l1, l2);
    if (edit.block_col1 > shm->last_col) edit.block_col1 = shm->last_col;
    if (edit.block_col2 > shm->last_col) edit.block_col2 = shm->last_col;
}

}  // namespace

void mark_block(int form) {
    write_blanks(shm->ec3 + 8, ' ', shm->er3 + 2, 1);
    set_cursor(shm->er3 + 2, 1);
    screen.notice_text = screen.notice_buf;
    screen.notice_until_key = false;
    switch (edit.block_state) {
        case 0:
            edit.block_form = form == 1 ? 1 : 0;
            edit.block_key = edit.block_form == 1 ? CODE_WORDS : CODE_BLOCK;
            prompt_mark(1);
            show_prompt();
            edit.block_state = 1;
            break;
        case 1:
            shm->block_line1 = static_cast<std::int16_t>(current_line());
            edit.block_col1 = current_column();
            prompt_mark(2);
            show_prompt();
            edit.block_state = 2;
            show_first_mark();
            break;
        case 2:
            shm->block_line2 = static_cast<std::int16_t>(current_line());
            edit.block_col2 = current_column();
            if (shm->block_line2 < shm->block_line1) std::swap(shm->block_line1, shm->block_line2);
            // The word form keeps the columns as marked: they belong to the
            // first and the second mark, not to the upper and lower line.
            if (edit.block_form == 0 && edit.block_col2 < edit.block_col1)
                std::swap(edit.block_col1, edit.block_col2);
            prompt_target();
            edit.block_state = 3;
            redraw();
            break;
        default: {
            // The block module is started in the prompt shadow.
            MessageShadow prompt(Kind::Error);
            block_operation(current_line(), current_column());
            break;
        }
    }
}

int block_key(int code) {
    if (code == CODE_BLOCK) mark_block(0);
    else if (code == CODE_WORDS) mark_block(1);
    return 1;
}

void block_operation(int target_line, int target_column) {
    // Only a marked block can be handed over; the marks of an earlier one
    // are stale.
    if (edit.block_state != 3) {
        bell();
        return;
    }
    // The module moves text lines; the line that shows a shadow line as
    // text must hold its own text again first.
    if (edit.shadow_edit_line != 0) shadow_edit();
    block_record::Record r;
    r.line1 = static_cast<std::uint16_t>(shm->block_line1);
    r.col1 = edit.block_col1;
    r.line2 = static_cast<std::uint16_t>(shm->block_line2);
    r.col2 = edit.block_col2;
    r.target_line = static_cast<std::int16_t>(target_line);
    r.target_col = static_cast<std::int16_t>(target_column);
    r.insert_mode = static_cast<std::uint16_t>(screen.insert_mode);
    r.form = static_cast<std::uint16_t>(edit.block_form);
    block_record::write(shm->module_info, r);
    set_module_name("BLOCK");
    start_module("C");
    keep_marks_inside();
    const bool repeatable = target_line >= 0 && edit.block_form == 0 && shm->module_info[0] != 0;
    if (!repeatable) {
        cancel_block();
        return;
    }
    shm->module_info[0] = 0;
    redraw();
}

}  // namespace dm
