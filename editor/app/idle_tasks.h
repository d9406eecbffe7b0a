// The idle tasks the key reader runs through its hooks while the editor
// waits for a key: the header's column fields after a pause in typing, the
// header clock once a second, the automatic save, the version banner after
// disp_wait minutes, and the alarm.
#pragma once
#include <cstdint>

namespace dm {

// The hooks (editor/base/hooks.h).
void typing_pause();
bool idle_second(std::int64_t idle_seconds);
// Shows the alarm when the parameter `alarm` is due (once a run).
void alarm_check();

// The version banner's fields and the maker's notice.
extern const char* const kVersion;
extern const char* const kMakerNotice;

}  // namespace dm
