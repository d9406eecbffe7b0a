/*
 * Holds the one player object, shows messages that wait for a key, and turns the activated line
 * into the words that start a demac.
 */
#include "editor/demac/player.h"

#include "editor/activate/activation.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/levels.h"

namespace dm {

DemacPlayer player;

void demac_message(const char* text, std::uint8_t shadow) {
    player.last_message = text;
    shm->msg_shadow = shadow;
    show_message(text);
    press_any_key();
    shm->msg_shadow = kShadowNormal;
}

int demac_start_hook(const char* name) {
    // Started from the activated line: its words, the first without '-'.
    std::vector<std::string> words;
    for (int i = 0; i < activation.word_count && activation.words[i]; ++i) words.emplace_back(activation.words[i]);
    // A line without words becomes TUTOR and the name, so words[0] exists below.
    if (words.empty()) words = {"TUTOR", name};
    if (!words[0].empty() && words[0][0] == '-') words[0].erase(0, 1);
    return start_demac_words(words);
}

}  // namespace dm
