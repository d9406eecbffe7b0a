// The terminal renderer. ncurses does the output only: terminfo, cursor
// motion and the diff against what the terminal shows. The keyboard reads
// fd 0 itself, so nothing here ever reads input (no getch, no typeahead
// checks that would poll fd 0).
//
// Its parts: the terminal session (terminal_session: the screen, raw mode,
// alternate screen, hand-over to children), the terminal's capabilities
// (terminal_caps) and the cells that changed (cell_diff). What is here puts
// them together: when to draw, the notice of a terminal too small, the bell.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/cell_diff.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/terminal_curses.h"
#include "platform/terminal_session.h"

namespace platform {
namespace {

using terminal::CursorShape;

constexpr std::uint64_t kFrameMs = 16;  // about 60 frames a second

// Greedy word wrap; a word longer than the width is cut.
std::vector<std::string> wrap_words(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    auto end_line = [&] {
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        i = j + 1;
        while (word.size() > width) {
            end_line();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) end_line();
        if (!line.empty()) line += ' ';
        line += word;
    }
    end_line();
    return lines;
}

class TerminalConsole;
TerminalConsole* g_live = nullptr;

class TerminalConsole final : public Console {
public:
    explicit TerminalConsole(VideoState& video) : v_(video), cells_(session_.caps()) {}
    // One process may hold more than one console (a test, a module run
    // in-process): each selects its own screen before it touches ncurses.
    // The screen is never freed: delscreen() of one screen leaves the
    // others unable to draw (seen with ncurses 6.4), and a process makes
    // only a console or two.
    ~TerminalConsole() override {
        shutdown();
        if (g_live == this) g_live = nullptr;
    }

    bool start();

    void flush() override;
    void flush_throttled() override;
    void repaint_all() override;
    void bell() override;
    void handle_resize() override;
    void take_new_size() override;
    void set_required_size(int cols, int rows) override;
    void size(int& cols, int& rows) const override {
        cols = COLS;
        rows = LINES;
    }
    bool too_small() const override {
        return session_.active() && (COLS < req_cols_ || LINES < req_rows_);
    }
    void release_for_child(bool cooked) override;
    void reclaim_after_child(bool child_drew) override;
    void shutdown() override;
    bool is_terminal() const override { return true; }
    int bell_count() const override { return bells_; }

private:
    int visible_rows() const;
    void show_notice();

    VideoState& v_;
    terminal::Session session_;
    terminal::CellDiff cells_;

    int shown_rows_ = 0, shown_cols_ = 0;
    std::uint32_t shown_generation_ = 0;

    int req_cols_ = 0, req_rows_ = 0;
    bool notice_ = false;
    int notice_cols_ = 0, notice_rows_ = 0;

