// The terminal renderer against a real pseudo-terminal: a forked child runs
// the console on the pty's slave side, the test reads what the terminal
// would receive from the master side. The child separates the phases of its
// script with marker texts written straight to the terminal after a flush,
// so each phase's bytes can be measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/video.h"
#include "support/terminal_model.h"

// Every write() of this program to fd 1 is counted, the screen library's
// included: this definition stands before the C library's.
namespace {
long g_writes_to_terminal = 0;
}
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    if (fd == 1) ++g_writes_to_terminal;
    return syscall(SYS_write, fd, buf, n);
}

namespace {

using platform::VideoState;

const std::string kBoxDouble = "\xe2\x95\x90";  // U+2550, cp437 205
const std::string kKittyOn = "\x1b[>1u";
const std::string kKittyOff = "\x1b[<u";
const std::string kPasteOn = "\x1b[?2004h";
const std::string kPasteOff = "\x1b[?2004l";

// What the child script can do besides driving the console.
struct Script {
    VideoState& video;
    int failures = 0;

    // Writes past the console's own output, so a script has to flush before it marks; otherwise
    // pending cells would be counted in the next phase. A failed write is not reported here: the
    // marker is then absent and between() returns its "<missing ...>" text.
    void mark(const std::string& name) const {
        const std::string text = "<<" + name + ">>";
        if (::write(1, text.data(), text.size()) < 0) {
        }
    }
    // A gtest assertion in the forked child would not reach the parent's results. A failure
    // therefore travels as a FAIL marker that names it and as a nonzero exit status; the script
    // goes on, so later checks still report.
    void check(bool ok, const char* what) {
        if (ok) return;
        ++failures;
        mark(std::string("FAIL ") + what);
    }
};

// Clears the whole structure first, then makes every cell in the given rows a grey on black blank,
// so that a test's own changes are the only differences between two flushes.
void fill_screen(VideoState& v, int rows) {
    std::memset(&v, 0, sizeof v);
    v.rows = static_cast<std::uint16_t>(rows);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= platform::kScreenCols; ++c) {
            std::uint8_t* cell = platform::cell_at(v, r, c);
            cell[0] = ' ';
            cell[1] = 0x07;
        }
    // One probe cell that several tests look for. 205 must arrive as kBoxDouble; the attribute
    // 0x1F splits into background 1, blue, and foreground 15, bright white.
    platform::cell_at(v, 3, 5)[0] = 205;
    platform::cell_at(v, 3, 5)[1] = 0x1F;
    v.cursor_row = 10;
    v.cursor_col = 10;
    v.cursor_first = 6;
    v.cursor_last = 7;
}

// Changes only the size the kernel keeps for the terminal. Scripts that resize half-way call
// handle_resize() themselves afterwards, so the moment of the repaint does not depend on a signal.
void set_size(int fd, int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(fd, TIOCSWINSZ, &ws);
}

struct PtyResult {
    std::string output;  // all bytes the terminal received
    // Stays -1 when no pty or pipe could be made, so expect_clean() cannot take the empty result
    // for a good run.
    int status = -1;

    // The bytes between two markers ("" = the start / the end).
    std::string between(const std::string& from, const std::string& to) const {
        std::size_t a = 0;
        if (!from.empty()) {
            a = output.find("<<" + from + ">>");
            if (a == std::string::npos) return "<missing " + from + ">";
            // Skips the name and the four characters of "<<" and ">>". Because the closing ">>" is
            // part of the search text, "TYPED" does not match the marker "<<TYPED IN COLOUR>>".
            a += from.size() + 4;
        }
        std::size_t b = output.size();
        if (!to.empty()) {
            // The search starts behind the first marker, so the end found is always at or after
            // the start and the length b - a cannot wrap around.
            b = output.find("<<" + to + ">>", a);
            if (b == std::string::npos) return "<missing " + to + ">";
        }
        return output.substr(a, b - a);
    }
};

[[noreturn]] void run_child(const char* slave_name, int release_fd, const char* term, int cols,
                            int rows, const std::function<void(Script&)>& script) {
    // Only a session leader without a controlling terminal can acquire one, so the new session
    // must exist before TIOCSCTTY makes the slave its terminal.
    setsid();
    const int s = open(slave_name, O_RDWR);
    // Leaves with _exit, as at the end of this function, so that the forked copy runs none of the
    // test program's exit handlers. Status 100 tells this failure from the 1 of a failed check.
    if (s < 0) _exit(100);
    ioctl(s, TIOCSCTTY, 0);
    dup2(s, 0);
    dup2(s, 1);
    // When open() returned 0 or 1, the descriptor is itself one of the two standard ones and has
    // to stay open.
    if (s > 1) close(s);
    setenv("TERM", term, 1);
    // These variables could come in from the shell that runs the tests. An inherited owner would
    // make the console look like a module's, and ncurses prefers LINES and COLUMNS to the real
    // window size.
    unsetenv("DALMO_TTY_OWNER");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    set_size(0, cols, rows);

    static VideoState video;
    fill_screen(video, 25);
    Script sc{video};
    script(sc);
    sc.mark("END");
    // Exit only once the test has read everything: a closing slave may
    // drop what the master has not read yet.
    char c;
    // Nothing is ever sent through the pipe: read() returns 0 when the parent closes its write
    // end, and that ends the loop. Only an interrupted read is repeated.
    while (read(release_fd, &c, 1) < 0 && errno == EINTR) {
    }
    _exit(sc.failures == 0 ? 0 : 1);
}

