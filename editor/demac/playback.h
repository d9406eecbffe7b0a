// Playback: the next key of a playing demac (its timing, the user's keys
// that steer it, the key display) and step mode.
#pragma once
#include "editor/base/key.h"

namespace dm {

// The next key of the playing demac (code 0: none, read the keyboard; 255:
// none, ask again). wait: the key reader's; between commands the keys the
// user presses steer the playback.
Key play_next_key(Wait wait);
// Step mode: waits until the user presses that key (or LEFT, or F1, which
// ends step mode), at most ten seconds a time.
void step_wait(int code);
// The user stopped playback with '.': the notice goes; with a break_demac
// that demac plays from level 1 (true), else every level ends (false).
bool stop_by_user();
// The tick of the waits: the header with its clock.
void refresh_clock();
// The header's first two cells: the F2 mark and the level digit.
void show_header_marks();

}  // namespace dm
