// One demac's file (modules/sdk/demac_format.h): finding it by name (the
// data directory, demacpath, the folders DM and TUT of the system
// directory; "LIB-member" a library member, "*-member" one of the current
// file), reading it as keys and words, labels, and go_to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dm {

// The file of a demac that runs: the stream, where the demac begins in it
// (a library member's offset, else 0) and the member's name. It is closed
// while the demac is suspended and when the object goes.
class DemacFile {
public:
    DemacFile() = default;
    DemacFile(DemacFile&& other) noexcept;
    DemacFile& operator=(DemacFile&& other) noexcept;
    DemacFile(const DemacFile&) = delete;
    DemacFile& operator=(const DemacFile&) = delete;
    ~DemacFile() { close(); }

    bool is_open() const { return f_ != nullptr; }
    void close();
    // Opens a path of the system (at most 63 characters): "rb" to play,
    // "r+b" to record on; seek goes to a position. False (and closed) when
    // they cannot; reopen does both.
    bool open(const char* path, const char* mode);
    bool seek(std::int32_t pos);
    bool reopen(const char* path, const char* mode, std::int32_t pos) { return open(path, mode) && seek(pos); }
    std::int32_t position() const;

    // The next byte as a key (252 skipped); -1 at the end.
    int next_key_byte();
    // The next byte, left unread; -1 at the end.
    int peek_byte();
    // Bytes up to '@', at most 99; false when the word is longer or the
    // file ends inside it.
    bool read_word(std::string& word);
    // The label F2 T X name@, searched from the demac's first byte on;
    // true with the file right after it.
    bool find_label(const std::string& name);
    // Back to the first byte of the file (the control byte 254).
    void rewind();

    // Recording: the bytes written and flushed, false when they could not
    // be; the position moved back; the last bytes written and the file
    // closed, false when that failed.
    bool write(std::string_view bytes);
    bool step_back(long bytes);
    bool write_and_close(std::string_view bytes);

    std::int32_t base = 0;
    std::string member;  // the library member's name and a blank, or empty

private:
    friend DemacFile open_demac(const char* name, const char* mode);
    // Positions the file at the member's first byte; false when the index
    // does not name it.
    bool find_member();

    std::FILE* f_ = nullptr;
};

// The demac of that name, open at its first byte; closed when it was not
// found (the user has been told). mode "rb" plays, "wb" records; the path
// that opened becomes demac_path.
DemacFile open_demac(const char* name, const char* mode);

// The running demac's file, open; nullptr when none is.
DemacFile* running_file();
// One byte of the running demac as a key (252 skipped); -1 at its end.
int next_file_byte();
// A word of the running demac; false after a demac error (too long, or the
// file ended inside it).
bool read_word(std::string& word);
// "G<label>" jumps to the label in the running demac (none: all playback
// ends); any other target (a leading 'L' dropped) replaces the running
// demac by that one at the same level; an empty target does nothing.
void go_to(const std::string& target);

}  // namespace dm
