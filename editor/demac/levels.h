// Nested demacs: a demac that starts another waits on the level stack for
// it to end, up to six levels deep.
#pragma once
#include <string>
#include <vector>

namespace dm {

// Starts the demac named by words[1] (or words[0] after a '/'), the
// further words filling the tutstack. 1 runs, 0 not found, -1 refused.
int start_demac_words(std::vector<std::string> words);
// The current demac's file has ended: its caller goes on.
void end_level();
// Every level ends: mode and level 0, the file closed.
void end_all_playback();
// "\nError in Demac!": all playback ends.
void demac_error();
// The demac file closed around a module, a new field or a program, and
// opened again where the region says (a module may move it).
void suspend_demac_file();
void resume_demac_file();

}  // namespace dm
