// The terminal renderer. ncurses does the output only: terminfo, cursor
// motion and the diff against what the terminal shows. The keyboard reads
// fd 0 itself, so nothing here ever reads input (no getch, no typeahead
// checks that would poll fd 0).
//
// ncurses keeps its own output buffer and writes it to fd 1 at the end of
// doupdate(), curs_set(), beep() and endwin(); putp() would go through
// stdio instead and lose its place. So every sequence of our own is written
// to fd 1 directly, and only right after one of those calls, when ncurses'
// buffer is empty.
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

// term.h would bring macros named after every capability (lines, bell, ...);
// only tputs is needed from it.
extern "C" int tputs(const char*, int, int (*)(int));

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/terminal_mode.h"

namespace platform {
namespace {

// Set while a console of ours holds the terminal, so that a module's own
// console (a child process drawing on the same screen) knows the screen is
// lent to it: it must not leave the alternate screen or move the cursor to
// the bottom when it ends.
constexpr const char* kOwnerEnv = "DALMO_TTY_OWNER";

constexpr const char* kKittyOn = "\x1b[>1u";
constexpr const char* kKittyOff = "\x1b[<u";
constexpr const char* kShapeBlock = "\x1b[1 q";      // blinking, as the PC's
constexpr const char* kShapeUnderline = "\x1b[3 q";
constexpr const char* kShapeDefault = "\x1b[0 q";
constexpr std::uint64_t kFrameMs = 16;  // about 60 frames a second

enum class ColorMode { None, Eight, Sixteen };
enum class CursorShape { Unknown, Hidden, Underline, Block };

void write_all(int fd, std::string_view s) {
    // fd 1 may share its open file with a non-blocking fd 0.
    while (!s.empty()) {
        const ssize_t n = ::write(fd, s.data(), s.size());
        if (n > 0) {
            s.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A terminfo string capability, or null when the terminal lacks it.
const char* capability(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string g_expanded;
int append_expanded(int c) {
    g_expanded += static_cast<char>(c);
    return c;
}

void emit_capability(const char* name) {
    const char* s = capability(name);
    if (!s) return;
    g_expanded.clear();
    tputs(s, 1, append_expanded);
    write_all(1, g_expanded);
}

// DECSCUSR is ignored by most terminals that lack it, but the linux console
// and a few others print it or misread it, so it is sent only where known.
bool supports_decscusr(std::string_view term) {
    if (term.empty() || starts_with(term, "linux") || term == "dumb" || starts_with(term, "vt") ||
        starts_with(term, "ansi"))
        return false;
    static constexpr std::string_view kKnown[] = {
        "xterm", "tmux", "screen", "rxvt", "kitty", "alacritty", "foot", "vte", "gnome",
        "konsole", "wezterm", "contour", "mintty", "iterm", "st-", "putty"};
    for (std::string_view k : kKnown)
        if (starts_with(term, k)) return true;
    if (term == "st") return true;
    return capability("Ss") != nullptr;
}

bool kitty_worth_sending(std::string_view term) {
    return !(starts_with(term, "linux") || term == "dumb");
}

// ncursesw writes wide characters in the locale's encoding. Without any
// locale in the environment (C/POSIX, as in many containers and CI) the
// terminal is almost surely UTF-8 anyway; an explicit other locale is
// respected and the glyph table falls back to what it can show.
void choose_locale() {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0) return;
    const char* env = std::setlocale(LC_CTYPE, "");
    if (env && std::strcmp(env, "C") != 0 && std::strcmp(env, "POSIX") != 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

wchar_t ascii_stand_in(char32_t u) {
    if (u >= 0x2500 && u <= 0x257F) {
        if (u == 0x2500 || u == 0x2501 || u == 0x2550) return L'-';
        if (u == 0x2502 || u == 0x2503 || u == 0x2551) return L'|';
        return L'+';
    }
    if (u >= 0x2580 && u <= 0x259F) return L'#';
    if (u == 0x25A0) return L'#';
    if (u == 0x00A0) return L' ';
    return L'?';
}

std::array<wchar_t, 256> make_glyphs() {
    std::array<wchar_t, 256> g{};
    for (int c = 0; c < 256; ++c) {
        const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(c));
        const wchar_t w = static_cast<wchar_t>(u);
        g[c] = wcwidth(w) == 1 ? w : ascii_stand_in(u);
    }
    return g;
}

// PC colour number (blue is bit 0, red bit 2) to curses (red is bit 0).
short curses_color(int pc) {
    static constexpr short kMap[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return kMap[pc & 7];
}

CursorShape shape_of(std::uint8_t first, std::uint8_t last) {
    if (first > 15) return CursorShape::Hidden;
    // The normal cursor covers the bottom one or two scan lines; anything
    // taller (the insert half block, a full block) shows as a block.
    if (last < first || last - first >= 2) return CursorShape::Block;
    return CursorShape::Underline;
}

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

struct CellStyle {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool known = false;
};

class TerminalConsole;
TerminalConsole* g_live = nullptr;

class TerminalConsole final : public Console {
public:
    explicit TerminalConsole(VideoState& video) : v_(video) {}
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
    void set_required_size(int cols, int rows) override;
    void size(int& cols, int& rows) const override {
        cols = COLS;
        rows = LINES;
    }
    bool too_small() const override { return active_ && (COLS < req_cols_ || LINES < req_rows_); }
    void release_for_child(bool cooked) override;
    void reclaim_after_child(bool child_drew) override;
    void shutdown() override;
    bool is_terminal() const override { return true; }
    int bell_count() const override { return bells_; }

private:
    int visible_rows() const;
    void choose_viewport(int rows);
    void show_notice();
    void draw_cells(int rows);
    void place_cursor(int rows);
    void set_cursor_state(CursorShape shape);
    const CellStyle& style_of(std::uint8_t attr);
    short pair_for(short fg, short bg);
    void kitty(bool on);
    void send_shape();

    VideoState& v_;
    SCREEN* screen_ = nullptr;
    TerminalModes modes_;
    std::string term_;
    bool active_ = false;
    bool released_ = false;
    bool nested_ = false;
    bool decscusr_ = false;
    bool kitty_ = false;
    bool kitty_on_ = false;
    ColorMode colors_ = ColorMode::None;
    std::array<wchar_t, 256> glyphs_{};
    std::array<CellStyle, 256> styles_{};
    std::array<short, 256> pairs_{};  // by fg | bg << 4, 0 = none yet
    short next_pair_ = 1;

    std::array<std::uint8_t, sizeof(VideoState::cells)> shown_{};
    bool full_ = true;
    int shown_rows_ = 0;
    std::uint32_t shown_generation_ = 0;
    // Terminal row 0 and column 0 show the cells of these offsets: above 0
    // only while the cells in use are larger than the terminal (it shrank
    // and the editor has not fitted its window yet), so the cursor shows.
    int row_off_ = 0, col_off_ = 0;

    int req_cols_ = 0, req_rows_ = 0;
    bool notice_ = false;
    int notice_cols_ = 0, notice_rows_ = 0;

    int visibility_ = -1;  // what curs_set was last given
    CursorShape shape_ = CursorShape::Unknown;
    CursorShape pending_shape_ = CursorShape::Unknown;
    bool shape_sent_ = false;

    std::uint64_t last_flush_ms_ = 0;
    bool flushed_once_ = false;
    int bells_ = 0;
};

void shutdown_at_exit() {
    if (g_live) g_live->shutdown();
}

bool TerminalConsole::start() {
    nested_ = std::getenv(kOwnerEnv) != nullptr;
    save_original_mode(0, modes_);
    choose_locale();

    const char* env_term = std::getenv("TERM");
    term_ = env_term ? env_term : "";
    // A TERM without a terminfo entry here (often xterm-kitty and friends
    // over ssh) still gets a screen: xterm's sequences are what they speak.
    const char* candidates[] = {term_.empty() ? nullptr : term_.c_str(), "xterm-256color", "xterm",
                                "vt100"};
    // The size comes from the terminal, never from a stale LINES/COLUMNS.
    use_env(FALSE);
    use_tioctl(TRUE);
    for (const char* name : candidates) {
        if (!name) continue;
        screen_ = newterm(name, stdout, stdin);
        if (screen_) break;
    }
    if (!screen_) return false;
    set_term(screen_);

    typeahead(-1);
    nonl();
    noecho();
    raw();
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);

    if (has_colors() && start_color() == OK) {
        colors_ = COLORS >= 16 ? ColorMode::Sixteen : ColorMode::Eight;
    }
    glyphs_ = make_glyphs();
    decscusr_ = supports_decscusr(term_);
    kitty_ = kitty_worth_sending(term_);

    // ncurses has set its output flags; take them and make the input raw.
    termios now{};
    if (modes_.valid && tcgetattr(0, &now) == 0) {
        modes_.raw = make_raw_mode(now);
        apply_mode(0, modes_.raw);
    }
    def_prog_mode();

    active_ = true;
    if (!nested_) setenv(kOwnerEnv, std::to_string(getpid()).c_str(), 1);
    g_live = this;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(shutdown_at_exit);
    }
    return true;
}

void TerminalConsole::kitty(bool on) {
    if (!kitty_ || kitty_on_ == on) return;
    write_all(1, on ? kKittyOn : kKittyOff);
    kitty_on_ = on;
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
    set_cursor_state(CursorShape::Hidden);
    wnoutrefresh(stdscr);
    doupdate();
    kitty(true);
}

short TerminalConsole::pair_for(short fg, short bg) {
    // Pair 0 is grey on black by definition (no default colours are in
    // use), and it is what ncurses returns to after every update: text in
    // the PC's normal attribute then costs no colour changes at all.
    if (fg == COLOR_WHITE && bg == COLOR_BLACK) return 0;
    short& p = pairs_[static_cast<std::size_t>(fg | (bg << 4))];
    if (p != 0) return p;
    // When the pairs run out, grey on black is the best left.
    if (next_pair_ >= COLOR_PAIRS) return 0;
    if (init_pair(next_pair_, fg, bg) != OK) return 0;
    p = next_pair_++;
    return p;
}

const CellStyle& TerminalConsole::style_of(std::uint8_t attr) {
    CellStyle& s = styles_[attr];
    if (s.known) return s;
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const bool blink = (attr & 0x80) != 0;
    switch (colors_) {
        case ColorMode::Sixteen: {
            const short cfg = static_cast<short>(curses_color(fg) + ((fg & 8) ? 8 : 0));
            const short cbg = static_cast<short>(curses_color(bg) + (blink ? 8 : 0));
            s.pair = pair_for(cfg, cbg);
            break;
        }
        case ColorMode::Eight:
            s.pair = pair_for(curses_color(fg), curses_color(bg));
            if (fg & 8) s.attrs |= A_BOLD;
            break;
        case ColorMode::None:
            // Whatever has a background of its own (header, block, prompts)
            // stands out in reverse video; a bright foreground is bold.
            if (bg != 0) s.attrs |= A_REVERSE;
            if (fg & 8) s.attrs |= A_BOLD;
            if (fg == 0 && bg == 0) s.attrs |= A_INVIS;
            break;
    }
    s.known = true;
    return s;
}

void TerminalConsole::choose_viewport(int rows) {
    auto offset = [](int cursor, int used, int shown) {
        if (used <= shown) return 0;
        const int off = cursor - shown;
        return off < 0 ? 0 : off > used - shown ? used - shown : off;
    };
    const int ro = offset(v_.cursor_row, rows, LINES);
    const int co = offset(v_.cursor_col, kScreenCols, COLS);
    if (ro == row_off_ && co == col_off_) return;
    row_off_ = ro;
    col_off_ = co;
    repaint_all();
}

void TerminalConsole::draw_cells(int rows) {
    const int nrows = rows - row_off_ < LINES ? rows - row_off_ : LINES;
    const int ncols = kScreenCols - col_off_ < COLS ? kScreenCols - col_off_ : COLS;
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) {
            const std::size_t i = static_cast<std::size_t>(((r + row_off_) * kScreenCols + c + col_off_) * 2);
            const std::uint8_t ch = v_.cells[i];
            const std::uint8_t at = v_.cells[i + 1];
            if (!full_ && shown_[i] == ch && shown_[i + 1] == at) continue;
            shown_[i] = ch;
            shown_[i + 1] = at;
            const CellStyle& st = style_of(at);
            const wchar_t text[2] = {glyphs_[ch], L'\0'};
            cchar_t cc{};
            setcchar(&cc, text, st.attrs, st.pair, nullptr);
            // The bottom right cell reports ERR (the cursor cannot advance)
            // but is stored all the same.
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    full_ = false;
}

void TerminalConsole::place_cursor(int rows) {
    const int nrows = rows - row_off_ < LINES ? rows - row_off_ : LINES;
    const int ncols = kScreenCols - col_off_ < COLS ? kScreenCols - col_off_ : COLS;
    int r = static_cast<int>(v_.cursor_row) - 1 - row_off_;
    int c = static_cast<int>(v_.cursor_col) - 1 - col_off_;
    if (r >= nrows) r = nrows - 1;
    if (c >= ncols) c = ncols - 1;
    if (r < 0) r = 0;
    if (c < 0) c = 0;
    wmove(stdscr, r, c);
}

void TerminalConsole::set_cursor_state(CursorShape shape) {
    if (shape == CursorShape::Hidden) {
        if (visibility_ != 0 && curs_set(0) != ERR) visibility_ = 0;
        return;
    }
    if (decscusr_) {
        if (visibility_ != 1) {
            curs_set(1);
            visibility_ = 1;
        }
        pending_shape_ = shape;
        return;
    }
    // Without DECSCUSR the "very visible" cursor is the nearest thing to a
    // block (it is one on the linux console).
    const int want = shape == CursorShape::Block ? 2 : 1;
    if (visibility_ == want) return;
    if (curs_set(want) == ERR && want == 2) curs_set(1);
    visibility_ = want;
}

void TerminalConsole::flush() {
    if (!active_ || released_) return;
    set_term(screen_);
    last_flush_ms_ = monotonic_ms();
    flushed_once_ = true;
    if (too_small()) {
        show_notice();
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
    if (rows != shown_rows_) {
        shown_rows_ = rows;
        repaint_all();
    }
    choose_viewport(rows);
    draw_cells(rows);
    place_cursor(rows);
    set_cursor_state(shape_of(v_.cursor_first, v_.cursor_last));
    wnoutrefresh(stdscr);
    doupdate();
    send_shape();
    // The first frame has entered the alternate screen, which keeps its own
    // keyboard mode.
    kitty(true);
}

void TerminalConsole::send_shape() {
    if (pending_shape_ == CursorShape::Unknown || pending_shape_ == shape_) return;
    write_all(1, pending_shape_ == CursorShape::Block ? kShapeBlock : kShapeUnderline);
    shape_ = pending_shape_;
    shape_sent_ = true;
}

void TerminalConsole::flush_throttled() {
    if (flushed_once_ && monotonic_ms() - last_flush_ms_ < kFrameMs) return;
    flush();
}

void TerminalConsole::repaint_all() {
    full_ = true;
    if (!active_) return;
    set_term(screen_);
    werase(stdscr);
    clearok(curscr, TRUE);
    visibility_ = -1;
    shape_ = pending_shape_ = CursorShape::Unknown;
}

void TerminalConsole::bell() {
    ++bells_;
    if (active_ && !released_) {
        set_term(screen_);
        if (beep() == OK) return;
    }
    write_all(1, "\a");
}

void TerminalConsole::handle_resize() {
    if (!active_) return;
    set_term(screen_);
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 || ioctl(0, TIOCGWINSZ, &ws) == 0) && ws.ws_row > 0 &&
        ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    notice_cols_ = notice_rows_ = 0;  // a notice still due is composed anew
    repaint_all();
    flush();
}

void TerminalConsole::set_required_size(int cols, int rows) {
    req_cols_ = cols;
    req_rows_ = rows;
}

void TerminalConsole::release_for_child(bool cooked) {
    if (!active_ || released_) return;
    if (!flushed_once_) {
        // Nothing has been shown yet (the key labels at start-up): the
        // terminal is still as the editor found it.
        if (modes_.valid) apply_mode(0, cooked ? modes_.original : make_module_mode(modes_.raw, modes_.original));
        released_ = true;
        return;
    }
    flush();
    set_term(screen_);
    kitty(false);
    if (shape_sent_) {
        write_all(1, kShapeDefault);
        shape_sent_ = false;
    }
    shape_ = pending_shape_ = CursorShape::Unknown;
    curs_set(1);
    visibility_ = -1;
    // The child writes below where the cursor is, over the screen as it is:
    // no endwin, which would leave the alternate screen.
    // A module keeps the raw mode, with Ctrl-\ as its way out.
    if (modes_.valid) apply_mode(0, cooked ? modes_.original : make_module_mode(modes_.raw, modes_.original));
    released_ = true;
}

void TerminalConsole::reclaim_after_child(bool child_drew) {
    if (!active_ || !released_) return;
    released_ = false;
    set_term(screen_);
    if (modes_.valid) apply_mode(0, modes_.raw);
    if (!child_drew) {
        if (flushed_once_) flush();
        return;
    }
    // The child may have left the alternate screen (a full-screen program's
    // exit does) or its colours set; ncurses believes neither happened.
    if (!nested_) emit_capability("smcup");
    emit_capability("sgr0");
    emit_capability("op");
    kitty(true);
    repaint_all();
    flush();
}

void TerminalConsole::shutdown() {
    if (!active_) return;
    active_ = false;
    set_term(screen_);
    if (shape_sent_) write_all(1, kShapeDefault);
    shape_sent_ = false;
    kitty(false);
    if (nested_) {
        // The screen goes back to the console that lent it; it repaints.
        curs_set(1);
    } else {
        endwin();
        unsetenv(kOwnerEnv);
    }
    if (modes_.valid) apply_mode(0, modes_.original);
    if (g_live == this) g_live = nullptr;
}

}  // namespace

std::unique_ptr<Console> make_terminal_console(VideoState& video) {
    auto console = std::make_unique<TerminalConsole>(video);
    if (!console->start()) return make_headless_console(video);
    return console;
}

}  // namespace platform