// Runs the script in a forked child and collects what the terminal receives. The parent reads
// until the END marker, closes the pipe to let the child exit, reads on until the slave side is
// closed, and then collects the exit status.
PtyResult run_on_pty(int cols, int rows, const std::function<void(Script&)>& script,
                     const char* term = "xterm-256color") {
    PtyResult result;
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test program itself.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return result;
    }
    const std::string slave_name = ptsname(master);
    int release[2];
    if (pipe(release) != 0) {
        ADD_FAILURE() << "pipe";
        close(master);
        return result;
    }
    // Text still waiting in stdio would be copied by fork(), and a flush in the child would then
    // put it among the measured terminal output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        // The child must give up its copy of the write end; while it held one, its read at the end
        // of run_child() would never see the end of the pipe.
        close(release[1]);
        run_child(slave_name.c_str(), release[0], term, cols, rows, script);
    }
    close(release[0]);
    bool released = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
            result.output.append(buf, static_cast<std::size_t>(n));
            // Searches all the output so far, not just the new piece, because a marker can be
            // split over two reads, for example "<<EN" and "D>>".
            if (!released && result.output.find("<<END>>") != std::string::npos) {
                close(release[1]);
                released = true;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EIO: the child has closed the terminal
    }
    // Reached without END when the child died early or reading failed. Closing the pipe lets a
    // child that still waits for its release finish, so waitpid() does not block on it.
    if (!released) close(release[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gets 128 plus the signal number, as in a shell: SIGSEGV, 11,
    // gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(master);
    return result;
}

// A single flag left on makes this false: line editing, echo, signals or extended input among the
// local flags, XON/XOFF or the change of CR to NL among the input flags.
bool is_raw(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0;
}

// The three checks cover different ends: the status shows a failed check or a crash, the FAIL
// marker names the check, and END proves that the script ran to its last line. Call this before
// judging the phases.
void expect_clean(const PtyResult& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("<<FAIL"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("<<END>>"), std::string::npos);
}

// The parameters of every SGR sequence (ESC [ ... m) in the bytes.
std::vector<int> sgr_parameters(const std::string& bytes) {
    std::vector<int> out;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
        if (end >= bytes.size() || bytes[end] != 'm') continue;
        const std::string params = bytes.substr(at + 2, end - at - 2);
        std::size_t p = 0;
        do {
            out.push_back(std::atoi(params.c_str() + p));
            p = params.find(';', p);
        } while (p++ != std::string::npos);
    }
    return out;
}

bool has_sgr(const std::string& bytes, int parameter) {
    const std::vector<int> all = sgr_parameters(bytes);
    return std::find(all.begin(), all.end(), parameter) != all.end();
}

TEST(ConsolePty, FirstFrameThenOneTypedCharacterCostsAFewBytes) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        termios before{};
        tcgetattr(0, &before);
        auto con = platform::make_terminal_console(s.video);
        s.check(con->is_terminal(), "is_terminal");
        termios t{};
        tcgetattr(0, &t);
        s.check(is_raw(t), "raw mode after start");
        con->flush();
        s.mark("FRAME1");
        platform::cell_at(s.video, 10, 10)[0] = 'x';
        s.video.cursor_col = 11;
        con->flush();
        s.mark("TYPED");
        platform::cell_at(s.video, 3, 6)[0] = 'y';  // in a white on blue line
        platform::cell_at(s.video, 3, 6)[1] = 0x1F;
        s.video.cursor_row = 3;
        s.video.cursor_col = 7;
        con->flush();
        s.mark("TYPED IN COLOUR");
        con->flush();
        s.mark("IDLE");
        con->shutdown();
        con->shutdown();
        s.mark("DOWN");
        tcgetattr(0, &t);
        s.check(t.c_lflag == before.c_lflag && t.c_iflag == before.c_iflag &&
                    t.c_oflag == before.c_oflag,
                "original mode restored");
    });
    expect_clean(r);
    const std::string frame = r.between("", "FRAME1");
    EXPECT_NE(frame.find(kBoxDouble), std::string::npos);
    EXPECT_NE(frame.find(kKittyOn), std::string::npos);
    EXPECT_NE(frame.find(kPasteOn), std::string::npos);
    // Grey on black is set explicitly, not left to the terminal's default
    // colours; 0x1F is bright white on blue.
    for (int sgr : {37, 40, 97, 44}) EXPECT_TRUE(has_sgr(frame, sgr)) << "SGR " << sgr;
    EXPECT_NE(frame.find("\x1b[3 q"), std::string::npos) << "underline cursor";

    const std::string typed = r.between("FRAME1", "TYPED");
    EXPECT_LT(typed.size(), 40u) << testing::PrintToString(typed);
    EXPECT_NE(typed.find('x'), std::string::npos);
    const std::string coloured = r.between("TYPED", "TYPED IN COLOUR");
    // The coloured cell goes out between saving and restoring the cursor,
    // which costs no reset to grey on black.
    EXPECT_LT(coloured.size(), 40u) << testing::PrintToString(coloured);
    EXPECT_NE(coloured.find('y'), std::string::npos);
    EXPECT_EQ(r.between("TYPED IN COLOUR", "IDLE"), "");

    const std::string down = r.between("IDLE", "DOWN");
    EXPECT_NE(down.find(kKittyOff), std::string::npos);
    EXPECT_NE(down.find(kPasteOff), std::string::npos);
    EXPECT_NE(down.find("\x1b[0 q"), std::string::npos);
    EXPECT_EQ(r.between("DOWN", "END").find(kKittyOff), std::string::npos) << "shut down twice";
    EXPECT_EQ(r.between("DOWN", "END").find(kPasteOff), std::string::npos) << "shut down twice";
}

