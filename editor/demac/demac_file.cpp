// One demac's file: finding it (the search, a library member), reading it
// as keys and words, and the jumps to labels and other demacs.
#include "editor/demac/demac_file.h"

#include <cstring>

#include "editor/activate/edit_file.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/edit/field_display.h"
#include "modules/sdk/demac_format.h"
#include "platform/dosfs.h"

namespace dm {

namespace {

platform::DosFs& fs() { return platform::DosFs::instance(); }

// A library member: the index (modules/sdk/demac_format.h) names where it
// begins. A lying index finds no member.
bool find_member(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
    const demac_format::LibraryIndex index = demac_format::read_index(
        [f] {
            const int c = std::getc(f);
            return c == EOF ? -1 : c;
        },
        size);
    // The member's name and its blank.
    const demac_format::IndexEntry* e = index.find(std::string_view(player.member).substr(0, player.member.size() - 1));
    if (!e) return false;
    player.base = static_cast<std::int32_t>(e->offset);
    return std::fseek(f, e->offset, SEEK_SET) == 0;
}

}  // namespace

std::FILE* try_open(char* path, const char* mode) {
    if (std::strlen(path) >= 64) return nullptr;  // no path of the system is longer
    return fs().open(path, mode);
}

int next_file_byte() {
    if (!player.file) return -1;
    int c;
    do c = std::getc(player.file);
    while (c == 252);
    player.last_byte = c == EOF ? -1 : c;
    return player.last_byte;
}

bool read_word(std::string& word) {
    word.clear();
    for (;;) {
        int c = player.file ? std::getc(player.file) : EOF;
        if (c == '@') return true;
        if (c == EOF || word.size() >= demac_format::kWordMax) {
            demac_error();
            return false;
        }
        word += static_cast<char>(c);
    }
}

int open_demac(const char* name, const char* mode) {
    player.kbd_off = 0;
    player.member.clear();
    player.base = 0;
    char asked[128];
    copy_text(asked, name);
    char file_part[128];
    copy_text(file_part, name);
    bool same_file = false;
    const bool writing = mode[0] == 'w';
    // A recording is a whole file: a '-' in its name names no member.
    if (char* dash = writing ? nullptr : std::strchr(file_part, '-')) {
        *dash = 0;
        player.member = std::string(dash + 1) + ' ';
        same_file = file_part[0] == '*';
    }
    std::FILE* f = nullptr;
    if (same_file) {
        f = try_open(shm->demac_path, mode);
    } else {
        char path[160];
        compose_data_path(path, sizeof path, file_part);
        default_extension(path, sizeof path, ".TUT");
        f = try_open(path, mode);
        if (f) copy_text(shm->demac_path, path);
        if (!f && writing) {
            // A recording goes where it was asked for or nowhere.
            std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot create demac %.63s!", path);
            demac_message(screen.sbuf, kShadowError);
            return 0;
        }
        char tut[160];
        copy_text(tut, file_part);
        default_extension(tut, sizeof tut, ".TUT");
        const std::string tries[] = {settings.demacpath[0] ? std::string(settings.demacpath) + tut : std::string(),
                                     std::string(shm->esysd) + "DM\\" + tut,
                                     std::string(shm->esysd) + "TUT\\" + tut};
        for (const std::string& t : tries) {
            if (f || t.empty()) continue;
            copy_text(path, t.c_str());
            f = try_open(path, mode);
            if (f) copy_text(shm->demac_path, path);
        }
    }
    if (f && !player.member.empty() && !find_member(f)) {
        std::fclose(f);
        f = nullptr;
    }
    if (f) {
        close_demac_file();
        player.file = f;
        return 1;
    }
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nDemac %.100s not found!", asked);
    demac_message(screen.sbuf, kShadowOutside);
    redraw();
    return 0;
}

void go_to(const std::string& target) {
    if (target.empty()) return;
    if (target[0] == 'G') {
        if (!player.file) {
            end_all_playback();
            return;
        }
        const std::string label = target.substr(1);
        std::FILE* f = player.file;
        std::fseek(f, player.base, SEEK_SET);
        int state = 0;
        for (;;) {
            int c = std::getc(f);
            if (c == EOF) break;
            if (state == 0) state = c == 1 ? 1 : 0;
            else if (state == 1) state = c == 84 ? 2 : (c == 1 ? 1 : 0);
            else if (state == 2) {
                if (c != 88) {
                    state = c == 1 ? 1 : 0;
                    continue;
                }
                state = 0;
                std::string w;
                bool done = false;
                for (;;) {
                    int d = std::getc(f);
                    if (d == EOF || d == '@' || w.size() > demac_format::kWordMax) {
                        done = d == '@';
                        break;
                    }
                    w += static_cast<char>(d);
                }
                if (done && w == label) return;
            }
        }
        end_all_playback();
        return;
    }
    std::string name = target[0] == 'L' ? target.substr(1) : target;
    close_demac_file();
    const std::int16_t mode = shm->demac_mode;
    if (open_demac(name.c_str(), "rb")) {
        shm->demac_mode = mode;
    } else {
        end_all_playback();
    }
}

}  // namespace dm
