#include "editor/demac/player.h"

#include <cstdarg>
#include <cstdio>

#include "editor/activate/activation.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/levels.h"

namespace dm {

DemacPlayer player;

void demac_message(Kind kind, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    player.last_message = text;
    report_and_wait(text, kind);
}

int demac_start_hook(const char* name) {
    // Started from the activated line: its words, the first without '-'.
    std::vector<std::string> words;
    for (int i = 0; i < activation.word_count && activation.words[i]; ++i) words.emplace_back(activation.words[i]);
    if (words.empty()) words = {"TUTOR", name};
    if (!words[0].empty() && words[0][0] == '-') words[0].erase(0, 1);
    return start_demac_words(words);
}

}  // namespace dm
