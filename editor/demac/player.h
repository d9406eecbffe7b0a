// The demac player: recording and playback of key sequences (.TUT files),
// the level stack of nested demacs, jumps, step mode and the "Demac
// functions" of F2 T. The key reader (editor/base/key_input) reaches it only
// through its hooks: a played key sets the special-key flag as a typed one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

inline constexpr int kWordMax = 99;

// The bytes that play as special keys.
bool is_special_code(int code);

int open_demac(const char* name, const char* mode);
// The next key of the playing demac (code 0: none, read the keyboard; 255:
// none, ask again). wait: the key reader's; between commands the keys the
// user presses steer the playback.
Key play_next_key(Wait wait);
void write_recorded_key(int code);
void demac_functions();
void go_to(const std::string& target);
void step_wait(int code);
void suspend_demac_file();
void resume_demac_file();
// Starts the demac named by words[1] (or words[0] after a '/'), the
// further words filling the tutstack. 1 runs, 0 not found, -1 refused.
int start_demac_words(std::vector<std::string> words);
void end_level();
void demac_error();
// Every level ends: mode and level 0, the file closed.
void end_all_playback();
// The user stopped playback with '.': the notice goes; with a break_demac
// that demac plays from level 1 (true), else every level ends (false).
bool stop_by_user();
void refresh_clock();
// The header's first two cells: the F2 mark and the level digit.
void show_header_marks();
void recording_failed();
// A word of the demac file: bytes up to '@', at most 99. False after a
// demac error (too long, or the file ended inside it).
bool read_word(std::string& word);
// One byte of the demac file as a key (252 skipped); -1 at its end.
int next_file_byte();

// The hooks the application registers.
void demac_suspend_hook();
void demac_resume_hook();
Key demac_next_hook(Wait wait);
void demac_record_hook(int code);
int demac_start_hook(const char* name);

// The control word after F2 T during playback.
void control_word();

}  // namespace dm
