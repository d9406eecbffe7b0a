// The key reader's hooks into demac playback and recording, and the
// suspension of a demac file around a module start or a new field.
#pragma once
#include <cstdint>

namespace dm {

struct DemacState {
    std::int16_t demac_hide = 0;  // modules see demac_mode 0 while set
};
extern DemacState demac;

void suspend_demac();
void resume_demac();
// The next key code of a playing demac; 255 asks again, 0 means none.
int next_demac_key();
void record_key(int code);

}  // namespace dm

namespace dm {
// The first turn of the main loop: the demac named on the command line or by
// start_demac is started as the TUTOR command starts one.
void start_first_demac();
// Starts the demac of that name as TUTOR does; returns the activation result.
int start_demac(const char* name);
}
