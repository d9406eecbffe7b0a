// The terminal part of a module: flushing the cells and reading keys.
#include "modules/sdk/module_terminal.h"

#include <cstddef>
#include <cstdlib>
#include <unistd.h>

#include "platform/video.h"

namespace dalmo_sdk {

// The renderer takes the region's cells as its own video state.
static_assert(sizeof(dalmo::VideoCells) == sizeof(platform::VideoState));
// Equal size alone would let two fields trade places unnoticed, so their offsets are pinned as
// well.
static_assert(offsetof(dalmo::VideoCells, cursor_row) == offsetof(platform::VideoState, cursor_row));
static_assert(offsetof(dalmo::VideoCells, cursor_col) == offsetof(platform::VideoState, cursor_col));
static_assert(offsetof(dalmo::VideoCells, cursor_first) == offsetof(platform::VideoState, cursor_first));
static_assert(offsetof(dalmo::VideoCells, generation) == offsetof(platform::VideoState, generation));
static_assert(offsetof(dalmo::VideoCells, cells) == offsetof(platform::VideoState, cells));
static_assert(dalmo::kScreenCols == platform::kScreenCols && dalmo::kScreenRowsMax == platform::kScreenRowsMax);

Terminal::~Terminal() {
    // The console exists only once flush() has run; a Terminal that never drew has nothing to shut
    // down.
    if (console_) console_->shutdown();
}

void Terminal::flush() {
    dalmo::Region& r = m_.region();
    r.terminal_touched = 1;
    // Made on the first flush and kept for later ones. Output that is not a terminal gets the
    // headless console.
    if (!console_) {
        console_ = isatty(1) ? platform::make_terminal_console(r.video)
                             : platform::make_headless_console(r.video);
    }
    console_->flush();
}

platform::PcKey Terminal::read_key() {
    m_.region().terminal_touched = 1;
    auto& kb = platform::Keyboard::instance();
    // Input is tested apart from output, so keys can come from a terminal while the screen is
    // redirected, or the reverse.
    if (!keyboard_open_) {
        if (isatty(0)) kb.open_terminal(0, std::getenv("TERM"));
        else kb.open_headless();
        keyboard_open_ = true;
    }
    // The user must see the current cells before the wait, which has no time limit.
    flush();
    for (;;) {
        platform::InputEvent ev = kb.wait(-1);
        if (ev == platform::InputEvent::Key) return kb.read();
        if (ev == platform::InputEvent::Hangup || ev == platform::InputEvent::Interrupt)
            return platform::PcKey{27, 0};
        // A resize is no key: the console adapts and the wait goes on.
        if (ev == platform::InputEvent::Resize && console_) console_->handle_resize();
    }
}

}  // namespace dalmo_sdk
