// The demac player: recording and playback of key sequences (.TUT files,
// modules/sdk/demac_format.h), nested demacs, jumps, step mode and the
// "Demac functions" of F2 T. The key reader (editor/base/key_input) reaches
// it only through its hooks: a played key is the same value as a typed one.
//
//   demac_file  one demac's file: the search, a library member, the bytes
//               and words, labels and go_to
//   levels      nested demacs, the end of a level and of all playback, the
//               suspension around modules
//   playback    the next played key, the user's keys meanwhile, the key
//               display and step mode
//   recording   the F2 T menu while no demac plays or one is recorded,
//               and the recorded keys
//   control_words  the control words of a playing demac
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editor/demac/levels.h"

namespace dm {

struct DemacPlayer {
    // The demacs that run: the last plays or records, each one before it
    // waits for the one after it.
    std::vector<DemacLevel> levels;
    std::vector<BeforeModule> before_module;  // one for each module that runs
    bool end = false, nowait = false, user_step = false, quiet_prefix = false, relay = false;
    std::int16_t kbd_off = 0, no_pause = 0;
    char error_name[64] = "DALMOERR";  // the error demac
    bool start_mode = false;  // set by the start-up for its demac
    int last_byte = -1;       // the byte the player read last
    // Full speed (playback.cpp): when the player last looked at the
    // keyboard and last offered a frame (platform::coarse_monotonic_ms).
    std::uint64_t keyboard_looked_ms = 0, frame_ms = 0;
    std::string last_message;  // what the player (or the tutstack) reported last
};
extern DemacPlayer player;

// A message of the player with "Press any key!" and the key.
void demac_message(const char* text, std::uint8_t shadow);

// The hook for a demac started by name (TUTOR, "/name"): the activated
// line's words.
int demac_start_hook(const char* name);

// The control word after F2 T during playback.
void control_word();

}  // namespace dm
