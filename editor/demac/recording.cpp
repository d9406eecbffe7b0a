// The "Demac functions" of F2 T while no demac plays (start a recording,
// run a demac) or while one is recorded (end it, control words, repeat),
// and the recording of keys.
#include "editor/demac/recording.h"

#include <cstring>

#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/demac_file.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/demac/playback.h"
#include "editor/edit/prompts.h"

namespace dm {

namespace {

// The message line: cleared, then the text in the prompt shadow.
void menu_prompt(const char* text) {
    place_cursor(shm->er3 + 1, 1);
    clear_to_eol(kShadowNormal);
    place_cursor(shm->er3 + 1, 1);
    shm->msg_shadow = kShadowError;
    show_message(text);
}

void menu_done() {
    show_header_marks();
    place_cursor(shm->er3 + 1, 1);
    clear_to_eol(kShadowNormal);
    shm->msg_shadow = kShadowNormal;
    place_cursor(shm->cur_row, shm->cur_col);
}

}  // namespace

// An unwritable or full disk: the recording stops, the editor goes on.
void recording_failed() {
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot write demac %.63s!", shm->demac_path);
    end_all_playback();
    demac_message(screen.sbuf, kShadowError);
}

void write_recorded_key(int code) {
    if (!player.file) return;
    if (std::fputc(code & 0xFF, player.file) == EOF || std::fflush(player.file) != 0) recording_failed();
}

void demac_functions() {
    if (shm->demac_mode == 2) {
        control_word();
        player.quiet_prefix = false;
        return;
    }
    if (shm->demac_mode == 0 && player.relay) {
        player.quiet_prefix = false;
        return;
    }
    char answer[64] = "";
    if (shm->demac_mode == 0) {
        menu_prompt("Demac functions: S=Start definition, R=Run ? ");
        const int k = keyboard_key().code;
        if (k == 'S' || k == 's') {
            menu_prompt("");
            prompt_line("Define a demac: Name of file ? ", answer, 32);
            menu_done();
            if (answer[0]) {
                if (open_demac(answer, "wb")) {
                    shm->demac_mode = 1;
                    shm->demac_level = 1;
                } else {
                    shm->demac_mode = 0;
                }
            }
        } else if (k == 'R' || k == 'r') {
            menu_prompt("");
            prompt_line("Run a demac: Name of file ? ", answer, 32);
            menu_done();
            if (open_demac(answer, "rb")) {
                shm->demac_mode = 2;
                shm->demac_delay = 2;
                shm->demac_level = 1;
            } else {
                shm->demac_mode = 0;
            }
        }
    } else {
        menu_prompt("Demac functions: E=End of definition, C=Control codes, R=Repeat ? ");
        const int k = keyboard_key().code;
        if (k == 'E' || k == 'e') {
            std::fputc(255, player.file);
            const bool ok = std::fclose(player.file) == 0;
            player.file = nullptr;
            shm->demac_mode = 0;
            shm->demac_level = 0;
            if (!ok) {
                std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot write demac %.63s!", shm->demac_path);
                demac_message(screen.sbuf, kShadowError);
            }
        } else if (k == 'C' || k == 'c') {
            menu_prompt("");
            prompt_line("Control word ? ", answer, 64);
            if (answer[0] == 'X') {
                std::fseek(player.file, -2, SEEK_CUR);
                copy_text(answer, "\xF2");
            }
            std::fputs(answer, player.file);
            if (std::fflush(player.file) != 0) recording_failed();
        } else if (k == 'R' || k == 'r') {
            std::fputc(254, player.file);
            std::fputc(255, player.file);
            const bool ok = std::fclose(player.file) == 0;
            player.file = nullptr;
            shm->demac_mode = 0;
            shm->demac_level = 0;
            if (ok) player.file = try_open(shm->demac_path, "rb");
            if (player.file) shm->demac_mode = 2;
        }
    }
    menu_done();
    player.quiet_prefix = false;
}

}  // namespace dm
