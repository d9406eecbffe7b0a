// The terminal side of a module: flushing the cells and reading keys. Kept
// apart so that a module which never draws links no terminal code and
// starts faster.
#include <cstdlib>
#include <unistd.h>

#include "modules/sdk/module.h"

namespace dalmo_sdk {

void Module::flush() {
    r_->terminal_touched = 1;
    if (!console_) {
        console_ = isatty(1) ? platform::make_terminal_console(r_->video)
                             : platform::make_headless_console(r_->video);
    }
    console_->flush();
}

platform::PcKey Module::read_key() {
    r_->terminal_touched = 1;
    auto& kb = platform::Keyboard::instance();
    if (!keyboard_open_) {
        if (isatty(0)) kb.open_terminal(0, std::getenv("TERM"));
        else kb.open_headless();
        keyboard_open_ = true;
    }
    flush();
    for (;;) {
        platform::InputEvent ev = kb.wait(-1);
        if (ev == platform::InputEvent::Key) return kb.read();
        if (ev == platform::InputEvent::Hangup || ev == platform::InputEvent::Interrupt)
            return platform::PcKey{27, 0};
        if (ev == platform::InputEvent::Resize && console_) console_->handle_resize();
    }
}

}  // namespace dalmo_sdk