// A cell whose character stays and whose attribute changes (a block
// painted over text, a typing shadow on a blank) must be sent.
TEST(ConsolePty, AnAttributeChangeAloneReachesTheTerminal) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        auto con = platform::make_terminal_console(s.video);
        con->flush();
        s.mark("FRAME1");
        platform::cell_at(s.video, 3, 5)[1] = 0x4F;  // the double line, now white on red
        con->flush();
        s.mark("RED");
        platform::cell_at(s.video, 12, 20)[1] = 0x70;  // a blank, now black on grey
        con->flush();
        s.mark("GREY");
        con->shutdown();
    });
    expect_clean(r);
    const std::string red = r.between("FRAME1", "RED");
    EXPECT_NE(red.find(";41m"), std::string::npos) << testing::PrintToString(red);
    EXPECT_NE(red.find(kBoxDouble), std::string::npos) << "the character is sent again";
    const std::string grey = r.between("RED", "GREY");
    EXPECT_NE(grey.find(";47m"), std::string::npos) << testing::PrintToString(grey);
    EXPECT_NE(grey.find(' '), std::string::npos);
}

TEST(ConsolePty, CursorShapeAndVisibility) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        auto con = platform::make_terminal_console(s.video);
        con->flush();
        s.mark("NORMAL");
        s.video.cursor_first = 4;
        con->flush();
        s.mark("INSERT");
        s.video.cursor_first = 0x20;
        con->flush();
        s.mark("HIDDEN");
        // The same shape as before the cursor was hidden, so only the visibility may be sent again
        // and no shape sequence.
        s.video.cursor_first = 4;
        con->flush();
        s.mark("SHOWN");
        con->shutdown();
    });
    expect_clean(r);
    EXPECT_NE(r.between("NORMAL", "INSERT").find("\x1b[1 q"), std::string::npos);
    EXPECT_NE(r.between("INSERT", "HIDDEN").find("\x1b[?25l"), std::string::npos);
    const std::string shown = r.between("HIDDEN", "SHOWN");
    EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos);
    EXPECT_EQ(shown.find(" q"), std::string::npos) << "shape resent although unchanged";
}

TEST(ConsolePty, SmallTerminalShowsNoticeUntilResized) {
    const PtyResult r = run_on_pty(60, 20, [](Script& s) {
        auto con = platform::make_terminal_console(s.video);
        con->set_required_size(80, 25);
        con->flush();
        s.mark("SMALL");
        set_size(0, 100, 30);
        // No flush follows: the FITS phase expects the cells, so handle_resize() has to repaint by
        // itself once the size is enough.
        con->handle_resize();
        s.mark("FITS");
        // 25 rows are enough here and only the 40 columns fall short, so one dimension alone must
        // bring the notice back.
        set_size(0, 40, 25);
        con->handle_resize();
        s.mark("NARROW");
        con->shutdown();
    });
    expect_clean(r);
    const std::string small = r.between("", "SMALL");
    EXPECT_NE(small.find("Terminal too small"), std::string::npos) << small;
    EXPECT_NE(small.find("80x25"), std::string::npos);
    EXPECT_NE(small.find("60x20"), std::string::npos);
    EXPECT_EQ(small.find(kBoxDouble), std::string::npos);
    const std::string fits = r.between("SMALL", "FITS");
    EXPECT_NE(fits.find(kBoxDouble), std::string::npos);
    EXPECT_EQ(fits.find("too small"), std::string::npos);
    EXPECT_NE(r.between("FITS", "NARROW").find("40x25"), std::string::npos);
}

// Cells taller than the terminal (it shrank while the editor asked
// something; the window is fitted at the next key wait of the main loop):
// the rows around the cursor show, so a question stays in sight.
TEST(ConsolePty, CellsTallerThanTheTerminalShowTheCursorsRows) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        auto con = platform::make_terminal_console(s.video);
        con->set_required_size(40, 3);
        int cols = 0, rows = 0;
        con->size(cols, rows);
        s.check(cols == 80 && rows == 25, "size");
        s.check(!con->too_small(), "fits");
        // More rows than the terminal's 25. Any 25 consecutive rows that contain the cursor's row
        // 40 start at row 16 or later, so TOPROW in row 2 cannot be among them.
        s.video.rows = 40;
        const char question[] = "Exit (Y/N)?";
        for (int i = 0; question[i]; ++i) platform::cell_at(s.video, 40, 1 + i)[0] = static_cast<std::uint8_t>(question[i]);
        for (int i = 0; i < 6; ++i) platform::cell_at(s.video, 2, 1 + i)[0] = static_cast<std::uint8_t>("TOPROW"[i]);
        s.video.cursor_row = 40;
        s.video.cursor_col = 12;
        con->flush();
        s.mark("TALL");
        s.video.rows = 25;
        s.video.cursor_row = 10;
        con->flush();
        s.mark("FITTED");
        set_size(0, 30, 2);
        con->handle_resize();
        s.check(con->too_small(), "too small");
        con->shutdown();
    });
    expect_clean(r);
    const std::string tall = r.between("", "TALL");
    EXPECT_NE(tall.find("Exit (Y/N)?"), std::string::npos) << testing::PrintToString(tall);
    EXPECT_EQ(tall.find("TOPROW"), std::string::npos) << "the top row is out of sight";
    EXPECT_NE(r.between("TALL", "FITTED").find("TOPROW"), std::string::npos);
}

