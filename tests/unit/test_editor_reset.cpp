// One call resets all editor state: a fresh editor (as each test makes one)
// keeps nothing of the one before, whichever layer held it.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/activate/activation.h"
#include "editor/app/startup.h"
#include "editor/base/hooks.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/window_size.h"
#include "editor/edit/edit_state.h"
#include "support/headless_editor.h"

namespace {

// The first editor lives in an inner scope and is gone before the second is made, so whatever the
// second one shows can only have survived in global state. Each value set in between differs from
// the one checked afterwards; a new state member needs a line in both halves.
TEST(EditorReset, AFreshEditorKeepsNothingOfTheLastOne) {
    {
        dmtest::HeadlessEditor ed;
        dm::copy_text(dm::settings.apu_path, "X:\\OTHER.APU");
        dm::settings.autosave = 5;
        dm::keys.entered_code = 65;
        dm::keys.prev_key = 30;
        dm::screen.insert_mode = 1;
        dm::screen.notice_text = "left over";
        dm::window_size.refit_pending = true;
        dm::edit.typing_shadow = 3;
        dm::edit.block_state = 1;
        dm::activation.line_jump = 1;
        dm::copy_text(dm::activation.saved_command_word, "SAVE");
        dm::demac.demac_hide = 1;
        dm::startup.start_mode = 1;
        dm::startup.farewell = "bye";
        // The reverse of the other settings: a fresh editor has a hook here, so the reset must
        // install it and not merely clear everything.
        dm::hooks.leave = nullptr;
        dm::dos_print("\nleft over");
    }
    dmtest::HeadlessEditor ed;
    EXPECT_STREQ(dm::settings.apu_path, "");
    EXPECT_EQ(dm::settings.autosave, 0);
    EXPECT_EQ(dm::keys.entered_code, 0);
    EXPECT_EQ(dm::keys.prev_key, 0);
    EXPECT_EQ(dm::screen.insert_mode, 0);
    EXPECT_EQ(dm::screen.notice_text, nullptr);
    EXPECT_FALSE(dm::window_size.refit_pending);
    EXPECT_EQ(dm::edit.typing_shadow, 0);
    EXPECT_EQ(dm::edit.block_state, 0);
    EXPECT_EQ(dm::activation.line_jump, 0);
    EXPECT_STREQ(dm::activation.saved_command_word, "");
    EXPECT_EQ(dm::demac.demac_hide, 0);
    EXPECT_EQ(dm::startup.start_mode, 0);
    EXPECT_EQ(dm::startup.farewell, "");
    EXPECT_NE(dm::hooks.leave, nullptr);
    // strstr gives null when the text is absent, so null is the good result. The log and the
    // screen are checked separately because the printed text could survive in either.
    EXPECT_EQ(std::strstr(dm::printed_log(), "left over"), nullptr);
    EXPECT_FALSE(ed.screen_shows("left over"));
}

}  // namespace
