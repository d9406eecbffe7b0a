/*
 * Finds a demac's file by name and reads, searches or writes it through one stdio stream that a
 * DemacFile owns. open_demac splits the name into a file and an optional library member, tries the
 * possible folders, and for a member has find_member set base, the offset from which find_label
 * later searches. A null f_ is the one sign of a closed file, so failed opens and seeks end in
 * that state. The free functions below work on the innermost entry of player.levels, while
 * shm->demac_path remembers which path last opened.
 */
#include "editor/demac/demac_file.h"

#include <strings.h>

#include <cstring>
#include <utility>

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

namespace df = demac_format;

namespace {

// The limit of 63 characters leaves room for the closing zero in the 64 bytes of
// DemacLevel::Shown::path.
std::FILE* open_path(const char* path, const char* mode) {
    if (std::strlen(path) >= 64) return nullptr;  // no path of the system is longer
    return platform::DosFs::instance().open(path, mode);
}

}  // namespace

// The source's f_ becomes null, so only one of the two destructors closes the stream.
DemacFile::DemacFile(DemacFile&& other) noexcept
    : base(other.base), member(std::move(other.member)), f_(std::exchange(other.f_, nullptr)) {}

DemacFile& DemacFile::operator=(DemacFile&& other) noexcept {
    // Without this test a move onto itself would close the stream it is meant to keep.
    if (this != &other) {
        close();
        base = other.base;
        member = std::move(other.member);
        f_ = std::exchange(other.f_, nullptr);
    }
    return *this;
}

void DemacFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

bool DemacFile::open(const char* path, const char* mode) {
    close();
    f_ = open_path(path, mode);
    return f_ != nullptr;
}

bool DemacFile::seek(std::int32_t pos) {
    // A failed seek closes the file, so no later read goes on from a wrong position.
    if (f_ && std::fseek(f_, pos, SEEK_SET) != 0) close();
    return f_ != nullptr;
}

// Must be asked before close(): suspend_demac_file saves this value to resume at, and a closed
// file gives 0.
std::int32_t DemacFile::position() const { return f_ ? static_cast<std::int32_t>(std::ftell(f_)) : 0; }

int DemacFile::next_key_byte() {
    if (!f_) return -1;
    int c;
    do c = std::getc(f_);
    while (c == df::kSkip);
    return c == EOF ? -1 : c;
}

// Unlike next_key_byte this does not pass over kSkip, so it shows the byte that directly follows;
// play_next_key uses it to see whether kControl comes right after kPrefix.
int DemacFile::peek_byte() {
    if (!f_) return -1;
    const int c = std::getc(f_);
    if (c == EOF) return -1;
    std::ungetc(c, f_);
    return c;
}

bool DemacFile::read_word(std::string& word) {
    word.clear();
    for (;;) {
        const int c = f_ ? std::getc(f_) : EOF;
        // The end mark is tested before the length, so a word of exactly kWordMax bytes still
        // passes. After a failure word holds the part already read.
        if (c == df::kWordEnd) return true;
        if (c == EOF || word.size() >= df::kWordMax) return false;
        word += static_cast<char>(c);
    }
}

bool DemacFile::find_label(const std::string& name) {
    if (!f_) return false;
    std::fseek(f_, base, SEEK_SET);
    // F2, T, X: a byte that does not go on with the three starts the search
    // again (an F2 there may begin them).
    int matched = 0;
    for (int c; (c = std::getc(f_)) != EOF;) {
        if (matched == 0 || matched == 1) {
            // A repeated kPrefix keeps matched at 1: in F2 F2 T X the second F2 begins the label.
            matched = c == df::kControl && matched == 1 ? 2 : c == df::kPrefix ? 1 : 0;
            continue;
        }
        if (c != df::kLabel) {
            matched = c == df::kPrefix ? 1 : 0;
            continue;
        }
        matched = 0;
        std::string w;
        for (;;) {
            const int d = std::getc(f_);
            if (d == EOF || d == df::kWordEnd || w.size() > df::kWordMax) {
                if (d == df::kWordEnd && w == name) return true;
                break;
            }
            w += static_cast<char>(d);
        }
    }
    return false;
}

void DemacFile::rewind() {
    if (f_) std::fseek(f_, 0, SEEK_SET);
}

bool DemacFile::write(std::string_view bytes) {
    if (!f_) return false;
    // The flush brings a write error out at once, and stdio needs it or a seek before an update
    // stream is read after writing.
    return std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size() && std::fflush(f_) == 0;
}

bool DemacFile::step_back(long bytes) { return f_ && std::fseek(f_, -bytes, SEEK_CUR) == 0; }

bool DemacFile::write_and_close(std::string_view bytes) {
    if (!f_) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
    // fclose runs even after a failed write, and its result counts because buffered bytes may
    // reach the file only here.
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    return written && closed;
}

