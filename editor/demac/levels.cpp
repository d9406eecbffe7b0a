// The level stack: nested demacs, the end of a level, the end of all
// playback and the suspension of the demac file around modules.
#include "editor/demac/levels.h"

#include <cstring>

#include "editor/activate/activation.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/demac_file.h"
#include "editor/demac/player.h"
#include "editor/demac/playback.h"
#include "editor/demac/tutstack.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"

namespace dm {

void end_all_playback() {
    shm->demac_mode = 0;
    shm->demac_level = 0;
    player.quiet_prefix = false;
    close_demac_file();
    show_header_marks();
}

void demac_error() {
    demac_message("\nError in Demac!", kShadowError);
    end_all_playback();
    redraw();
}

void suspend_demac_file() {
    if (!player.file) return;
    shm->demac_pos = static_cast<std::int32_t>(std::ftell(player.file));
    close_demac_file();
}

void resume_demac_file() {
    if (shm->demac_mode == 0) return;
    close_demac_file();
    char path[65];
    copy_text(path, sizeof path, shm->demac_path);  // a module may have written it
    player.file = try_open(path, shm->demac_mode == 1 ? "r+b" : "rb");
    if (!player.file || std::fseek(player.file, shm->demac_pos, SEEK_SET) != 0) {
        std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.63s not found!", path);
        end_all_playback();
        demac_message(screen.sbuf, kShadowOutside);
    }
}

void end_level() {
    close_demac_file();
    --shm->demac_level;
    if (shm->demac_level <= 0) {
        shm->demac_level = 0;
        return;
    }
    const DemacLevel& s = player.saved[shm->demac_level];
    shm->demac_mode = s.mode;
    player.base = s.base;
    copy_text(shm->demac_path, s.path);
    player.file = try_open(shm->demac_path, s.mode == 1 ? "r+b" : "rb");
    if (!player.file) {
        std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.63s not found!", s.path);
        demac_message(screen.sbuf, kShadowOutside);
        direct_key();
        end_all_playback();
        return;
    }
    if (std::fseek(player.file, s.pos, SEEK_SET) != 0) {
        end_all_playback();
        return;
    }
    shm->demac_display = s.display;
    show_header_marks();
}

int start_demac_words(std::vector<std::string> words) {
    if (player.relay) return 1;
    bool suspended = false;
    DemacLevel* caller = nullptr;
    if (shm->demac_level > 0) {
        if (shm->demac_level > 5) {
            demac_message("\nToo many nested demacs!", kShadowError);
            end_all_playback();
            redraw();
            return 0;
        }
        suspend_demac_file();
        suspended = true;
        caller = &player.saved[shm->demac_level];
        copy_text(caller->path, shm->demac_path);
        caller->mode = shm->demac_mode;
        caller->pos = shm->demac_pos;
        caller->base = player.base;
        caller->display = shm->demac_display;
        shm->demac_display = 0;
    } else {
        copy_text(player.error_name, "DALMOERR");
    }
    if (!words.empty() && !words[0].empty() && words[0][0] == '/') {
        words.insert(words.begin() + 1, words[0].substr(1));
    }
    if (words.size() < 2) {
        copy_text(activation.module_name, words.empty() ? "TUTOR" : words[0].c_str());
        incomplete_operation();
        player.last_message = screen.sbuf;
        if (suspended) {
            // The caller goes on where it was.
            shm->demac_display = caller->display;
            resume_demac_file();
        }
        return -1;
    }
    bool rebuilt = true;
    if (words.size() == 2) {
        copy_text(shm->tutstack, player.start_mode ? "(start)@" : "(empty)@");
    } else if (words[2] == "@") {
        rebuilt = false;
    } else {
        std::string t;
        for (std::size_t i = 2; i < words.size(); ++i) t += words[i] + '@';
        if (t.size() > kTutstackMax) {
            tut_overflow();
            t.resize(kTutstackMax);
        }
        copy_text(shm->tutstack, t.c_str());
    }
    shm->demac_mode = 0;
    if (shm->demac_level < 1) {
        shm->demac_delay = 2;
        shm->demac_display = 0;
        player.no_pause = 0;
    }
    const int found = open_demac(words[1].c_str(), "rb");
    if (found) {
        shm->demac_mode = 2;
        ++shm->demac_level;
    } else {
        shm->demac_level = 0;
    }
    show_header_marks();
    if (rebuilt) edit.ref_c1 = 0;
    return found;
}

}  // namespace dm
