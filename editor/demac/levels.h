// Nested demacs: a demac that starts another waits on the level stack for
// it to end, up to six levels deep. The region shows the running demac to
// the modules (demac_mode, demac_path, demac_pos, demac_display and
// demac_level, which the header shows); a caller keeps what it showed while
// it waits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editor/base/key.h"
#include "editor/demac/demac_file.h"

namespace dm {

// A demac that runs, or waits for the demac it called to end.
struct DemacLevel {
    DemacFile file;
    // What the region showed of it when it called another demac.
    struct Shown {
        char path[64] = "";
        std::int16_t mode = 0;  // 1 recording, 2 playing
        std::int32_t pos = 0;   // where it goes on
        std::int16_t display = 0;
    } shown;
};

// What the region held of the demac when a module started, and whether the
// module was shown no demac (F2 Q).
struct BeforeModule {
    std::int16_t mode, level, delay, display;
    bool hidden;
};

// Starts the demac named by words[1] (or words[0] after a '/'), the
// further words filling the tutstack. 1 runs, 0 not found, -1 refused.
int start_demac_words(std::vector<std::string> words);
// The running demac has ended: its caller goes on.
void end_level();
// Every level ends: mode and level 0, the files closed.
void end_all_playback();
// The running demac goes on at level 1, without callers (the break demac,
// the error demac).
void drop_callers();
// The running demac is this file from now on (go_to another demac).
void replace_running_file(DemacFile file);
// This demac alone runs (the F2 T menu starts it).
void run_alone(DemacFile file);
// "\nError in Demac!": all playback ends.
void demac_error();
// The running demac's file closed around a module, a new field or a
// program, and opened again where the region says (a module may move it).
void suspend_demac_file();
void resume_demac_file();
// Around a module: the demac suspended, and shown to the module with mode
// 0 while F2 Q hides it; afterwards the demac state the module left is
// taken, a value the player does not know put back (true when one was).
// The file opens again with resume_demac_file.
void before_module();
bool after_module();
// F2 y: the next key of the running demac's caller, which goes on after
// it; a recording caller records the key the user types for it. Without a
// caller (or while F2 Q hides the demac) the key comes from the keyboard.
Key key_from_caller();

}  // namespace dm
