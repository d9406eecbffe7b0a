// The idle tasks the key reader runs through its hooks while the editor
// waits for a key: the header's column fields after a pause in typing, the
// header clock once a second, the automatic save, the version banner after
// disp_wait minutes, and the alarm.
#pragma once
#include <cstdint>

namespace dm {

struct IdleTasks {
    // The typist paused before the key just read: at this pace the
    // header's column fields would catch up after every key.
    bool typing_slowly = false;
};
extern IdleTasks idle_tasks;

// The hooks (editor/base/hooks.h).
void typing_pause();
// Before the main loop's key wait: when the typist paused before the last
// key, the header's column fields follow now, so they go out in the key's
// own frame instead of a frame of their own after the next pause. A fast
// typist's keys cost their echo alone; the pause catches up as before.
void draw_header_columns_if_typing_slowly();
bool idle_second(std::int64_t idle_seconds);
// Shows the alarm when the parameter `alarm` is due (once a run).
void alarm_check();

// The version banner's fields and the maker's notice.
extern const char* const kVersion;
extern const char* const kMakerNotice;

}  // namespace dm
