// F2 T: the "Demac functions" menu while no demac plays or one is recorded
// (a playing demac's F2 T is a control word), and the recording of keys.
#pragma once
#include "editor/base/key.h"

namespace dm {

void demac_functions();
void write_recorded_key(Key key);
// An unwritable or full disk: the recording stops, the editor goes on.
void recording_failed();

}  // namespace dm
