// The demac player's side of the key reader's hooks (editor/base/hooks.h):
// playback and recording, and the suspension of a demac file around a
// module start or a new field. The application registers them.
#pragma once

namespace dm {

void demac_suspend_file();
void demac_resume_file();
// The next key code of a playing demac; 255 asks again, 0 means none.
int demac_next_code();
void demac_record_code(int code);
// Starts the demac of that name as TUTOR does; returns the activation result.
int demac_start_named(const char* name);

}  // namespace dm
