// ncurses keeps its own output buffer and writes it to fd 1 at the end of
// doupdate(), curs_set(), beep() and endwin(); putp() would go through
// stdio instead and lose its place. So every sequence of our own is written
// to fd 1 directly, and only right after one of those calls, when ncurses'
// buffer is empty.
#include "platform/terminal_session.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// term.h would bring macros named after every capability (lines, bell, ...);
// only tputs is needed from it.
extern "C" int tputs(const char*, int, int (*)(int));

namespace platform::terminal {
namespace {

// Set while a console of ours holds the terminal, so that a module's own
// console (a child process drawing on the same screen) knows the screen is
// lent to it: it must not leave the alternate screen or move the cursor to
// the bottom when it ends.
constexpr const char* kOwnerEnv = "DALMO_TTY_OWNER";

constexpr const char* kKittyOn = "\x1b[>1u";
constexpr const char* kKittyOff = "\x1b[<u";
// Bracketed paste: the terminal marks pasted text, so that none of it is
// taken for keys (an Enter or Esc in it would run commands).
constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";
constexpr const char* kShapeBlock = "\x1b[1 q";      // blinking, as the PC's
constexpr const char* kShapeUnderline = "\x1b[3 q";
constexpr const char* kShapeDefault = "\x1b[0 q";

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

}  // namespace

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

CursorShape shape_of(std::uint8_t first, std::uint8_t last) {
    if (first > 15) return CursorShape::Hidden;
    // The normal cursor covers the bottom one or two scan lines; anything
    // taller (the insert half block, a full block) shows as a block.
    if (last < first || last - first >= 2) return CursorShape::Block;
    return CursorShape::Underline;
}

bool Session::open() {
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

    caps_ = probe_caps(term_);

    // ncurses has set its output flags; take them and make the input raw.
    termios now{};
    if (modes_.valid && tcgetattr(0, &now) == 0) {
        modes_.raw = make_raw_mode(now);
        apply_mode(0, modes_.raw);
    }
    def_prog_mode();

    active_ = true;
    if (!nested_) setenv(kOwnerEnv, std::to_string(getpid()).c_str(), 1);
    return true;
}

void Session::input_modes(bool on) {
    if (modes_on_ == on) return;
    modes_on_ = on;
    std::string s;
    if (caps_.kitty) s += on ? kKittyOn : kKittyOff;
    if (caps_.bracketed_paste) s += on ? kPasteOn : kPasteOff;
    write_all(1, s);
}

void Session::set_cursor(CursorShape shape) {
    if (shape == CursorShape::Hidden) {
        if (visibility_ != 0 && curs_set(0) != ERR) visibility_ = 0;
        return;
    }
    if (caps_.decscusr) {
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

void Session::send_shape() {
    if (pending_shape_ == CursorShape::Unknown || pending_shape_ == shape_) return;
    write_all(1, pending_shape_ == CursorShape::Block ? kShapeBlock : kShapeUnderline);
    shape_ = pending_shape_;
    shape_sent_ = true;
}

void Session::start_running() {
    // A module's console leaves the editor's alternate screen alone (endwin
    // would leave it); it keeps the screen library's way.
    if (!active_ || released_ || nested_) return;
    select();
    // Suspended, and resumed by the update that follows (the first frame),
    // which puts the editor's mode back and takes the screen as running.
    // The resume would also reset the terminal's palette (oc): that is the
    // user's, so the capability is empty meanwhile.
    if (const char* oc = capability("oc"); oc && *oc) {
        held_oc_ = const_cast<char*>(oc);
        held_oc_first_ = *held_oc_;
        *held_oc_ = '\0';
    }
    endwin();
}

void Session::running() {
    if (!held_oc_) return;
    *held_oc_ = held_oc_first_;
    held_oc_ = nullptr;
}

void Session::forget_screen() {
    werase(stdscr);
    clearok(curscr, TRUE);
    visibility_ = -1;
    shape_ = pending_shape_ = CursorShape::Unknown;
}

void Session::resize() {
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 || ioctl(0, TIOCGWINSZ, &ws) == 0) && ws.ws_row > 0 &&
        ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
}

termios Session::child_mode(bool cooked) const {
    // A module keeps the raw mode, with Ctrl-\ as its way out.
    return cooked ? modes_.original : make_module_mode(modes_.raw, modes_.original);
}

void Session::release(bool cooked, bool shown) {
    if (!active_ || released_) return;
    released_ = true;
    if (!shown) {
        if (modes_.valid) apply_mode(0, child_mode(cooked));
        return;
    }
    select();
    input_modes(false);
    if (shape_sent_) {
        write_all(1, kShapeDefault);
        shape_sent_ = false;
    }
    shape_ = pending_shape_ = CursorShape::Unknown;
    curs_set(1);
    visibility_ = -1;
    // The child writes below where the cursor is, over the screen as it is:
    // no endwin, which would leave the alternate screen.
    if (modes_.valid) apply_mode(0, child_mode(cooked));
}

void Session::reclaim(bool child_drew) {
    if (!active_ || !released_) return;
    released_ = false;
    select();
    if (modes_.valid) apply_mode(0, modes_.raw);
    if (!child_drew) return;
    // The child may have left the alternate screen (a full-screen program's
    // exit does) or its colours set; ncurses believes neither happened.
    if (!nested_) emit_capability("smcup");
    emit_capability("sgr0");
    if (caps_.colors != ColorMode::None) emit_capability("op");
    input_modes(true);
}

void Session::close() {
    if (!active_) return;
    active_ = false;
    select();
    if (shape_sent_) write_all(1, kShapeDefault);
    shape_sent_ = false;
    input_modes(false);
    if (nested_) {
        // The screen goes back to the console that lent it; it repaints.
        curs_set(1);
    } else {
        endwin();
        unsetenv(kOwnerEnv);
    }
    if (modes_.valid) apply_mode(0, modes_.original);
}

}  // namespace platform::terminal
