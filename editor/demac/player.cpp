#include "editor/demac/player.h"

#include "editor/activate/activation.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/levels.h"
#include "editor/demac/playback.h"
#include "editor/demac/recording.h"

namespace dm {

DemacPlayer player;

void close_demac_file() {
    if (player.file) std::fclose(player.file);
    player.file = nullptr;
}

void demac_message(const char* text, std::uint8_t shadow) {
    player.last_message = text;
    shm->msg_shadow = shadow;
    show_message(text);
    press_any_key();
    shm->msg_shadow = kShadowNormal;
}

void demac_suspend_hook() { suspend_demac_file(); }
void demac_resume_hook() { resume_demac_file(); }
Key demac_next_hook(Wait wait) { return play_next_key(wait); }
void demac_record_hook(int code) { write_recorded_key(code); }

int demac_start_hook(const char* name) {
    // Started from the activated line: its words, the first without '-'.
    std::vector<std::string> words;
    for (int i = 0; i < activation.word_count && activation.words[i]; ++i) words.emplace_back(activation.words[i]);
    if (words.empty()) words = {"TUTOR", name};
    if (!words[0].empty() && words[0][0] == '-') words[0].erase(0, 1);
    return start_demac_words(words);
}

}  // namespace dm
