// Terminal input bytes -> PC key events, for the terminals people use, and
// the keyboard reader on a real file descriptor.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "platform/keyboard.h"

namespace dalmo {

void PrintTo(const PcKey& k, std::ostream* os) {
    if (k.ch == 0 && k.scan == 0xFF) *os << "INTERRUPT";
    else if (k.ch == 0) *os << "ext " << int(k.scan);
    else *os << "ch " << int(k.ch);
}

}  // namespace dalmo

namespace {

using platform::KeyDecoder;
using platform::PcKey;
namespace scan = platform::scan;

PcKey C(int ch) { return PcKey{static_cast<std::uint8_t>(ch), 0}; }
PcKey E(int s) { return PcKey{0, static_cast<std::uint8_t>(s)}; }
const PcKey INTR{0, 0xFF};  // the interrupt marker, in these lists only

using Keys = std::vector<PcKey>;

Keys drain(KeyDecoder& d) {
    Keys out;
    for (;;) {
        PcKey k;
        if (d.next(k)) out.push_back(k);
        else if (d.take_interrupt()) out.push_back(INTR);
        else break;
    }
    return out;
}

// All bytes arrive at once; then the terminal is quiet past the timeout.
Keys decode(const char* term, const std::string& bytes, int* rejected = nullptr) {
    KeyDecoder d(term);
    d.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 1000);
    Keys out = drain(d);
    d.resolve_timeouts(1000 + platform::kEscTimeoutMs);
    Keys late = drain(d);
    out.insert(out.end(), late.begin(), late.end());
    if (rejected) *rejected = d.take_rejected();
    return out;
}

struct Case {
    const char* bytes;
    Keys keys;
};

