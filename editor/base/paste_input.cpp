/*
 * Fetches a waiting paste from the keyboard, then hands it to hooks.paste, or rings the bell when
 * it is refused or nobody has set the hook.
 */
#include "editor/base/paste_input.h"

#include "editor/base/hooks.h"
#include "editor/base/screen.h"
#include "platform/keyboard.h"

namespace dm {

void take_paste(bool refused) {
    platform::Paste paste;
    if (!platform::Keyboard::instance().take_paste(paste)) return;
    if (refused || !hooks.paste) {
        bell();
        return;
    }
    hooks.paste(paste);
}

}  // namespace dm