TEST(ConsolePty, ChildGetsCookedOrRawModeAndScreenComesBack) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        termios before{};
        tcgetattr(0, &before);
        auto con = platform::make_terminal_console(s.video);
        s.video.cursor_first = 0x20;
        con->flush();
        s.mark("UP");
        con->release_for_child(true);
        termios t{};
        tcgetattr(0, &t);
        s.check(t.c_lflag == before.c_lflag && t.c_iflag == before.c_iflag, "cooked for a command");
        s.mark("CHILD OUTPUT");
        con->reclaim_after_child();
        tcgetattr(0, &t);
        s.check(is_raw(t), "raw after the command");
        s.mark("RECLAIMED");
        con->flush();
        s.mark("BACK");
        con->release_for_child(false);
        tcgetattr(0, &t);
        // Raw for a module, but for Ctrl-\, which sends SIGQUIT to end it.
        termios no_isig = t;
        no_isig.c_lflag &= static_cast<tcflag_t>(~ISIG);
        s.check(is_raw(no_isig) && (t.c_lflag & ISIG), "raw with signals for a module");
        s.check(t.c_cc[VQUIT] == 0x1c && t.c_cc[VINTR] == _POSIX_VDISABLE &&
                    t.c_cc[VSUSP] == _POSIX_VDISABLE,
                "only Ctrl-\\ signals in a module");
        con->reclaim_after_child();
        s.mark("MODULE DONE");
        con->shutdown();
    });
    expect_clean(r);
    const std::string release = r.between("UP", "CHILD OUTPUT");
    EXPECT_NE(release.find(kKittyOff), std::string::npos);
    EXPECT_NE(release.find(kPasteOff), std::string::npos) << "a DOS line's keys are its own";
    EXPECT_NE(release.find("\x1b[?25h"), std::string::npos) << "cursor visible for the child";
    EXPECT_EQ(release.find("\x1b[2J"), std::string::npos) << "the screen stays";
    EXPECT_EQ(release.find("\x1b[?1049l"), std::string::npos) << "the screen stays";
    const std::string back = r.between("CHILD OUTPUT", "BACK");
    EXPECT_NE(back.find(kKittyOn), std::string::npos);
    EXPECT_NE(back.find(kPasteOn), std::string::npos);
    // The child's screen stays until the editor's next frame, which is
    // the only one to paint the terminal whole.
    EXPECT_EQ(r.between("CHILD OUTPUT", "RECLAIMED").find(kBoxDouble), std::string::npos);
    EXPECT_EQ(r.between("RECLAIMED", "BACK").find("\x1b[2J"), r.between("RECLAIMED", "BACK").rfind("\x1b[2J"))
        << "cleared once";
    EXPECT_NE(r.between("BACK", "MODULE DONE").find(kPasteOff), std::string::npos) << "and for a module";
    EXPECT_NE(back.find(kBoxDouble), std::string::npos) << "full repaint";
}

// A module draws with a console of its own on the screen the editor lent it:
// when the module ends, the editor's alternate screen stays.
TEST(ConsolePty, ModuleConsoleLeavesTheScreenToTheEditor) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        auto editor = platform::make_terminal_console(s.video);
        editor->flush();
        s.check(std::getenv("DALMO_TTY_OWNER") != nullptr, "owner announced");
        editor->release_for_child(false);
        s.mark("MODULE");
        {
            // Both consoles live in one process here, so the module's finds the owner variable
            // that the editor's has set. The block ends before the next marker, so whatever its
            // destructor sends is measured with the module's phase too.
            auto module = platform::make_terminal_console(s.video);
            platform::cell_at(s.video, 7, 7)[0] = 'M';
            module->flush();
            module->shutdown();
        }
        s.mark("MODULE DONE");
        s.check(std::getenv("DALMO_TTY_OWNER") != nullptr, "still the editor's");
        editor->reclaim_after_child();
        editor->shutdown();
        s.mark("EDITOR DONE");
        s.check(std::getenv("DALMO_TTY_OWNER") == nullptr, "owner gone");
    });
    expect_clean(r);
    const std::string module = r.between("MODULE", "MODULE DONE");
    EXPECT_NE(module.find('M'), std::string::npos);
    EXPECT_NE(module.find(kKittyOn), std::string::npos);
    EXPECT_NE(module.find(kKittyOff), std::string::npos);
    // The module pushes and pops its own keyboard mode but must not leave the alternate screen;
    // that sequence may come only with the editor's shutdown.
    EXPECT_EQ(module.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(r.between("MODULE DONE", "EDITOR DONE").find("\x1b[?1049l"), std::string::npos);
}