// What every terminal's sequences decode to, whatever TERM says.
const std::vector<Case>& common_cases() {
    static const std::vector<Case> cases = {
        // F1-F10: xterm SS3 and CSI, VT220/rxvt, linux console, kitty.
        {"\eOP", {E(scan::F1)}}, {"\eOQ", {E(scan::F2)}}, {"\eOR", {E(scan::F3)}}, {"\eOS", {E(scan::F4)}},
        {"\e[11~", {E(scan::F1)}}, {"\e[12~", {E(scan::F2)}}, {"\e[13~", {E(scan::F3)}},
        {"\e[14~", {E(scan::F4)}}, {"\e[15~", {E(scan::F5)}}, {"\e[17~", {E(scan::F6)}},
        {"\e[18~", {E(scan::F7)}}, {"\e[19~", {E(scan::F8)}}, {"\e[20~", {E(scan::F9)}},
        {"\e[21~", {E(scan::F10)}},
        {"\e[[A", {E(scan::F1)}}, {"\e[[B", {E(scan::F2)}}, {"\e[[C", {E(scan::F3)}},
        {"\e[[D", {E(scan::F4)}}, {"\e[[E", {E(scan::F5)}},
        {"\e[P", {E(scan::F1)}}, {"\e[Q", {E(scan::F2)}}, {"\e[S", {E(scan::F4)}},
        // Shift-, Ctrl-F: xterm parameters, old xterm SS3 digits, rxvt.
        {"\e[1;2P", {E(scan::ShiftF1)}}, {"\eO2P", {E(scan::ShiftF1)}}, {"\e[15;2~", {E(88)}},
        {"\e[21;2~", {E(93)}}, {"\e[25~", {E(86)}}, {"\e[34~", {E(93)}},
        {"\e[1;5Q", {E(95)}}, {"\eO5S", {E(97)}}, {"\e[17;5~", {E(99)}}, {"\e[21;5~", {E(103)}},
        {"\e[11^", {E(scan::CtrlF1)}}, {"\e[21^", {E(103)}},
        // Alt-F: xterm parameters, kitty, and ESC in front (screen, older tmux).
        {"\e[1;3P", {E(scan::AltF1)}}, {"\e[1;3Q", {E(scan::AltF2)}}, {"\e[1;3R", {E(scan::AltF3)}},
        {"\e[1;3S", {E(scan::AltF4)}}, {"\e[15;3~", {E(scan::AltF5)}}, {"\e[17;3~", {E(scan::AltF6)}},
        {"\e[18;3~", {E(scan::AltF7)}}, {"\e[19;3~", {E(scan::AltF8)}}, {"\e[20;3~", {E(scan::AltF9)}},
        {"\e[21;3~", {E(scan::AltF10)}}, {"\e[1;7Q", {E(scan::AltF2)}}, {"\e[13;3~", {E(scan::AltF3)}},
        {"\e\eOQ", {E(scan::AltF2)}}, {"\e\e[13~", {E(scan::AltF3)}}, {"\e\e[[D", {E(scan::AltF4)}},
        {"\e\e[15~", {E(scan::AltF5)}}, {"\e\e[17~", {E(scan::AltF6)}}, {"\e\e[18~", {E(scan::AltF7)}},
        {"\e\e[20~", {E(scan::AltF9)}}, {"\e\e[21~", {E(scan::AltF10)}}, {"\e\e[12~", {E(scan::AltF2)}},
        // Home and End in every form; Ctrl variants.
        {"\e[H", {E(scan::Home)}}, {"\eOH", {E(scan::Home)}}, {"\e[1~", {E(scan::Home)}},
        {"\e[7~", {E(scan::Home)}}, {"\e[4~", {E(scan::End)}}, {"\e[8~", {E(scan::End)}},
        {"\e[F", {E(scan::End)}}, {"\eOF", {E(scan::End)}}, {"\e[1;2H", {E(scan::Home)}},
        {"\e[7$", {E(scan::Home)}}, {"\e[1;5H", {E(scan::CtrlHome)}}, {"\e[7^", {E(scan::CtrlHome)}},
        {"\e[1;5F", {E(scan::CtrlEnd)}}, {"\e[4;5~", {E(scan::CtrlEnd)}}, {"\e[8^", {E(scan::CtrlEnd)}},
        {"\e[8@", {E(scan::CtrlEnd)}}, {"\e[57424;5u", {E(scan::CtrlEnd)}},
        // Arrows: CSI, SS3 (application mode), modifiers, rxvt's forms.
        {"\e[A", {E(scan::Up)}}, {"\e[B", {E(scan::Down)}}, {"\e[C", {E(scan::Right)}},
        {"\e[D", {E(scan::Left)}}, {"\eOA", {E(scan::Up)}}, {"\eOB", {E(scan::Down)}},
        {"\eOC", {E(scan::Right)}}, {"\eOD", {E(scan::Left)}}, {"\e[a", {E(scan::Up)}},
        {"\e[1;5D", {E(scan::CtrlLeft)}}, {"\e[1;5C", {E(scan::CtrlRight)}},
        {"\eOd", {E(scan::CtrlLeft)}}, {"\eOc", {E(scan::CtrlRight)}}, {"\e[1;3A", {E(152)}},
        {"\e\e[A", {E(152)}}, {"\eOa", {E(141)}}, {"\eOb", {E(145)}}, {"\e[b", {E(scan::Down)}},
        // Keypad 5, the editing keys, Shift-Tab.
        {"\e[E", {E(scan::Keypad5)}}, {"\eOu", {E(scan::Keypad5)}}, {"\e[G", {E(scan::Keypad5)}},
        {"\eOE", {E(scan::Keypad5)}}, {"\e[2~", {E(scan::Ins)}}, {"\e[3~", {E(scan::Del)}},
        {"\e[5~", {E(scan::PgUp)}}, {"\e[6~", {E(scan::PgDn)}}, {"\e[5;5~", {E(scan::CtrlPgUp)}},
        {"\e[5^", {E(scan::CtrlPgUp)}}, {"\e[6;5~", {E(scan::CtrlPgDn)}}, {"\e[6^", {E(scan::CtrlPgDn)}},
        {"\e[3$", {E(scan::Del)}}, {"\e[Z", {E(scan::ShiftTab)}}, {"\eOM", {C(13)}},
        // The application keypad: its operators, and its digits as with Num Lock off.
        {"\eOI", {C(9)}}, {"\eOX", {C('=')}}, {"\eOj", {C('*')}}, {"\eOk", {C('+')}},
        {"\eOl", {C(',')}}, {"\eOm", {C('-')}}, {"\eOo", {C('/')}}, {"\eO5o", {C('/')}},
        {"\eOn", {E(scan::Del)}}, {"\eOp", {E(scan::Ins)}}, {"\eOq", {E(scan::End)}},
        {"\eOr", {E(scan::Down)}}, {"\eOs", {E(scan::PgDn)}}, {"\eOt", {E(scan::Left)}},
        {"\eOv", {E(scan::Right)}}, {"\eOw", {E(scan::Home)}}, {"\eOx", {E(scan::Up)}},
        {"\eOy", {E(scan::PgUp)}}, {"\eO5w", {E(scan::CtrlHome)}},
        // Plain bytes.
        {"\r", {C(13)}}, {"\n", {C(10)}}, {"\x7f", {C(8)}}, {"\b", {C(8)}}, {"\t", {C(9)}},
        {"\x01\x1a\x1c\x1d\x1f", {C(1), C(26), C(28), C(29), C(31)}}, {"a", {C('a')}},
        {"ab\x03" "c", {C('a'), C('b'), INTR, C('c')}}, {"\x03\x03", {INTR}},
        {"a\e[Ab", {C('a'), E(scan::Up), C('b')}},
        // UTF-8 and broken bytes.
        {"\xc3\xa4", {C(132)}}, {"\xc3\xa9", {C(130)}}, {"\xe2\x95\x90", {C(205)}},
        {"\xff" "a", {C('a')}}, {"\x80" "a", {C('a')}}, {"\xc3" "a", {C('a')}}, {"\xc3", {}},
        {"\xe2\x95", {}}, {"\xc0\xaf" "a", {C('a')}},
        // Kitty keyboard protocol; xterm's modifyOtherKeys.
        {"\e[27u", {C(27)}}, {"\e[13u", {C(13)}}, {"\e[9u", {C(9)}}, {"\e[127u", {C(8)}},
        {"\e[127;5u", {C(127)}}, {"\e[127;3u", {E(14)}}, {"\e[13;5u", {C(10)}}, {"\e[13;3u", {E(28)}},
        {"\e[9;2u", {E(scan::ShiftTab)}}, {"\e[97;5u", {C(1)}}, {"\e[122;5u", {C(26)}},
        {"\e[99;5u", {INTR}}, {"\e[104;5u", {C(8)}}, {"\e[97u", {C('a')}}, {"\e[97;2u", {C('A')}},
        {"\e[49:33;2u", {C('!')}}, {"\e[97;3u", {E(30)}}, {"\e[97;7u", {E(30)}}, {"\e[228u", {C(132)}},
        {"\e[97;1:3u", {}}, {"\e[57399u", {C('0')}}, {"\e[57414u", {C(13)}}, {"\e[57441;2u", {}},
        {"\e[57427u", {E(scan::Keypad5)}}, {"\e[27;5;97~", {C(1)}}, {"\e[128512u", {}},
        // Alt-letters by ESC.
        {"\ea", {E(30)}}, {"\eA", {E(30)}}, {"\ex", {E(45)}}, {"\e1", {E(120)}}, {"\e0", {E(129)}},
        {"\e\x7f", {E(14)}},
        // Unknown sequences and terminal replies vanish whole.
        {"\e[99~x", {C('x')}}, {"\e[?62;22c", {}}, {"\e[?1u", {}}, {"\e[12;40R", {}},
        {"\e[200~", {}}, {"\e[1;5Y", {}}, {"\eOz", {}}, {"\e[1\r", {C(13)}},
        {"\e[1;5\e[A", {E(scan::Up)}},
        // Timeouts: lone ESCs, ESC with a sequence introducer only.
        {"\e", {C(27)}}, {"\e\e", {C(27), C(27)}}, {"\e\e\e", {C(27), C(27), C(27)}},
        {"\e\ea", {C(27), E(30)}}, {"\e[", {E(26)}}, {"\eO", {E(24)}}, {"\e\e[", {C(27), E(26)}},
        {"\e\xc3\xa4", {C(27), C(132)}},
    };
    return cases;
}

