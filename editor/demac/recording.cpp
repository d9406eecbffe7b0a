// The "Demac functions" of F2 T while no demac plays (start a recording,
// run a demac) or while one is recorded (end it, control words, repeat),
// and the recording of keys.
#include "editor/demac/recording.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/demac_file.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/demac/playback.h"
#include "editor/edit/prompts.h"
#include "modules/sdk/demac_format.h"

namespace dm {

namespace df = demac_format;

namespace {

// The menu's prompts on the message line, in the prompt shadow from the
// first prompt until the menu is done; the shadow is ' ' again when it is
// done or the menu goes.
class MenuLine {
public:
    // The line cleared, then the text.
    void prompt(const char* text) {
        place_cursor(shm->er3 + 1, 1);
        clear_to_eol(kShadowNormal);
        place_cursor(shm->er3 + 1, 1);
        shadow_.emplace(Kind::Error);
        show_message(text);
    }
    // The header marks shown, the line cleared, the cursor back.
    void done() {
        show_header_marks();
        place_cursor(shm->er3 + 1, 1);
        clear_to_eol(kShadowNormal);
        shadow_.reset();
        place_cursor(shm->cur_row, shm->cur_col);
    }

private:
    std::optional<MessageShadow> shadow_;
};

}  // namespace

// An unwritable or full disk: the recording stops, the editor goes on.
void recording_failed() {
    const std::string path = shm->demac_path;
    end_all_playback();
    demac_message(Kind::Error, "\nCannot write demac %.63s!", path.c_str());
}

void write_recorded_key(Key key) {
    std::uint8_t bytes[3];
    const int n = demac_bytes(key, bytes);
    DemacFile* f = running_file();
    if (f && !f->write(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n))))
        recording_failed();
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
    MenuLine menu;
    if (shm->demac_mode == 0) {
        menu.prompt("Demac functions: S=Start definition, R=Run ? ");
        const int k = keyboard_key().code;
        if (k == 'S' || k == 's') {
            menu.prompt("");
            prompt_line("Define a demac: Name of file ? ", answer, 32);
            menu.done();
            if (answer[0]) {
                DemacFile file = open_demac(answer, "wb");
                if (file.is_open()) {
                    run_alone(std::move(file));
                    shm->demac_mode = 1;
                    shm->demac_level = 1;
                } else {
                    shm->demac_mode = 0;
                }
            }
        } else if (k == 'R' || k == 'r') {
            menu.prompt("");
            prompt_line("Run a demac: Name of file ? ", answer, 32);
            menu.done();
            DemacFile file = open_demac(answer, "rb");
            if (file.is_open()) {
                run_alone(std::move(file));
                shm->demac_mode = 2;
                shm->demac_delay = 2;
                shm->demac_level = 1;
            } else {
                shm->demac_mode = 0;
            }
        }
    } else {
        menu.prompt("Demac functions: E=End of definition, C=Control codes, R=Repeat ? ");
        const int k = keyboard_key().code;
        DemacFile* f = running_file();
        if (!f) {
            // The recording's file could not be opened again after a
            // module: the recording has ended.
        } else if (k == 'E' || k == 'e') {
            const char end = static_cast<char>(df::kEnd);
            const bool ok = f->write_and_close(std::string_view(&end, 1));
            player.levels.clear();
            shm->demac_mode = 0;
            shm->demac_level = 0;
            if (!ok) {
                demac_message(Kind::Error, "\nCannot write demac %.63s!", shm->demac_path);
            }
        } else if (k == 'C' || k == 'c') {
            menu.prompt("");
            prompt_line("Control word ? ", answer, 64);
            // X: the display-off byte takes the place of the F2 and T just
            // recorded.
            std::string word = answer;
            if (!word.empty() && word[0] == 'X') {
                f->step_back(2);
                word = std::string(1, static_cast<char>(df::kQuiet));
            }
            if (!f->write(word)) recording_failed();
        } else if (k == 'R' || k == 'r') {
            // Played at once from the start, again at each F2 T 254.
            const char last[] = {static_cast<char>(df::kRepeat), static_cast<char>(df::kEnd)};
            const bool ok = f->write_and_close(std::string_view(last, 2));
            shm->demac_mode = 0;
            shm->demac_level = 0;
            if (ok && f->reopen(shm->demac_path, "rb", 0)) shm->demac_mode = 2;
            else player.levels.clear();
        }
    }
    menu.done();
    player.quiet_prefix = false;
}

}  // namespace dm