TEST(ConsolePty, ColoursAndCursorShapeFollowTheTerminal) {
    struct Case {
        const char* term;
        std::vector<int> sgr, no_sgr;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        // 16 colours: bright foreground as colours 8-15, blink as a bright
        // background.
        {"xterm-256color", {97, 44, 105}, {}, {"\x1b[3 q"}, {}},
        // 8 colours: bright foreground is bold, blink is ignored.
        {"xterm", {1, 44, 45}, {97, 105}, {"\x1b[3 q"}, {}},
        // No colours: grey background as reverse video.
        {"vt100", {7}, {44}, {}, {"\x1b[3 q"}},
        // The linux console neither knows DECSCUSR nor the kitty protocol.
        {"linux", {44}, {}, {kBoxDouble}, {" q", kKittyOn}},
        // A TERM without terminfo here still gets xterm's screen.
        {"dm-no-such-terminal", {97}, {}, {kBoxDouble, kKittyOn}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const PtyResult r = run_on_pty(
            80, 25,
            [](Script& s) {
                for (int col = 1; col <= platform::kScreenCols; ++col)
                    platform::cell_at(s.video, 1, col)[1] = 0x70;
                platform::cell_at(s.video, 4, 1)[0] = 'B';
                platform::cell_at(s.video, 4, 1)[1] = 0xDA;  // blinking on magenta
                auto con = platform::make_terminal_console(s.video);
                con->flush();
                s.mark("FRAME");
                con->shutdown();
            },
            c.term);
        expect_clean(r);
        const std::string frame = r.between("", "FRAME");
        for (int p : c.sgr) EXPECT_TRUE(has_sgr(frame, p)) << "SGR " << p;
        for (int a : c.no_sgr) EXPECT_FALSE(has_sgr(r.output, a)) << "SGR " << a;
        for (const std::string& p : c.present)
            EXPECT_NE(frame.find(p), std::string::npos) << testing::PrintToString(p);
        for (const std::string& a : c.absent)
            EXPECT_EQ(r.output.find(a), std::string::npos) << testing::PrintToString(a);
    }
}

bool is_colour(int sgr) {
    return (sgr >= 30 && sgr <= 39) || (sgr >= 40 && sgr <= 49) || (sgr >= 90 && sgr <= 97) ||
           (sgr >= 100 && sgr <= 107);
}

// NO_COLOR (any text but the empty one): not one colour goes to the
// terminal, also not around a child; the header, the block and the
// messages show in reverse video and bold instead, blue in underline.
TEST(ConsolePty, NoColorSendsNoColourButAttributes) {
    for (const char* value : {"1", ""}) {
        SCOPED_TRACE(std::string("NO_COLOR=") + value);
        static const char* g_value;
        g_value = value;
        const PtyResult r = run_on_pty(80, 25, [](Script& s) {
            setenv("NO_COLOR", g_value, 1);
            for (int col = 1; col <= platform::kScreenCols; ++col) platform::cell_at(s.video, 1, col)[1] = 0x1F;
            for (int col = 1; col <= 20; ++col) platform::cell_at(s.video, 25, col)[1] = 0x4F;
            platform::cell_at(s.video, 5, 9)[0] = 'b';
            platform::cell_at(s.video, 5, 9)[1] = 0x70;
            platform::cell_at(s.video, 6, 9)[0] = 'u';
            platform::cell_at(s.video, 6, 9)[1] = 0x01;
            auto con = platform::make_terminal_console(s.video);
            con->flush();
            con->release_for_child(false);
            con->reclaim_after_child();
            con->shutdown();
        });
        expect_clean(r);
        const std::vector<int> sgr = sgr_parameters(r.output);
        const bool colours = std::any_of(sgr.begin(), sgr.end(), is_colour);
        if (*value) {
            EXPECT_FALSE(colours) << testing::PrintToString(r.output);
            for (int want : {1, 4, 7})
                EXPECT_NE(std::find(sgr.begin(), sgr.end(), want), sgr.end()) << "SGR " << want;
        } else {
            EXPECT_TRUE(colours) << "an empty NO_COLOR is none";
        }
    }
}

TEST(ConsolePty, ThrottledFlushesAtMostSixtyFramesASecond) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        auto con = platform::make_terminal_console(s.video);
        con->flush();
        s.mark("START");
        // Long work: the cell changes all the time for a good number of
        // frame periods.
        const auto t0 = std::chrono::steady_clock::now();
        long ms = 0;
        // Runs for at least 100 ms and at least three rounds, so a slow machine still makes
        // several calls.
        for (int i = 0; ms < 100 || i < 3; ++i) {
            // Alternates two letters so that there is nearly always something to send. A frame
            // that meets the letter already on the screen sends nothing, so the test sets an upper
            // bound and asks for just one frame at the least.
            platform::cell_at(s.video, 10, 10)[0] = static_cast<std::uint8_t>('a' + i % 2);
            con->flush_throttled();
            ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - t0)
                                       .count());
        }
        s.mark("STOP");
        // The measured time exists only in the child, so it is handed to the parent as a marker of
        // its own.
        s.mark("MS " + std::to_string(ms));
        con->shutdown();
    });
    expect_clean(r);
    const std::string frames = r.between("START", "STOP");
    const std::size_t at = r.output.find("<<MS ");
    ASSERT_NE(at, std::string::npos);
    // Skips the five characters of "<<MS "; strtol() stops at the closing ">>".
    const long ms = std::strtol(r.output.c_str() + at + 5, nullptr, 10);
    // Each frame sends the one changed character.
    const long shown = static_cast<long>(std::count_if(
        frames.begin(), frames.end(), [](char ch) { return ch == 'a' || ch == 'b'; }));
    EXPECT_GE(shown, 1);
    // A frame at 60 a second lasts a little over 16 ms. For 100 ms the limit is 100 / 16 + 2 = 8,
    // the 2 leaving room for a frame at either end.
    EXPECT_LE(shown, ms / 16 + 2) << ms << " ms";
}