class TermDecoding : public ::testing::TestWithParam<const char*> {};

TEST_P(TermDecoding, EveryCommonFormDecodes) {
    for (const Case& c : common_cases()) {
        EXPECT_EQ(decode(GetParam(), c.bytes), c.keys) << "bytes: " << ::testing::PrintToString(std::string(c.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Terms, TermDecoding,
                         ::testing::Values("xterm-256color", "rxvt-unicode", "linux", "screen",
                                           "tmux-256color", "nonexistent", ""),
                         [](const auto& term) {
                             std::string n = term.param[0] ? term.param : "empty";
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

TEST(KeyDecoder, TwentyThreeTildeIsShiftF1OnRxvtAndTheConsoleF11Elsewhere) {
    EXPECT_EQ(decode("rxvt-unicode", "\e[23~\e[24~"), (Keys{E(84), E(85)}));
    EXPECT_EQ(decode("linux", "\e[23~"), (Keys{E(84)}));
    EXPECT_EQ(decode("xterm-256color", "\e[23~\e[24~a"), (Keys{C('a')}));
}

TEST(KeyDecoder, TerminfoStringsComeFirst) {
    // vt52 sends ESC P for F1 and ESC A for Up, which elsewhere are Alt keys.
    EXPECT_EQ(decode("vt52", "\eP\eA"), (Keys{E(scan::F1), E(scan::Up)}));
    EXPECT_EQ(decode("vt52", "\e\eP"), (Keys{E(scan::AltF1)}));
    EXPECT_EQ(decode("xterm-256color", "\eP\eA"), (Keys{E(25), E(30)}));
}

TEST(KeyDecoder, NulByteIsIgnored) {
    EXPECT_EQ(decode("xterm", std::string("x\0y", 3)), (Keys{C('x'), C('y')}));
}

TEST(KeyDecoder, CharactersWithoutCodePageFormAreCounted) {
    int rejected = 0;
    EXPECT_EQ(decode("xterm", "a\xf0\x9f\x98\x80" "b\xe2\x82\xac", &rejected), (Keys{C('a'), C('b')}));
    EXPECT_EQ(rejected, 2);
    // The code page's pictures for Esc and Backspace are not those keys.
    EXPECT_EQ(decode("xterm", "\xe2\x86\x90\xe2\x97\x98", &rejected), Keys{});
    EXPECT_EQ(rejected, 2);
}

// With the renderer running, the decoder reads the renderer's terminal
// description in place: loading another would reset ncurses' screen size.
TEST(KeyDecoder, LeavesTheRenderersTerminalAlone) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    winsize ws{};
    ws.ws_row = 50;
    ws.ws_col = 132;
    ioctl(master, TIOCSWINSZ, &ws);
    FILE* tty = std::fopen(ptsname(master), "r+");
    ASSERT_NE(tty, nullptr);
    SCREEN* screen = newterm("vt52", tty, tty);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(LINES, 50);
    EXPECT_EQ(decode("vt52", "\eP"), Keys{E(scan::F1)});
    EXPECT_EQ(decode("xterm-256color", "\eP\eOP"), (Keys{E(25), E(scan::F1)}));
    EXPECT_EQ(LINES, 50);
    EXPECT_EQ(COLS, 132);
    endwin();
    delscreen(screen);
    std::fclose(tty);
    close(master);
}

void feed(KeyDecoder& d, const std::string& s, std::uint64_t t) {
    d.feed(reinterpret_cast<const unsigned char*>(s.data()), s.size(), t);
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder d("xterm-256color");
    feed(d, "\e", 100);
    EXPECT_EQ(drain(d), Keys{});
    EXPECT_EQ(d.pending_deadline(), 100u + platform::kEscTimeoutMs);
    d.resolve_timeouts(100 + platform::kEscTimeoutMs - 1);
    EXPECT_EQ(drain(d), Keys{});
    d.resolve_timeouts(100 + platform::kEscTimeoutMs);
    EXPECT_EQ(drain(d), Keys{C(27)});
    EXPECT_EQ(d.pending_deadline(), 0u);
}

// A terminal sends a whole sequence in one write: ESC bytes that end what
// it sent are Esc at once; a sequence begun and not finished still waits.
TEST(KeyDecoder, EscThatEndsTheInputIsEscAtOnce) {
    struct EscCase {
        const char* bytes;
        Keys at_once;   // after the input is drained
        Keys later;     // after the timeout
    } cases[] = {
        {"\e", {C(27)}, {}},
        {"ab\e", {C('a'), C('b'), C(27)}, {}},
        {"\e\e", {C(27), C(27)}, {}},
        {"\e\eOP", {E(scan::AltF1)}, {}},  // screen's Alt-F1, one write
        {"\e[", {}, {E(26)}},               // begun, not finished: Alt-[ only after the wait
        {"\e[1;5", {}, {}},
        {"x\eO", {C('x')}, {E(24)}},
    };
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        KeyDecoder d("xterm-256color");
        feed(d, c.bytes, 100);
        d.input_drained();
        EXPECT_EQ(drain(d), c.at_once);
        d.resolve_timeouts(100 + platform::kEscTimeoutMs);
        EXPECT_EQ(drain(d), c.later);
        EXPECT_EQ(d.pending_deadline(), 0u);
    }
    // The rest of a begun sequence in the next write still completes it.
    KeyDecoder d("xterm-256color");
    feed(d, "\e[1;5", 0);
    d.input_drained();
    EXPECT_EQ(d.pending_deadline(), 0u + platform::kEscTimeoutMs);
    feed(d, "F", 5);
    EXPECT_EQ(drain(d), Keys{E(scan::CtrlEnd)});
}

// ESCDELAY (for links that split sequences) makes a trailing ESC wait too.
TEST(KeyDecoder, EscapeDelayMakesTheTrailingEscWait) {
    KeyDecoder d("xterm-256color");
    d.set_escape_delay(100);
    feed(d, "\e", 1000);
    d.input_drained();
    EXPECT_EQ(drain(d), Keys{});
    EXPECT_EQ(d.pending_deadline(), 1100u);
    feed(d, "[A", 1050);  // the rest came in the next packet
    EXPECT_EQ(drain(d), Keys{E(scan::Up)});
    feed(d, "\e", 2000);
    d.resolve_timeouts(2099);
    EXPECT_EQ(drain(d), Keys{});
    d.resolve_timeouts(2100);
    EXPECT_EQ(drain(d), Keys{C(27)});

    d.set_escape_delay(0);  // ESCDELAY=0: nothing waits
    feed(d, "\e[", 3000);
    d.resolve_timeouts(3000);
    EXPECT_EQ(drain(d), Keys{E(26)});

    struct { const char* value; int ms; } values[] = {
        {nullptr, -1}, {"", -1}, {"fast", -1}, {"-5", -1}, {"25ms", -1},
        {"0", 0}, {"300", 300}, {"99999999999999999999", platform::kMaxEscDelayMs},
    };
    for (const auto& v : values) EXPECT_EQ(platform::escape_delay_from(v.value), v.ms) << (v.value ? v.value : "null");
}

TEST(KeyDecoder, BytesWithinTheTimeoutJoinTheSequence) {
    KeyDecoder d("xterm-256color");
    feed(d, "\e[1", 0);
    feed(d, ";5F", 10);
    feed(d, "\e", 20);
    feed(d, "x", 30);  // Alt-X
    EXPECT_EQ(drain(d), (Keys{E(scan::CtrlEnd), E(45)}));
    EXPECT_EQ(d.pending_deadline(), 0u);
}

TEST(KeyDecoder, BytesAfterTheTimeoutStartAfresh) {
    KeyDecoder d("xterm-256color");
    feed(d, "\e", 0);
    feed(d, "\e[A", 50);  // Esc, then Up a moment later: not Alt-Up
    EXPECT_EQ(drain(d), (Keys{C(27), E(scan::Up)}));
    feed(d, "\e", 100);
    feed(d, "x", 200);
    EXPECT_EQ(drain(d), (Keys{C(27), C('x')}));
}

TEST(KeyDecoder, EndlessSequenceIsDroppedNotHoarded) {
    KeyDecoder d("xterm");
    feed(d, "\e[" + std::string(200, '1'), 0);
    EXPECT_EQ(d.pending_deadline(), 0u);
    feed(d, "z", 1);
    EXPECT_EQ(drain(d), Keys{C('z')});
}

// What the decoder hands up, keys and pastes in order: a key as "k<ch>" or
// "e<scan>", a paste as "P[text]" ("P(text)" when its end mark never came).
std::vector<std::string> events(KeyDecoder& d) {
    std::vector<std::string> out;
    for (;;) {
        PcKey k;
        platform::Paste p;
        if (d.next(k)) out.push_back(k.ch ? "k" + std::string(1, static_cast<char>(k.ch)) : "e" + std::to_string(k.scan));
        else if (d.take_interrupt()) out.push_back("INTR");
        else if (d.take_paste(p)) out.push_back(p.ended ? "P[" + p.text + "]" : "P(" + p.text + ")");
        else break;
    }
    return out;
}

// Bracketed paste: what lies between CSI 200 ~ and CSI 201 ~ is one paste,
// however the terminal's writes cut it, and nothing in it is a key.
TEST(KeyDecoder, BracketedPasteIsOneEvent) {
    using V = std::vector<std::string>;
    struct PasteCase {
        const char* what;
        std::vector<std::string> writes;  // 10 ms apart
        V seen;
    } cases[] = {
        {"keys around it", {"a\e[200~x\ry\e[201~b"}, {"ka", "P[x\ry]", "kb"}},
        {"Esc, CR, Ctrl-C and a key's sequence inside",
         {"\e[200~\e\r\x03\e[A\e[201~"}, {"P[\e\r\x03\e[A]"}},
        {"UTF-8 as sent", {"\e[200~\xc3\xa4\xe2\x82\xac\e[201~"}, {"P[\xc3\xa4\xe2\x82\xac]"}},
        {"split across writes", {"\e[200~one\r", "two\e[2", "01~z"}, {"P[one\rtwo]", "kz"}},
        {"the start mark split", {"\e[20", "0~abc\e[201~"}, {"P[abc]"}},
        {"the end mark split byte by byte", {"\e[200~q\e", "[", "2", "0", "1", "~"}, {"P[q]"}},
        {"what only looks like the end mark's start", {"\e[200~a\e[2", "x\e[201~"}, {"P[a\e[2x]"}},
        {"an empty paste", {"\e[200~\e[201~"}, {"P[]"}},
        {"two pastes", {"\e[200~1\e[201~\e[200~2\e[201~"}, {"P[1]", "P[2]"}},
        {"an end mark alone is nothing", {"\e[201~q"}, {"kq"}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyDecoder d("xterm-256color");
        std::uint64_t t = 100;
        for (const std::string& w : c.writes) {
            feed(d, w, t);
            d.input_drained();
            t += 10;
        }
        EXPECT_EQ(events(d), c.seen);
        EXPECT_EQ(d.pending_deadline(), 0u);
    }
}

// A paste whose end mark never comes ends once the terminal has been quiet
// for a while: the keys typed after it are keys again. The Esc timeout
// does not end it.
TEST(KeyDecoder, UnterminatedPasteEndsAfterAQuietSecond) {
    KeyDecoder d("xterm-256color");
    feed(d, "\e[200~abc\e", 100);
    d.input_drained();
    d.resolve_timeouts(100 + platform::kEscTimeoutMs);
    EXPECT_EQ(events(d), std::vector<std::string>{});
    EXPECT_EQ(d.pending_deadline(), 100u + platform::kPasteTimeoutMs);
    d.resolve_timeouts(100 + platform::kPasteTimeoutMs);
    EXPECT_EQ(events(d), std::vector<std::string>{"P(abc\e)"});
    feed(d, "x", 2000);
    EXPECT_EQ(events(d), std::vector<std::string>{"kx"});
}

TEST(KeyDecoder, PasteKeepsAtMostItsCap) {
    KeyDecoder d("xterm-256color");
    feed(d, "\e[200~", 0);
    const std::string chunk(1 << 16, 'x');
    std::size_t sent = 0;
    for (; sent < platform::kPasteCap + 10; sent += chunk.size()) feed(d, chunk, 1);
    feed(d, "\e[201~", 2);
    platform::Paste p;
    ASSERT_TRUE(d.take_paste(p));
    EXPECT_EQ(p.text.size(), platform::kPasteCap);
    EXPECT_EQ(p.lost, sent - platform::kPasteCap);
}

// The keyboard reader on a pipe: what a terminal sends, then its end.
class PipeKeyboard : public ::testing::Test {
protected:
    platform::Keyboard& kb = platform::Keyboard::instance();
    int fds[2] = {-1, -1};

    void SetUp() override {
        ASSERT_EQ(pipe(fds), 0);
        kb.open_terminal(fds[0], "xterm-256color");
    }
    void TearDown() override {
        kb.open_headless();
        close(fds[0]);
        close_writer();
    }
    void send(const std::string& s) {
        ASSERT_EQ(write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    void close_writer() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    // Waits for each key and reads it; the first other event ends the list.
    Keys keys(platform::InputEvent& end) {
        Keys out;
        while ((end = kb.wait(-1)) == platform::InputEvent::Key) out.push_back(kb.read());
        return out;
    }
};

using platform::InputEvent;

TEST_F(PipeKeyboard, KeysThenHangupAtEndOfInput) {
    send("a\e[Ab\xc3\xa4\e");
    close_writer();
    InputEvent end;
    EXPECT_EQ(keys(end), (Keys{C('a'), E(scan::Up), C('b'), C(132), C(27)}));
    EXPECT_EQ(end, InputEvent::Hangup);
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);  // and again, at once
    EXPECT_FALSE(kb.key_waiting());
}

TEST_F(PipeKeyboard, InterruptComesAfterTheKeysTypedBeforeIt) {
    send("a\x03" "b");
    InputEvent end;
    EXPECT_EQ(keys(end), Keys{C('a')});
    EXPECT_EQ(end, InputEvent::Interrupt);
    EXPECT_TRUE(kb.key_waiting());
    EXPECT_EQ(kb.read(), C('b'));
    EXPECT_EQ(kb.wait(0), InputEvent::Timeout);
}

TEST_F(PipeKeyboard, PendingInterruptIsTakenOnceWhenNoKeyIsAhead) {
    send("x\x03");
    EXPECT_FALSE(kb.take_pending_interrupt());  // x first
    EXPECT_EQ(kb.read(), C('x'));
    EXPECT_FALSE(kb.key_waiting());
    EXPECT_TRUE(kb.take_pending_interrupt());
    EXPECT_FALSE(kb.take_pending_interrupt());
}

TEST_F(PipeKeyboard, LoneEscIsEscAsSoonAsItIsRead) {
    send("\e");
    EXPECT_EQ(kb.wait(0), InputEvent::Key);  // no timeout to wait for
    EXPECT_EQ(kb.read(), C(27));
    send("\e[");
    EXPECT_FALSE(kb.key_waiting());  // a sequence begun waits for its rest
    send("B");
    EXPECT_EQ(kb.wait(0), InputEvent::Key);
    EXPECT_EQ(kb.read(), E(scan::Down));
}

TEST_F(PipeKeyboard, EscdelayFromTheEnvironmentIsHonoured) {
    setenv("ESCDELAY", "40", 1);
    kb.open_terminal(fds[0], "xterm-256color");
    unsetenv("ESCDELAY");
    send("\e");
    EXPECT_EQ(kb.wait(0), InputEvent::Timeout);
    EXPECT_EQ(kb.wait(-1), InputEvent::Key);  // after the 40 ms
    EXPECT_EQ(kb.read(), C(27));
}

TEST_F(PipeKeyboard, PushedBackKeysComeFirstLastPushedFirst) {
    EXPECT_FALSE(kb.key_waiting());
    send("xyz");
    EXPECT_TRUE(kb.key_waiting());
    const PcKey x = kb.read();
    const PcKey y = kb.read();
    kb.push_back(y);
    kb.push_back(x);
    EXPECT_EQ(kb.read(), C('x'));
    EXPECT_EQ(kb.read(), C('y'));
    EXPECT_EQ(kb.read(), C('z'));
    EXPECT_FALSE(kb.key_waiting());
}

TEST_F(PipeKeyboard, RejectedCharactersAreCountedForTheBell) {
    send("\xf0\x9f\x98\x80");
    EXPECT_FALSE(kb.key_waiting());
    EXPECT_EQ(kb.take_rejected(), 1);
    EXPECT_EQ(kb.take_rejected(), 0);
}

TEST_F(PipeKeyboard, SignalsSurfaceAtTheKeyReader) {
    platform::install_signal_handlers();
    struct sigaction old {};
    sigaction(SIGPIPE, nullptr, &old);
    EXPECT_EQ(old.sa_handler, SIG_IGN);

    // A signal must wake a reader that sleeps with no limit.
    std::thread sender([] {
        usleep(20000);
        kill(getpid(), SIGWINCH);
    });
    EXPECT_EQ(kb.wait(-1), InputEvent::Resize);
    sender.join();

    raise(SIGINT);
    EXPECT_EQ(kb.wait(0), InputEvent::Interrupt);
    raise(SIGINT);
    EXPECT_TRUE(kb.take_pending_interrupt());
    EXPECT_EQ(kb.wait(0), InputEvent::Timeout);

    raise(SIGTERM);
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);
}

// Only a reader that takes pastes gets one; for every other reader (a
// question, a prompt, a module) the paste types its first line, without
// control characters, and the rest is refused.
TEST_F(PipeKeyboard, PasteIsAnEventOnlyWhereOneIsTaken) {
    // Everything is in the pipe before the first look: no wait is needed.
    send("a\e[200~x\e[Ay\r\nz\e[201~b");
    EXPECT_EQ(kb.wait(0, true), InputEvent::Key);
    EXPECT_EQ(kb.read(), C('a'));
    EXPECT_EQ(kb.wait(0, true), InputEvent::Paste);
    platform::Paste p;
    ASSERT_TRUE(kb.take_paste(p));
    EXPECT_EQ(p.text, "x\e[Ay\r\nz");
    EXPECT_FALSE(kb.take_paste(p));
    EXPECT_EQ(kb.wait(0, true), InputEvent::Key);
    EXPECT_EQ(kb.read(), C('b'));
    EXPECT_EQ(kb.take_rejected(), 0);

    send("\e[200~\xc3\xa4" "b\ec\x03\xe2\x82\xac\rsecond line\e[201~d");
    Keys typed;
    while (kb.wait(0) == InputEvent::Key) typed.push_back(kb.read());
    EXPECT_EQ(typed, (Keys{C(132), C('b'), C('c'), C('d')}));
    std::string dropped;
    EXPECT_EQ(kb.take_rejected(&dropped), 2);  // the euro sign and the second line
    EXPECT_EQ(dropped, "\xe2\x82\xac");

    // The key-waiting test and read() type it too.
    send("\e[200~pq\e[201~");
    EXPECT_TRUE(kb.key_waiting());
    EXPECT_EQ(kb.read(), C('p'));
    EXPECT_EQ(kb.read(), C('q'));
}

// Type-ahead across a module: what the keyboard holds goes into the area in
// order, keys as keys, and comes back in front of what the terminal sends.
class TypeAheadKeyboard : public PipeKeyboard {
protected:
    using HandOver = platform::Keyboard::HandOver;
    static dalmo::TypeAhead& area() {
        static dalmo::TypeAhead a;
        return a;
    }
    void SetUp() override {
        PipeKeyboard::SetUp();
        area() = dalmo::TypeAhead{};
    }
    // The entries, one word each: "k:97" "k:0/59" "^C" "paste:text" "bytes:text".
    static std::vector<std::string> entries() {
        std::vector<std::string> out;
        const dalmo::TypeAhead& a = area();
        for (int i = 0; i < a.count; ++i) {
            const dalmo::TypedEntry& e = a.entries[i];
            const std::string text(a.text + e.text_at, e.text_length);
            switch (e.kind) {
                case dalmo::kTypedKey:
                    out.push_back("k:" + std::to_string(e.ch) + (e.ch ? "" : "/" + std::to_string(e.scan)));
                    break;
                case dalmo::kTypedInterrupt: out.push_back("^C"); break;
                case dalmo::kTypedPaste: out.push_back("paste:" + text); break;
                case dalmo::kTypedBytes: out.push_back("bytes:" + text); break;
                default: out.push_back("?");
            }
        }
        return out;
    }
    static void add(dalmo::TypedEntry e, const std::string& text = {}) {
        dalmo::TypeAhead& a = area();
        e.text_at = a.text_used;
        e.text_length = static_cast<std::uint16_t>(text.size());
        text.copy(a.text + a.text_used, text.size());
        a.text_used = static_cast<std::uint16_t>(a.text_used + text.size());
        a.entries[a.count++] = e;
    }
    // What a reader that takes pastes gets now, as words.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (;;) {
            const InputEvent ev = kb.wait(0, true);
            if (ev == InputEvent::Key) {
                const PcKey k = kb.read();
                out.push_back(k.ch ? std::string(1, static_cast<char>(k.ch)) : "ext" + std::to_string(k.scan));
            } else if (ev == InputEvent::Paste) {
                platform::Paste p;
                kb.take_paste(p);
                out.push_back("paste:" + (p.text.size() > 20 ? std::to_string(p.text.size()) : p.text) +
                              (p.lost ? " cut" : ""));
            } else if (ev == InputEvent::Interrupt) {
                out.push_back("^C");
            } else {
                return out;
            }
        }
    }
    using V = std::vector<std::string>;
};

TEST_F(TypeAheadKeyboard, EverythingHeldGoesInOrderAndComesBackAheadOfTheTerminal) {
    kb.push_back(C('p'));
    // Alt-F2's sequence is cut after "\e[1;3": its rest is still to come.
    send("a\e[200~x\ry\e[201~\x03" "b\e[1;3");
    EXPECT_TRUE(kb.hand_over(area(), HandOver::ModuleStart));
    EXPECT_EQ(entries(), (V{"k:112", "k:97", "paste:x\ry", "^C", "k:98", "bytes:\e[1;3"}));
    EXPECT_EQ(kb.wait(0), InputEvent::Timeout) << "the keyboard keeps nothing of it";
    kb.take_back(area());
    EXPECT_EQ(area().count, 0);
    send("Qz");  // the rest of Alt-F2, then a key typed while the module ran
    EXPECT_EQ(events(), (V{"p", "a", "paste:x\ry", "^C", "b", "ext105", "z"}));
}

// More than the area holds: the first ones go, the rest stays in order
// behind what the module gives back. A module at its end cuts a paste.
TEST_F(TypeAheadKeyboard, WhatDoesNotFitStaysBehindWhatComesBack) {
    std::string many;
    for (int i = 0; i < 600; ++i) many += static_cast<char>('a' + i % 26);
    send(many);
    EXPECT_FALSE(kb.hand_over(area(), HandOver::ModuleStart));
    ASSERT_EQ(area().count, dalmo::kTypeAheadEntries);
    EXPECT_EQ(area().entries[511].ch, many[511]);
    area() = dalmo::TypeAhead{};  // the module used them all and had X and Y left
    add({dalmo::kTypedKey, 'X', 0, 0, 0, 0});
    add({dalmo::kTypedKey, 'Y', 0, 0, 0, 0});
    kb.take_back(area());
    V want{"X", "Y"};
    for (std::size_t i = 512; i < many.size(); ++i) want.push_back(std::string(1, many[i]));
    EXPECT_EQ(events(), want);

    const std::string paste = "\e[200~" + std::string(20000, 'x') + "\e[201~";
    send("k" + paste + "m");
    EXPECT_FALSE(kb.hand_over(area(), HandOver::ModuleStart));
    EXPECT_EQ(entries(), V{"k:107"});
    area() = dalmo::TypeAhead{};
    kb.take_back(area());
    EXPECT_EQ(events(), (V{"paste:20000", "m"}));

    send("k" + paste + "m");
    EXPECT_EQ(kb.wait(0), InputEvent::Key);
    EXPECT_FALSE(kb.hand_over(area(), HandOver::ModuleEnd));
    ASSERT_EQ(area().count, 3);
    EXPECT_EQ(area().entries[1].text_length, dalmo::kTypeAheadText);
    EXPECT_EQ(area().entries[1].flags & dalmo::kPasteCut, dalmo::kPasteCut);
    kb.take_back(area());
    EXPECT_EQ(events(), (V{"k", "paste:16384 cut", "m"}));
}

// An area a module left in disorder: what cannot be read is passed over.
TEST_F(TypeAheadKeyboard, EntriesThatCannotBeReadArePassedOver) {
    add({9, 'q', 0, 0, 0, 0});  // no such kind
    add({dalmo::kTypedPaste, 0, 0, 0, 0, 0});
    area().entries[1].text_at = dalmo::kTypeAheadText - 2;  // its bytes past the text
    area().entries[1].text_length = 100;
    add({dalmo::kTypedBytes, 0, 0, 0, 0, 0}, "\e[A");  // bytes, not the last entry
    add({dalmo::kTypedKey, 'k', 0, 0, 0, 0});
    kb.take_back(area());
    EXPECT_EQ(events(), (V{"ext72", "k"}));
    area() = dalmo::TypeAhead{};
    area().count = 60000;  // more entries than there are, all of no kind
    kb.take_back(area());
    EXPECT_EQ(area().count, 0);
    EXPECT_EQ(events(), V{});
}

TEST(Keyboard, HeadlessHandsOverOnlyTheKeysTypedSoFar) {
    auto& kb = platform::Keyboard::instance();
    kb.open_headless();
    static dalmo::TypeAhead area;
    area = {};
    kb.inject(C('a'));
    kb.inject_paste("pasted");
    kb.inject_after(5000, C('b'));  // typed later
    EXPECT_TRUE(kb.hand_over(area, platform::Keyboard::HandOver::ModuleStart));
    ASSERT_EQ(area.count, 2);
    EXPECT_EQ(area.entries[0].ch, 'a');
    EXPECT_EQ(area.entries[1].kind, dalmo::kTypedPaste);
    kb.take_back(area);
    EXPECT_EQ(kb.read(), C('a'));
    EXPECT_EQ(kb.wait(-1, true), InputEvent::Paste);
    platform::Paste p;
    ASSERT_TRUE(kb.take_paste(p));
    EXPECT_EQ(p.text, "pasted");
    EXPECT_EQ(kb.wait(-1), InputEvent::Key);
    EXPECT_EQ(kb.read(), C('b'));
}

TEST(Keyboard, VanishedTerminalIsAHangup) {
    int master, slave;
    ASSERT_TRUE(dmtest::open_pty(master, slave, false));
    auto& kb = platform::Keyboard::instance();
    kb.open_terminal(slave, "xterm-256color");
    close(master);
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);
    kb.open_headless();
    close(slave);
}

TEST(Keyboard, HeadlessQueue) {
    auto& kb = platform::Keyboard::instance();
    kb.open_headless();
    EXPECT_TRUE(kb.headless());
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);
    EXPECT_FALSE(kb.key_waiting());
    kb.inject(C('a'));
    kb.inject(E(scan::F2));
    EXPECT_TRUE(kb.key_waiting());
    EXPECT_EQ(kb.wait(-1), InputEvent::Key);
    EXPECT_EQ(kb.read(), C('a'));
    kb.push_back(C('z'));
    EXPECT_EQ(kb.read(), C('z'));
    EXPECT_EQ(kb.read(), E(scan::F2));
    EXPECT_FALSE(kb.key_waiting());
    EXPECT_EQ(kb.wait(-1), InputEvent::Hangup);
}

}  // namespace

