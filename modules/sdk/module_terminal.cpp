// The terminal part of a module: flushing the cells and reading keys.
#include "modules/sdk/module_terminal.h"

#include <cstddef>
#include <cstdlib>
#include <unistd.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace dalmo_sdk {

struct Terminal::Screen {
    std::unique_ptr<platform::Console> console;
    bool keyboard_open = false;
};

Terminal::Terminal(Module& m) : m_(m), screen_(std::make_unique<Screen>()) {}

Terminal::~Terminal() {
    if (screen_->keyboard_open) {
        // What was typed ahead and not used goes back to DM, in order.
        m_.set_key_reader(nullptr, nullptr);
        platform::Keyboard::instance().hand_over(m_.region().type_ahead, platform::Keyboard::HandOver::ModuleEnd);
    }
    if (screen_->console) screen_->console->shutdown();
}

void Terminal::flush() {
    dalmo::Region& r = m_.region();
    r.terminal_touched = 1;
    auto& console = screen_->console;
    if (!console) {
        console = isatty(1) ? platform::make_terminal_console(r.screen)
                            : platform::make_headless_console(r.screen);
    }
    console->flush();
}

PcKey Terminal::read_key() {
    m_.region().terminal_touched = 1;
    auto& kb = platform::Keyboard::instance();
    if (!screen_->keyboard_open) {
        if (isatty(0)) kb.open_terminal(0, std::getenv("TERM"));
        else kb.open_headless();
        screen_->keyboard_open = true;
        // The keys typed before the module started come first; a wait of
        // the core for any key takes the next of them from here too.
        kb.take_back(m_.region().type_ahead);
        m_.set_key_reader([](void* t) { static_cast<Terminal*>(t)->read_key(); }, this);
    }
    flush();
    for (;;) {
        platform::InputEvent ev = kb.wait(-1);
        if (ev == platform::InputEvent::Key) {
            const platform::PcKey k = kb.read();
            return PcKey{k.ch, k.scan};
        }
        if (ev == platform::InputEvent::Hangup || ev == platform::InputEvent::Interrupt)
            return PcKey{27, 0};
        if (ev == platform::InputEvent::Resize && screen_->console) screen_->console->handle_resize();
    }
}

}  // namespace dalmo_sdk
