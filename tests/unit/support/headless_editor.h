// A whole editor on the headless backend: a fresh shared region with a field
// of the given shape, cells in memory and keys from a queue.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/keyboard.h"
#include "platform/shared_region.h"
#include "support/temp_dir.h"

namespace dmtest {

struct Shape {
    std::uint16_t ed1 = 101, ed2 = 100, ed3 = 20, er3 = 23, ec3 = 72;
};

class HeadlessEditor {
public:
    explicit HeadlessEditor(Shape shape = {});
    ~HeadlessEditor();
    HeadlessEditor(const HeadlessEditor&) = delete;
    HeadlessEditor& operator=(const HeadlessEditor&) = delete;

    // Queue keys for the key reader.
    void key(std::uint8_t ch);
    void ext(std::uint8_t scan);          // an extended key (0 + scan code)
    void text(const std::string& cp437);  // ordinary characters
    // A bracketed paste of the text as the terminal sends it (UTF-8, CR
    // for a line end).
    void paste(const std::string& text);
    // A key typed after a pause of so many seconds on the test clock, which
    // the fixture sets going (the pause takes no real time).
    void key_after(int seconds, std::uint8_t ch);
    // Runs the main loop's step for every queued key (read, dispatch); a
    // paste is taken at the step of the key after it.
    void run_keys();
    // Runs the queued keys as run_keys does; the exit status when they end
    // DM, else -1.
    int leave();
    // Runs some of the editor's work: DM's exit status when it ends DM
    // (leave_dm), else -1. The editor stays usable either way.
    int exit_status(const std::function<void()>& work);

    // Field and screen.
    std::string line(std::uint16_t n) const;     // ed1 bytes, control column first
    void set_line(std::uint16_t n, const std::string& text);  // control column first
    std::string row(int screen_row) const;       // the characters of the width in use
    std::uint8_t attr(int screen_row, int col) const;
    // The cells now and the cells of a fresh redraw of the same state;
    // returns an empty string when equal, else a description of the first
    // difference.
    std::string diff_with_redraw() const;
    // Bells sounded so far.
    int bells() const;
    // True when some screen row shows the text.
    bool screen_shows(const std::string& text) const;
    // Puts the window and the cursor somewhere and redraws, as if the user
    // had gone there.
    void place(std::uint16_t first_line, std::uint16_t cur_row, std::uint16_t first_col,
               std::uint16_t cur_col);

    // A temporary system directory (as a DOS path in shm->esysd).
    const std::string& sysdir() const { return dir_.path(); }

private:
    void set_up(Shape shape);
    void release();

    TempDir dir_;  // first: it goes whatever else fails
    platform::SharedMemory mem_;
};

// A line as it stands in the field: control column first, padded with
// blanks to ed1.
std::string pad(const std::string& text);
// The shadow line of edit line n, or "" when it has none.
std::string shadow(std::uint16_t n);

}  // namespace dmtest
