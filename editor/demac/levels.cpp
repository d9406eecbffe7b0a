#include "editor/demac/levels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "editor/activate/activation.h"
#include "editor/base/hooks.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/player.h"
#include "editor/demac/playback.h"
#include "editor/demac/tutstack.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/demac_format.h"

namespace dm {

namespace {

constexpr int kMostLevels = 6;

DemacLevel::Shown shown_in_region() {
    DemacLevel::Shown s;
    copy_text(s.path, shm->demac_path);
    s.mode = shm->demac_mode;
    s.pos = shm->demac_pos;
    s.display = shm->demac_display;
    return s;
}

const char* open_mode(int demac_mode) { return demac_mode == 1 ? "r+b" : "rb"; }

// The levels the region names after a module: it may stop the demac (no
// levels), drop callers (the outer ones stay, as the level numbers them) or
// start one (a level of its own, opened where the region says).
void fit_levels_to_region() {
    std::vector<DemacLevel>& levels = player.levels;
    if (shm->demac_mode == 0) {
        levels.clear();
        return;
    }
    if (levels.empty()) levels.emplace_back();
    const std::size_t keep = static_cast<std::size_t>(std::max<int>(shm->demac_level, 1));
    if (levels.size() > keep) levels.erase(levels.begin() + static_cast<long>(keep) - 1, levels.end() - 1);
}

}  // namespace

void end_all_playback() {
    shm->demac_mode = 0;
    shm->demac_level = 0;
    player.quiet_prefix = false;
    player.levels.clear();
    show_header_marks();
}

void drop_callers() {
    shm->demac_level = 1;
    if (player.levels.size() > 1) player.levels.erase(player.levels.begin(), player.levels.end() - 1);
}

void replace_running_file(DemacFile file) {
    if (player.levels.empty()) player.levels.emplace_back();
    player.levels.back().file = std::move(file);
}

void run_alone(DemacFile file) {
    player.levels.clear();
    replace_running_file(std::move(file));
}

void demac_error() {
    demac_message(Kind::Error, "\nError in Demac!");
    end_all_playback();
    redraw();
}

void suspend_demac_file() {
    DemacFile* f = running_file();
    if (!f) return;
    shm->demac_pos = f->position();
    f->close();
}

void resume_demac_file() {
    if (shm->demac_mode == 0) return;
    char path[65];
    copy_text(path, sizeof path, shm->demac_path);  // a module may have written it
    if (player.levels.empty()) player.levels.emplace_back();
    if (!player.levels.back().file.reopen(path, open_mode(shm->demac_mode), shm->demac_pos)) {
        end_all_playback();
        demac_message(Kind::Info, "\nDemac %.63s not found!", path);
    }
}

void before_module() {
    player.before_module.push_back(
        {shm->demac_mode, shm->demac_level, shm->demac_delay, shm->demac_display, demac.demac_hide != 0});
    if (shm->demac_mode > 0) suspend_demac_file();
    if (player.before_module.back().hidden) shm->demac_mode = 0;
}

// A module may stop, start or move a demac and change its speed and its
// display, but a value outside what the player knows is put back: a level
// past the six saved ones would send the end of the demac into memory that
// holds no caller. The callers waiting on the level stack are the editor's;
// a module may drop them, not invent them (a demac it starts is one level).
bool after_module() {
    if (player.before_module.empty()) return false;
    const BeforeModule was = player.before_module.back();
    player.before_module.pop_back();
    dalmo::Region& r = *shm;
    if (was.hidden) r.demac_mode = was.mode;
    bool mended = false;
    auto keep = [&](std::int16_t& v, std::int16_t before, int lo, int hi) {
        if (v != before && (v < lo || v > hi)) {
            v = before;
            mended = true;
        }
    };
    keep(r.demac_mode, was.mode, 0, 2);
    keep(r.demac_delay, was.delay, 0, 40);
    keep(r.demac_display, was.display, 0, 2);
    keep(r.demac_level, was.level, 0, std::max<int>(was.level, 1));
    // A demac the module stopped ends with all its callers.
    if (was.mode > 0 && r.demac_mode == 0) r.demac_level = 0;
    if (!std::memchr(r.tutstack, 0, sizeof r.tutstack)) {
        r.tutstack[sizeof r.tutstack - 1] = 0;
        mended = true;
    }
    fit_levels_to_region();
    return mended;
}

void end_level() {
    std::vector<DemacLevel>& levels = player.levels;
    if (!levels.empty()) levels.pop_back();
    --shm->demac_level;
    if (shm->demac_level <= 0 || levels.empty()) {
        shm->demac_level = 0;
        return;
    }
    DemacLevel& caller = levels.back();
    shm->demac_mode = caller.shown.mode;
    copy_text(shm->demac_path, caller.shown.path);
    if (!caller.file.open(shm->demac_path, open_mode(caller.shown.mode))) {
        demac_message(Kind::Info, "\nDemac %.63s not found!", caller.shown.path);
        direct_key();
        end_all_playback();
        return;
    }
    if (!caller.file.seek(caller.shown.pos)) {
        end_all_playback();
        return;
    }
    shm->demac_display = caller.shown.display;
    show_header_marks();
}

int start_demac_words(std::vector<std::string> words) {
    if (player.relay) return 1;
    // A demac that calls another waits as it was; a first one (none runs,
    // or a repeated recording at level 0) replaces whatever ran.
    const bool calls = shm->demac_level > 0;
    if (calls) {
        if (shm->demac_level >= kMostLevels) {
            demac_message(Kind::Error, "\nToo many nested demacs!");
            end_all_playback();
            redraw();
            return 0;
        }
        suspend_demac_file();
        if (player.levels.empty()) player.levels.emplace_back();
        player.levels.back().shown = shown_in_region();
        shm->demac_display = 0;
    } else {
        copy_text(player.error_name, "DALMOERR");
    }
    if (!words.empty() && !words[0].empty() && words[0][0] == '/') {
        words.insert(words.begin() + 1, words[0].substr(1));
    }
    if (words.size() < 2) {
        copy_text(activation.module_name, words.empty() ? "TUTOR" : words[0].c_str());
        player.last_message = incomplete_operation();
        if (calls && !player.levels.empty()) {
            // The caller goes on where it was.
            shm->demac_display = player.levels.back().shown.display;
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
        for (std::size_t i = 2; i < words.size(); ++i) t += words[i] + static_cast<char>(demac_format::kWordEnd);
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
    DemacFile file = open_demac(words[1].c_str(), "rb");
    const bool found = file.is_open();
    if (found) {
        if (!calls) player.levels.clear();
        player.levels.push_back({std::move(file), {}});
        shm->demac_mode = 2;
        ++shm->demac_level;
    } else {
        shm->demac_level = 0;
        player.levels.clear();
    }
    show_header_marks();
    if (rebuilt) edit.ref_c1 = 0;
    return found ? 1 : 0;
}

Key key_from_caller() {
    std::vector<DemacLevel>& levels = player.levels;
    // The key is carried out as a command: Ctrl-Z typed for it undoes.
    constexpr platform::KeyReader as_command = platform::KeyReader::MainLoop;
    if (shm->demac_level < 2 || demac.demac_hide || levels.size() < 2) return keyboard_key(as_command);
    const std::size_t caller = levels.size() - 2;
    suspend_demac_file();
    // The caller's own file, opened beside the running demac's.
    DemacFile from;
    DemacLevel::Shown& shown = levels[caller].shown;
    Key k;
    if (shown.mode == 1) {
        k = keyboard_key(as_command);
        // The wait may have run a module (the autosave) that dropped it.
        if (caller + 1 < levels.size() && from.reopen(levels[caller].shown.path, "r+b", levels[caller].shown.pos)) {
            std::uint8_t bytes[3];
            const int n = demac_bytes(k, bytes);
            from.write(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)));
            levels[caller].shown.pos = from.position();
        }
    } else {
        int c = 0;
        if (from.reopen(shown.path, "rb", shown.pos)) {
            c = std::max(from.next_key_byte(), 0);
            shown.pos = from.position();
            k = Key{c, demac_format::is_special_code(c)};
            // An undo or a redo is kept as the control word F2 T U or F2 T
            // Y (demac_bytes): one key, as the recording had it.
            if (c == demac_format::kPrefix && from.peek_byte() == demac_format::kControl) {
                from.next_key_byte();
                const int letter = from.next_key_byte();
                if (letter == demac_format::kUndo || letter == demac_format::kRedo) {
                    k = Key{letter == demac_format::kUndo ? CODE_UNDO : CODE_REDO, true};
                    shown.pos = from.position();
                }
            }
        }
        if (c == 0) k = keyboard_key(as_command);
    }
    from.close();
    resume_demac_file();
    return k;
}

}  // namespace dm