// Needs an open file and a member name that ends in its blank; open_demac sees to both.
bool DemacFile::find_member() {
    if (std::fseek(f_, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f_);
    if (size < 0 || std::fseek(f_, 0, SEEK_SET) != 0) return false;
    const df::LibraryIndex index = df::read_index(
        [this] {
            const int c = std::getc(f_);
            return c == EOF ? -1 : c;
        },
        size);
    // The member's name without its blank.
    const df::IndexEntry* e = index.find(std::string_view(member).substr(0, member.size() - 1));
    if (!e) return false;
    base = static_cast<std::int32_t>(e->offset);
    return std::fseek(f_, e->offset, SEEK_SET) == 0;
}

DemacFile open_demac(const char* name, const char* mode) {
    player.kbd_off = 0;
    DemacFile d;
    char asked[128];
    copy_text(asked, name);
    char file_part[128];
    copy_text(file_part, name);
    bool same_file = false;
    const bool writing = mode[0] == 'w';
    // A recording is a whole file: a '-' in its name names no member.
    if (char* dash = writing ? nullptr : std::strchr(file_part, '-')) {
        *dash = 0;
        // The first '-' splits the name: "LIB-a-b" gives the file "LIB" and the member "a-b ".
        d.member = std::string(dash + 1) + ' ';
        same_file = file_part[0] == '*';
    }
    if (same_file) {
        // "*-member" tries only the path that opened last; the folders below are not searched.
        d.f_ = open_path(shm->demac_path, mode);
    } else {
        char path[160];
        compose_data_path(path, sizeof path, file_part);
        default_extension(path, sizeof path, ".TUT");
        d.f_ = open_path(path, mode);
        if (d.f_) copy_text(shm->demac_path, path);
        if (!d.f_ && writing) {
            // A recording goes where it was asked for or nowhere.
            demac_message(Kind::Error, "\nCannot create demac %.63s!", path);
            return d;
        }
        char tut[160];
        copy_text(tut, file_part);
        default_extension(tut, sizeof tut, ".TUT");
        // These start from file_part, not from path, which already has the data directory. An
        // unset demacpath gives an empty string, which the loop skips; otherwise tut is appended
        // with no separator put between.
        const std::string tries[] = {settings.demacpath[0] ? std::string(settings.demacpath) + tut : std::string(),
                                     std::string(shm->esysd) + "DM\\" + tut,
                                     std::string(shm->esysd) + "TUT\\" + tut};
        for (const std::string& t : tries) {
            if (d.f_ || t.empty()) continue;
            copy_text(path, t.c_str());
            d.f_ = open_path(path, mode);
            if (d.f_) copy_text(shm->demac_path, path);
        }
    }
    // A library without the member counts as not found, and the message then shows the whole name
    // as asked.
    if (d.f_ && !d.member.empty() && !d.find_member()) d.close();
    if (d.is_open()) return d;
    // The start-up's name with an extension of its own was most likely
    // meant as a text file that does not exist yet.
    const char* dot = std::strrchr(asked, '.');
    if (player.start_mode && dot && strcasecmp(dot, ".TUT") != 0)
        demac_message(Kind::Info, "\nDemac %.100s not found! DM -e %.100s edits it as a new text file.", asked,
                      asked);
    else
        demac_message(Kind::Info, "\nDemac %.100s not found!", asked);
    redraw();
    return d;
}

// The pointer leads into the levels vector, so it must not be kept across a call that adds or
// drops levels.
DemacFile* running_file() {
    if (player.levels.empty() || !player.levels.back().file.is_open()) return nullptr;
    return &player.levels.back().file;
}

int next_file_byte() {
    DemacFile* f = running_file();
    player.last_byte = f ? f->next_key_byte() : -1;
    return player.last_byte;
}

bool read_word(std::string& word) {
    DemacFile* f = running_file();
    if (f && f->read_word(word)) return true;
    demac_error();
    return false;
}

// "Gend" searches the running demac for the label "end". The leading 'L' lets a demac's name begin
// with G: "LGAME" opens GAME, while "GAME" would look for the label "AME".
void go_to(const std::string& target) {
    if (target.empty()) return;
    if (target[0] == 'G') {
        DemacFile* f = running_file();
        if (!f || !f->find_label(target.substr(1))) end_all_playback();
        return;
    }
    const std::string name = target[0] == 'L' ? target.substr(1) : target;
    // Closing leaves demac_path as it is, so a "*-member" target still finds the current library.
    if (DemacFile* f = running_file()) f->close();
    const std::int16_t mode = shm->demac_mode;
    DemacFile next = open_demac(name.c_str(), "rb");
    if (!next.is_open()) {
        end_all_playback();
        return;
    }
    replace_running_file(std::move(next));
    // Put back only once the new file runs; on failure end_all_playback has already set the mode
    // to 0.
    shm->demac_mode = mode;
}

}  // namespace dm
