// The signal flags that only the key reader takes (keyboard.h declares what
// the rest of the platform sees of the signals).
#pragma once

namespace platform {

// SIGHUP or SIGTERM since the last call (termination_requested stays set).
bool take_hangup_signal();
// SIGWINCH since the last call.
bool take_resize_signal();

}  // namespace platform