// The screen a terminal shows after every update must be the cells, by
// whichever way each cell went (the screen library, or a cursor excursion
// for cells in colour): a frame of the editor's own small updates, then
// random ones, small and large, that write cells over and back again. The
// child reports the cells after each flush; the terminal model replays
// what the terminal received up to there.
namespace screen_check {

constexpr int kRows = 25;
constexpr int kCols = platform::kScreenCols;

void snapshot(const Script& s) {
    static const char* hex = "0123456789abcdef";
    std::string text = "SNAP ";
    auto put = [&text](unsigned v) {
        text += hex[v >> 4 & 15];
        text += hex[v & 15];
    };
    put(s.video.cursor_row);
    put(s.video.cursor_col);
    for (int r = 1; r <= s.video.rows; ++r)
        for (int c = 1; c <= platform::used_cols(s.video); ++c) {
            put(platform::cell_at(s.video, r, c)[0]);
            put(platform::cell_at(s.video, r, c)[1]);
        }
    s.mark(text);
}

void set(VideoState& v, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    platform::cell_at(v, row, col)[0] = ch;
    platform::cell_at(v, row, col)[1] = attr;
}

// A small generator of its own, so every run is the same.
struct Random {
    std::uint32_t state = 12345;
    int below(int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(n));
    }
};

void script(Script& s) {
    VideoState& v = s.video;
    auto con = platform::make_terminal_console(v);
    auto frame = [&] {
        con->flush();
        snapshot(s);
    };
    frame();
    // A typed key with the header's column digit, then the clock's second.
    set(v, 10, 10, 'a', 0x07);
    set(v, 1, 6, '2', 0x1F);
    v.cursor_col = 11;
    frame();
    set(v, 1, 46, '8', 0x1F);
    frame();
    // A minute: two digits with the unchanged colon between them.
    set(v, 1, 43, '5', 0x1F);
    set(v, 1, 44, ':', 0x1F);
    frame();
    set(v, 1, 43, '6', 0x1F);
    set(v, 1, 45, '0', 0x1F);
    frame();
    // Typed in colour at the cursor; the last column; the bottom right.
    set(v, 10, 11, 'b', 0x4F);
    v.cursor_col = 12;
    frame();
    set(v, 1, 80, '3', 0x3F);
    set(v, 25, 80, 'z', 0x2F);
    frame();
    // A redraw that puts the first header digit back.
    for (int c = 1; c <= kCols; ++c) set(v, 2, c, '-', 0x07);
    for (int c = 1; c <= kCols; ++c) set(v, 3, c, ' ', 0x70);
    set(v, 1, 6, ' ', 0x1F);
    frame();

    static const std::uint8_t chars[] = {' ', '0', '1', '7', 'a', 'x', 'Q', ':', '=', 205, 0x84};
    static const std::uint8_t attrs[] = {0x07, 0x1F, 0x4F, 0x30, 0x70, 0x0E, 0x2F, 0x5F, 0x17, 0x9E};
    Random rnd;
    auto any_char = [&] { return chars[rnd.below(sizeof chars)]; };
    auto any_attr = [&] { return attrs[rnd.below(sizeof attrs)]; };
    for (int f = 0; f < 300; ++f) {
        if (rnd.below(10) == 0) {
            const int r0 = 1 + rnd.below(kRows), c0 = 1 + rnd.below(kCols);
            const int h = 1 + rnd.below(6), w = 20 + rnd.below(61);
            const std::uint8_t attr = any_attr();
            for (int r = r0; r < std::min(kRows + 1, r0 + h); ++r)
                for (int c = c0; c < std::min(kCols + 1, c0 + w); ++c) set(v, r, c, any_char(), attr);
        } else {
            for (int n = 1 + rnd.below(5); n > 0; --n) {
                const int r = 1 + rnd.below(kRows), c = 1 + rnd.below(kCols);
                const int len = 1 + rnd.below(4);
                const std::uint8_t attr = any_attr();
                for (int k = 0; k < len && c + k <= kCols; ++k) set(v, r, c + k, any_char(), attr);
            }
        }
        if (rnd.below(3) == 0) {
            v.cursor_row = static_cast<std::uint16_t>(1 + rnd.below(kRows));
            v.cursor_col = static_cast<std::uint16_t>(1 + rnd.below(kCols));
        }
        if (rnd.below(20) == 0) v.cursor_first = v.cursor_first > 15 ? 6 : 0x20;
        frame();
    }
    con->shutdown();
}