    std::uint64_t last_flush_ms_ = 0;
    bool flushed_once_ = false;
    int bells_ = 0;
};

void shutdown_at_exit() {
    if (g_live) g_live->shutdown();
}

bool TerminalConsole::start() {
    if (!session_.open()) return false;
    g_live = this;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(shutdown_at_exit);
    }
    return true;
}

int TerminalConsole::visible_rows() const {
    int rows = v_.rows;
    if (rows < 1) rows = 1;
    if (rows > kScreenRowsMax) rows = kScreenRowsMax;
    return rows;
}

void TerminalConsole::show_notice() {
    if (notice_ && notice_cols_ == COLS && notice_rows_ == LINES) return;
    notice_ = true;
    notice_cols_ = COLS;
    notice_rows_ = LINES;
    const std::string text = "Terminal too small: DM needs at least " + std::to_string(req_cols_) + "x" +
                             std::to_string(req_rows_) + ", this one is " + std::to_string(COLS) +
                             "x" + std::to_string(LINES) + ". Please enlarge it.";
    werase(stdscr);
    const int width = COLS > 0 ? COLS : 1;
    std::vector<std::string> lines = wrap_words(text, static_cast<std::size_t>(width));
    if (static_cast<int>(lines.size()) > LINES) lines.resize(static_cast<std::size_t>(LINES));
    const int top = (LINES - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int len = static_cast<int>(lines[i].size());
        mvwaddnstr(stdscr, top + static_cast<int>(i), (width - len) / 2, lines[i].c_str(), len);
    }
    session_.set_cursor(CursorShape::Hidden);
    wnoutrefresh(stdscr);
    doupdate();
    session_.input_modes(true);
}

void TerminalConsole::flush() {
    if (!session_.active() || session_.released()) return;
    session_.select();
    last_flush_ms_ = monotonic_ms();
    // The first frame resumes the screen from a suspension: only then does
    // the screen library write an update at once and not every cursor move
    // by itself (a write a row in a large update, as ncurses 6.4 does for a
    // screen that has never been suspended).
    const bool first = !flushed_once_;
    if (first) session_.start_running();
    flushed_once_ = true;
    if (too_small()) {
        show_notice();
        session_.running();
        return;
    }
    if (notice_) {
        notice_ = false;
        repaint_all();
    }
    if (v_.generation != shown_generation_) {
        shown_generation_ = v_.generation;
        repaint_all();
    }
    const int rows = visible_rows();
    const int cols = used_cols(v_);
    if (rows != shown_rows_ || cols != shown_cols_) {
        shown_rows_ = rows;
        shown_cols_ = cols;
        repaint_all();
    }
    if (cells_.follow_cursor(v_, rows)) repaint_all();
    if (cells_.needs_clear()) {
        // The screen library clears the screen its own way (the normal
        // attribute's background, whether the terminal erases in the
        // current colours or not); the cells then go out as changed
        // cells, those in colour by an excursion.
        wnoutrefresh(stdscr);
        doupdate();
        cells_.cleared();
    }
    cells_.draw(v_, rows);
    cells_.place_cursor(v_, rows);
    session_.set_cursor(terminal::shape_of(v_.cursor_first, v_.cursor_last));
    // Before the update, which takes the excursion's cells as shown; the
    // screen library's own output has all gone out by now.
    const std::string excursion = cells_.take_excursion();
    if (!excursion.empty()) terminal::write_all(1, excursion);
    wnoutrefresh(stdscr);
    doupdate();
    if (first) session_.running();
    session_.send_shape();
    // The first frame has entered the alternate screen, which keeps its own
    // keyboard mode.
    session_.input_modes(true);
}

void TerminalConsole::flush_throttled() {
    if (flushed_once_ && monotonic_ms() - last_flush_ms_ < kFrameMs) return;
    flush();
}

void TerminalConsole::repaint_all() {
    cells_.forget();
    if (!session_.active()) return;
    session_.select();
    session_.forget_screen();
}

void TerminalConsole::bell() {
    ++bells_;
    if (session_.active() && !session_.released()) {
        session_.select();
        if (beep() == OK) return;
    }
    terminal::write_all(1, "\a");
}

void TerminalConsole::take_new_size() {
    if (!session_.active()) return;
    session_.select();
    session_.resize();
    notice_cols_ = notice_rows_ = 0;  // a notice still due is composed anew
    repaint_all();
}

void TerminalConsole::handle_resize() {
    if (!session_.active()) return;
    take_new_size();
    flush();
}

void TerminalConsole::set_required_size(int cols, int rows) {
    req_cols_ = cols;
    req_rows_ = rows;
}

void TerminalConsole::release_for_child(bool cooked) {
    if (!session_.active() || session_.released()) return;
    // Before the first frame (the key labels at start-up) the terminal is
    // still as the editor found it.
    if (flushed_once_) flush();
    session_.release(cooked, flushed_once_);
}

void TerminalConsole::reclaim_after_child(bool child_drew) {
    if (!session_.active() || !session_.released()) return;
    session_.reclaim(child_drew);
    // What the child drew stays until the editor's next frame, which
    // paints the terminal whole: flushing the cells now would paint it
    // whole twice.
    if (child_drew) repaint_all();
    else if (flushed_once_) flush();
}

void TerminalConsole::shutdown() {
    session_.close();
    if (g_live == this) g_live = nullptr;
}

}  // namespace

std::unique_ptr<Console> make_terminal_console(VideoState& video) {
    auto console = std::make_unique<TerminalConsole>(video);
    if (!console->start()) return make_headless_console(video);
    return console;
}

}  // namespace platform
