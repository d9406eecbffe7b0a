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
//   recording   the F2 T menu while no demac plays, recording
//   control_words  the control words of a playing demac
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "editor/base/key.h"

namespace dm {

struct DemacLevel {
    char path[64] = "";
    std::int16_t mode = 0;
    std::int32_t pos = 0;
    std::int32_t base = 0;
    std::int16_t display = 0;
};

struct DemacPlayer {
    std::FILE* file = nullptr;
    std::int32_t base = 0;
    std::string member;  // the library member's name and a blank, or empty
    bool end = false, nowait = false, user_step = false, quiet_prefix = false, relay = false;
    std::int16_t kbd_off = 0, no_pause = 0;
    char error_name[64] = "DALMOERR";
    DemacLevel saved[6];  // levels 1..5
    bool start_mode = false;  // set by the start-up for its demac
    int last_byte = -1;       // the byte the player read last
    std::string last_message;  // what the player (or the tutstack) reported last
};
extern DemacPlayer player;

void close_demac_file();
// A message of the player with "Press any key!" and the key.
void demac_message(const char* text, std::uint8_t shadow);

// The hooks the application registers.
void demac_suspend_hook();
void demac_resume_hook();
Key demac_next_hook(Wait wait);
void demac_record_hook(int code);
int demac_start_hook(const char* name);

// The control word after F2 T during playback.
void control_word();

}  // namespace dm