enum class Colours { Sixteen, Eight, None };

// The pen a PC attribute shows with on a terminal of these colours.
dmtest::ModelPen expected_pen(std::uint8_t attr, Colours colours) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour to ANSI
    const int fg = attr & 15, bg = attr >> 4 & 7;
    dmtest::ModelPen p;
    switch (colours) {
        case Colours::Sixteen:
            p.fg = kMap[fg & 7] + (fg & 8);
            p.bg = kMap[bg] + ((attr & 0x80) ? 8 : 0);
            break;
        case Colours::Eight:
            p.fg = kMap[fg & 7];
            p.bg = kMap[bg];
            p.bold = (fg & 8) != 0;
            break;
        case Colours::None:
            p.reverse = bg != 0;
            p.bold = (fg & 8) != 0;
            p.invisible = fg == 0 && bg == 0;
            break;
    }
    return p;
}

// Replays the output and compares the model's screen with each snapshot;
// returns the number of snapshots compared.
int replay(const std::string& out, Colours colours, int cols = kCols, int rows = kRows) {
    dmtest::TerminalModel term(cols, rows);
    int snapshots = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = out.find("<<", pos);
        term.feed(std::string_view(out).substr(pos, open == std::string::npos ? std::string::npos : open - pos));
        if (open == std::string::npos) break;
        const std::size_t close = out.find(">>", open);
        if (close == std::string::npos) break;
        const std::string mark = out.substr(open + 2, close - open - 2);
        pos = close + 2;
        if (mark.rfind("SNAP ", 0) != 0) continue;
        ++snapshots;
        auto byte = [&mark](std::size_t i) {
            return static_cast<std::uint8_t>(std::stoi(mark.substr(5 + 2 * i, 2), nullptr, 16));
        };
        EXPECT_EQ(term.cursor_row(), byte(0) - 1) << "snapshot " << snapshots;
        EXPECT_EQ(term.cursor_col(), byte(1) - 1) << "snapshot " << snapshots;
        int wrong = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const std::size_t i = 2 + 2 * static_cast<std::size_t>(r * cols + c);
                const char32_t want = platform::cp437_to_unicode(byte(i));
                const dmtest::ModelPen pen = expected_pen(byte(i + 1), colours);
                const dmtest::ModelCell& got = term.at(r, c);
                // A blank's foreground does not show.
                const bool same = got.ch == want && got.pen.bg == pen.bg && got.pen.reverse == pen.reverse &&
                                  (want == U' ' || (got.pen.fg == pen.fg && got.pen.bold == pen.bold &&
                                                    got.pen.invisible == pen.invisible));
                if (!same && ++wrong <= 3)
                    ADD_FAILURE() << "snapshot " << snapshots << ": row " << r + 1 << " column " << c + 1
                                  << " shows U+" << std::hex << static_cast<unsigned>(got.ch) << " fg "
                                  << std::dec << got.pen.fg << " bg " << got.pen.bg << ", the cell is U+"
                                  << std::hex << static_cast<unsigned>(want) << " fg " << std::dec << pen.fg
                                  << " bg " << pen.bg;
            }
        if (wrong > 0) return snapshots;
    }
    EXPECT_TRUE(term.unknown().empty()) << testing::PrintToString(term.unknown());
    return snapshots;
}

}  // namespace screen_check