// Random bytes, in random slices and with time passing, never upset the
// decoder: it keeps producing keys and holds no partial sequence forever.
TEST(KeyDecoderRandom, RandomBytesAreSafe) {
    std::mt19937 rng(4711);
    for (const char* term : {"xterm-256color", "linux", "nonexistent"}) {
        platform::KeyDecoder d(term);
        std::uint64_t now = 1000;
        for (int round = 0; round < 3000; ++round) {
            unsigned char buf[16];
            const std::size_t n = 1 + rng() % sizeof buf;
            for (std::size_t i = 0; i < n; ++i) {
                // Mostly the bytes sequences are made of.
                static const unsigned char alphabet[] = {0x1b, '[', 'O', '1', ';', '3', '~', 'A', 'u', 0xC3, 0xA4, 3, 'x'};
                buf[i] = rng() % 3 ? alphabet[rng() % sizeof alphabet] : static_cast<unsigned char>(rng());
            }
            d.feed(buf, n, now);
            now += rng() % 40;
            d.resolve_timeouts(now);
            platform::PcKey k;
            platform::Paste p;
            while (d.next(k) || d.take_paste(p)) {
            }
            d.take_interrupt();
            d.take_rejected();
        }
        d.resolve_timeouts(now + 1000);
        EXPECT_EQ(d.pending_deadline(), 0u) << term;
    }
}