TEST(ConsolePty, TheTerminalShowsTheCellsAfterEveryUpdate) {
    using screen_check::Colours;
    const struct {
        const char* term;
        Colours colours;
    } cases[] = {
        {"xterm-256color", Colours::Sixteen},
        {"tmux-256color", Colours::Sixteen},
        {"screen", Colours::Eight},
        {"linux", Colours::Eight},
        {"vt100", Colours::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const PtyResult r = run_on_pty(80, 25, screen_check::script, c.term);
        expect_clean(r);
        EXPECT_EQ(screen_check::replay(r.output, c.colours), 308);
    }
}

// The editor's screen on a wide terminal, 132x43: a header bar, 41 rows
// of line numbers in their colour beside text, a notice row; then what the
// editor does with it. A new window (PgDn) sends the line numbers by an
// excursion, so their colour costs its bytes once and not twice a row; a
// scroll by one line is still the screen library's (a scrolled region and
// one new row); a sideways move sends the text alone; a full repaint clears
// first. The terminal model shows the cells after every step.
namespace wide_screen {

constexpr int kCols = 132, kRows = 43;

// The window from line `first` on, the text from column `from` of each line.
void draw_window(VideoState& v, int first, int from) {
    const std::string head = " 1  1 RUZIDI EDITOR    Mon Jan  4 12:00:00 2027  C:\\DALMO\\D\\  100 252 ";
    for (int c = 1; c < kCols; ++c)
        screen_check::set(v, 1, c, c <= static_cast<int>(head.size()) ? static_cast<std::uint8_t>(head[static_cast<std::size_t>(c - 1)]) : ' ', 0x1F);
    screen_check::set(v, 1, kCols, '0', 0x07);
    for (int r = 2; r < kRows; ++r) {
        const int line = first + r - 2;
        char label[16];
        std::snprintf(label, sizeof label, "%6d *", line);
        for (int c = 1; c <= 8; ++c) screen_check::set(v, r, c, static_cast<std::uint8_t>(label[c - 1]), 0x03);
        for (int c = 9; c <= kCols; ++c) {
            const int col = from + c - 9;  // the column of the line shown here
            const char ch = col % 7 == 0 ? ' ' : static_cast<char>('a' + (line * 3 + col) % 26);
            screen_check::set(v, r, c, static_cast<std::uint8_t>(ch), 0x07);
        }
    }
    for (int c = 1; c <= kCols; ++c) screen_check::set(v, kRows, c, ' ', 0x07);
}

void script(Script& s) {
    VideoState& v = s.video;
    v.rows = kRows;
    v.cols = kCols;
    auto con = platform::make_terminal_console(v);
    auto frame = [&](const char* name) {
        con->flush();
        screen_check::snapshot(s);
        s.mark(name);
    };
    v.cursor_row = 2;
    v.cursor_col = 9;
    draw_window(v, 1, 1);
    frame("FIRST");
    draw_window(v, 42, 1);
    const long writes = g_writes_to_terminal;
    con->flush();
    // The excursion and the screen library's update: not a write a row.
    s.check(g_writes_to_terminal - writes <= 2, "a new window in two writes at most");
    screen_check::snapshot(s);
    s.mark("PGDN");
    draw_window(v, 43, 1);
    v.cursor_row = kRows - 1;
    frame("SCROLL");
    draw_window(v, 42, 1);
    v.cursor_row = 2;
    frame("SCROLL BACK");
    draw_window(v, 42, 125);
    frame("SIDEWAYS");
    draw_window(v, 20, 1);  // half the window is still shown, further down
    frame("OVERLAP");
    con->repaint_all();
    frame("REPAINT");
    s.mark("ALL");
    con->shutdown();
}

}  // namespace wide_screen

TEST(ConsolePty, AWideWindowOfNumberedLinesCostsItsTextAndLittleMore) {
    using screen_check::Colours;
    const struct {
        const char* term;
        Colours colours;
    } cases[] = {
        {"xterm-256color", Colours::Sixteen},
        {"tmux-256color", Colours::Sixteen},
        {"screen", Colours::Eight},
        {"vt100", Colours::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const PtyResult r = run_on_pty(wide_screen::kCols, wide_screen::kRows, wide_screen::script, c.term);
        expect_clean(r);
        EXPECT_EQ(screen_check::replay(r.output, c.colours, wide_screen::kCols, wide_screen::kRows), 7);
        if (c.colours != Colours::Sixteen) continue;
        // The bytes of a step, its snapshot left out.
        auto step = [&r](const char* from, const char* to) {
            std::string bytes = r.between(from, to);
            const std::size_t snap = bytes.find("<<SNAP ");
            if (snap != std::string::npos) bytes.erase(snap);
            return bytes;
        };
        // 41 rows of 124 text cells are 5,084 bytes; their line numbers'
        // colour once, a move to each row and back: not 34 bytes a row more.
        const std::string pgdn = step("FIRST", "PGDN");
        EXPECT_LT(pgdn.size(), 5084u + 41u * 24u) << pgdn.size();
        // A scroll: one new row, the rest moved by the terminal.
        const std::string scroll = step("PGDN", "SCROLL");
        EXPECT_LT(scroll.size(), 400u) << testing::PrintToString(scroll);
        EXPECT_LT(step("SCROLL", "SCROLL BACK").size(), 400u);
        // The text moves, the line numbers stay.
        const std::string sideways = step("SCROLL BACK", "SIDEWAYS");
        EXPECT_LT(sideways.size(), 5084u + 41u * 10u) << sideways.size();
    }
}

// At a typist's pace the header's column digit goes out with the key's echo:
// the echo, the digit, and the way there and back.
TEST(ConsolePty, AHeaderDigitCostsTheWayThereAndBack) {
    const PtyResult r = run_on_pty(80, 25, [](Script& s) {
        auto con = platform::make_terminal_console(s.video);
        con->flush();
        s.mark("FRAME1");
        screen_check::set(s.video, 10, 10, 'a', 0x07);
        screen_check::set(s.video, 1, 6, '2', 0x1F);
        s.video.cursor_col = 11;
        con->flush();
        s.mark("KEY");
        screen_check::set(s.video, 1, 46, '9', 0x1F);
        con->flush();
        s.mark("TICK");
        // Over an unchanged colon in the same colours: writing it again is
        // shorter than moving.
        screen_check::set(s.video, 1, 44, ':', 0x1F);
        con->flush();
        s.mark("COLON");
        screen_check::set(s.video, 1, 43, '6', 0x1F);
        screen_check::set(s.video, 1, 45, '0', 0x1F);
        con->flush();
        s.mark("MINUTE");
        con->shutdown();
    });
    expect_clean(r);
    const std::string key = r.between("FRAME1", "KEY");
    EXPECT_EQ(key, "\x1b" "7\x1b[1;6H\x1b[97;44m2\x1b" "8a");
    EXPECT_EQ(r.between("KEY", "TICK"), "\x1b" "7\x1b[1;46H\x1b[97;44m9\x1b" "8");
    EXPECT_EQ(r.between("COLON", "MINUTE"), "\x1b" "7\x1b[1;43H\x1b[97;44m6:0\x1b" "8");
}

}  // namespace
