// Demacs on the headless backend: files written here as bytes, played and
// recorded through the key reader as the main loop reads keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "editor/activate/activation.h"
#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/demac_file.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/demac/prefix_commands.h"
#include "editor/demac/tutstack.h"
#include "editor/edit/edit_display.h"
#include "editor/edit/field_display.h"
#include "editor/edit/shadow_pool.h"
#include <unistd.h>
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/spy_console.h"

namespace fs = std::filesystem;

namespace {

const std::string F2T = "\x01T";

class Demac : public testing::Test {
protected:
    dmtest::HeadlessEditor ed;
    // The keys of later_keys come an hour on: no version banner meanwhile.
    Demac() { dm::settings.disp_wait = 30000; }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(ed.sysdir() + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream f(ed.sysdir() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Keys the user presses later (answers to messages); the last ends the
    // wait of the key reader after playback.
    void later_keys(int n) {
        for (int i = 0; i < n; ++i) platform::Keyboard::instance().inject_after(3600 * 1000, {0, 104});
    }
    // The main loop's step: its key read is where the user's keys steer a
    // playing demac.
    int prev_code = 0;
    void step() { prev_code = dm::main_loop_step(prev_code); }
    // The step ms milliseconds after the one before (the test clock stands
    // still while a demac plays at full speed).
    void step_after(int ms) {
        platform::sleep_ms(ms);
        step();
    }
    // Plays until no demac runs.
    void play(int answers = 0) {
        later_keys(answers + 1);
        for (int i = 0; i < 200000 && dm::shm->demac_mode != 0; ++i) step();
        ASSERT_EQ(dm::shm->demac_mode, 0);
    }
    int start(std::vector<std::string> words) { return dm::start_demac_words(std::move(words)); }
    std::string text(std::uint16_t n) {
        std::string l = ed.line(n).substr(1);
        return l.substr(0, l.find_last_not_of(' ') + 1);
    }
    std::string tut() { return dm::shm->tutstack; }
    bool said(const char* m) { return dm::player.last_message.find(m) != std::string::npos || ed.screen_shows(m); }
};

// The tutstack's own operations.
TEST_F(Demac, TutstackEntries) {
    dm::copy_text(dm::shm->tutstack, "12@ABC@@");
    EXPECT_EQ(dm::tut_entry(0), "12");
    EXPECT_EQ(dm::tut_entry(2), "ABC");
    EXPECT_EQ(dm::tut_entry(3), "");
    EXPECT_EQ(dm::tut_entry(9), "");
    struct { const char* before; const char* text; int n; const char* after; } cases[] = {
        {"a@b@", "X", 5, "a@b@@@X@"},   // empty entries 3 and 4 come first
        {"a@b@c@", "X", 2, "a@X@c@"},
        {"a@b@", "X", 3, "a@b@X@"},
        {"a@b@", "X", 0, "X@b@"},
        {"", "X", 1, "X@"},
    };
    for (auto& c : cases) {
        dm::copy_text(dm::shm->tutstack, c.before);
        dm::set_entry(c.text, c.n);
        EXPECT_EQ(tut(), c.after) << c.before << " " << c.n;
    }
    dm::copy_text(dm::shm->tutstack, "a@b@c@");
    dm::tut_cut(3);
    EXPECT_EQ(tut(), "a@b@");
    dm::tut_cut(1);
    EXPECT_EQ(tut(), "");
    // A push may fill the tutstack to exactly 255 characters, not one more.
    const std::string most(250, 'y');
    dm::copy_text(dm::shm->tutstack, (most + "@").c_str());
    later_keys(1);  // for a refusal
    EXPECT_EQ(dm::tut_append("abc"), 1);
    EXPECT_EQ(tut().size(), 255u);
    later_keys(2);
    EXPECT_EQ(dm::tut_append(""), -1);
    EXPECT_EQ(tut(), most + "@abc@");
    // 255 characters at most: the tutstack stays as it was.
    std::string full(250, 'x');
    dm::copy_text(dm::shm->tutstack, (full + "@").c_str());
    later_keys(2);
    EXPECT_EQ(dm::set_entry("123456", 2), -1);
    EXPECT_EQ(tut(), full + "@");
    EXPECT_TRUE(said("Tutstack overflow!"));
}

TEST_F(Demac, ArithAndComparison) {
    EXPECT_EQ(dm::arith("7", "3", "%"), "1");
    EXPECT_EQ(dm::arith("AB", "CD", "&"), "ABCD");
    EXPECT_EQ(dm::arith("7", "0", "%"), "ERR");
    EXPECT_EQ(dm::arith("-4", "3", "*"), "-12");
    EXPECT_EQ(dm::arith("2147483647", "1", "+"), "-2147483648");
    struct { const char* a; const char* b; int r; } cmp[] = {
        {"1.5", "1.50", 1}, {"-1.5", "-1.2", 0}, {" 10", "9", 2}, {"-1", "1", 0},
        {"2", "-3", 2}, {"3.25", "3.3", 0}, {"7", "7", 1},
    };
    for (auto& c : cmp) EXPECT_EQ(dm::compare_numbers(c.a, c.b), c.r) << c.a << " " << c.b;
}

TEST_F(Demac, TutstackFiles) {
    dm::copy_text(dm::shm->tutstack, "one@two@");
    EXPECT_EQ(dm::save_tutstack("T.TS"), 1);
    EXPECT_EQ(read("T.TS"), "one@two@");
    write("BIG.TS", std::string(300, 'z'));
    EXPECT_EQ(dm::load_tutstack("BIG.TS"), 1);
    EXPECT_EQ(tut(), std::string(255, 'z'));  // cut at 255
    later_keys(2);
    EXPECT_EQ(dm::load_tutstack("NONE.TS"), -1);
    EXPECT_TRUE(said("Cannot load tutstack"));
}

// Played keys act as typed ones: characters, special keys, the bytes that
// deliver nothing.
TEST_F(Demac, PlaybackTypesAndEnds) {
    write("A.TUT", std::string("ab\x0d" "c\xfc" "d\xf2" "e") + F2T + "\xff" "never");
    ASSERT_EQ(start({"TUTOR", "A"}), 1);
    EXPECT_EQ(dm::shm->demac_level, 1);
    EXPECT_EQ(tut(), "(empty)@");
    play();
    EXPECT_EQ(text(1), "ab");
    EXPECT_EQ(text(2), "cde");
    EXPECT_EQ(dm::shm->demac_level, 0);
    EXPECT_EQ(ed.diff_with_redraw(), "");
}

// The editing keys played from a demac edit as the typed ones do.
TEST_F(Demac, PlayedEditingKeys) {
    struct { std::string bytes; const char* typed; } cases[] = {
        {"abcd\x1d\x1d\x7f", "abd"},  // LEFT LEFT Del
        {"abc\x08", "ab"},              // Backspace
        {"ab\x0b" "x", "xb"},            // Home, then typed over the a
    };
    for (auto& c : cases) {
        write("E.TUT", c.bytes);
        ed.set_line(1, "*");
        ed.place(1, 1, 1, 1);
        ASSERT_EQ(start({"TUTOR", "E"}), 1);
        play();
        EXPECT_EQ(text(1), c.typed) << c.bytes;
    }
}

// Takes the place of the console and keeps the window's first two rows of
// every frame that reaches it while a demac plays.
class FrameSpy final : public dmtest::SpyConsole {
public:
    explicit FrameSpy(dmtest::HeadlessEditor& ed) : ed_(ed) {}
    void flush() override {
        if (dm::shm->demac_mode == 2) frames_.push_back(ed_.row(2) + "|" + ed_.row(3));
    }
    void flush_throttled() override { flush(); }
    const std::vector<std::string>& frames() const { return frames_; }

private:
    dmtest::HeadlessEditor& ed_;
    std::vector<std::string> frames_;
};

// At full speed no wait flushes the screen: the player offers a frame a few
// times a second, so the screen follows the demac while it plays, not only
// when it ends, and the terminal gets a few frames, not one for each key.
TEST_F(Demac, FullSpeedPlaybackOffersFrames) {
    std::string keys = "abc\x0d";
    for (int i = 0; i < 500; ++i) keys += "x\x08";  // x taken back
    write("F.TUT", F2T + "tC0@" + keys + "def");
    ASSERT_EQ(start({"TUTOR", "F"}), 1);
    FrameSpy spy(ed);
    for (int i = 0; i < 3; ++i) step();  // the control word, at the delay of 2
    const std::size_t before = spy.frames().size();
    // A key a millisecond.
    later_keys(1);  // the key the main loop reads once the demac has ended
    for (int i = 0; i < 1100 && dm::shm->demac_mode != 0; ++i) step_after(1);
    ASSERT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(text(2), "def");
    const std::vector<std::string> f(spy.frames().begin() + static_cast<long>(before), spy.frames().end());
    const bool midway = std::any_of(f.begin(), f.end(), [](const std::string& s) {
        return s.find("abc") != std::string::npos && s.find("de") == std::string::npos;
    });
    EXPECT_TRUE(midway) << "no frame showed the first line before the second was typed";
    EXPECT_GE(f.size(), 5u);
    EXPECT_LE(f.size(), 30u) << "1,000 keys in a second of playback";
}

// Keeps the screen's first rows at every frame that reaches the console
// while `on` holds, counting the frames offered at the console's frame
// rate (flush_throttled) apart from those forced (flush).
class ProgressSpy final : public dmtest::SpyConsole {
public:
    ProgressSpy(dmtest::HeadlessEditor& ed, bool (*on)()) : ed_(ed), on_(on) {}
    void flush() override { keep(forced_); }
    void flush_throttled() override { keep(offered_); }
    const std::vector<std::string>& frames() const { return frames_; }
    int forced() const { return forced_; }
    int offered() const { return offered_; }

private:
    void keep(int& count) {
        if (!on_()) return;
        ++count;
        frames_.push_back(ed_.row(1) + "|" + ed_.row(2) + "|" + ed_.row(3));
    }
    dmtest::HeadlessEditor& ed_;
    bool (*on_)();
    std::vector<std::string> frames_;
    int forced_ = 0, offered_ = 0;
};

// The run mode (F2 Esc) offers the screen as it goes, so the lines it has
// carried out show before it ends; it forces no frame for a line, the
// console keeps to its frame rate. WAIT shows its clock every second.
TEST_F(Demac, RunModeAndWaitShowTheirProgress) {
    // A line that TIME has written: "TIME Mon Dec ...".
    const auto timed = [](const std::string& row) {
        const std::size_t at = row.find("TIME ");
        return at != std::string::npos && std::isalpha(static_cast<unsigned char>(row[at + 5]));
    };
    for (std::uint16_t n = 1; n <= 40; ++n) ed.set_line(n, "*TIME");
    ed.place(1, 1, 1, 1);
    {
        ProgressSpy spy(ed, [] { return dm::shm->run_mode != 0; });
        ed.ext(60);
        ed.key(27);
        ed.run_keys();
        EXPECT_EQ(dm::shm->run_mode, 0);
        EXPECT_NE(text(40).find("TIME "), std::string::npos);
        EXPECT_EQ(spy.forced(), 0);
        EXPECT_GE(spy.offered(), 1);
        const bool midway = std::any_of(spy.frames().begin(), spy.frames().end(), [&](const std::string& f) {
            const std::size_t bar = f.rfind('|');
            return timed(f.substr(0, bar)) && !timed(f.substr(bar));
        });
        EXPECT_TRUE(midway) << "no frame showed line 1 done before line 2";
    }
    static bool waiting = false;
    ProgressSpy spy(ed, [] { return waiting; });
    ed.set_line(50, "*WAIT 5");
    ed.place(50, 1, 1, 1);
    ed.key_after(60, 'x');  // comes after the wait
    waiting = true;
    EXPECT_EQ(dm::activate(), 2);
    waiting = false;
    std::vector<std::string> headers;
    for (const std::string& f : spy.frames()) headers.push_back(f.substr(0, f.find('|')));
    headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
    EXPECT_GE(headers.size(), 5u) << "a frame for each second of the header clock";
    EXPECT_LE(spy.frames().size(), 15u);
}

// At full speed the player looks at the keyboard at most once a
// millisecond, and within one: a '.' stops a long demac on the first key
// read after the clock has moved on.
TEST_F(Demac, DotStopsFullSpeedPlayback) {
    std::string keys;
    for (int i = 0; i < 20000; ++i) keys += "a\x0b";  // a, Home
    write("L.TUT", F2T + "tC0@" + keys + "b");
    ASSERT_EQ(start({"TUTOR", "L"}), 1);
    for (int i = 0; i < 10; ++i) step();
    platform::Keyboard::instance().inject({'.', 0});
    later_keys(1);  // the key the main loop reads once playback has stopped
    for (int i = 0; i < 100; ++i) step();  // the clock stands: not looked at
    ASSERT_EQ(dm::shm->demac_mode, 2);
    step_after(1);
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(dm::shm->demac_level, 0);
    EXPECT_EQ(text(1), "a");
}

TEST_F(Demac, ByteZeroTakesAKeyFromTheKeyboard) {
    write("Z.TUT", std::string("a") + '\0' + "c");
    ASSERT_EQ(start({"TUTOR", "Z"}), 1);
    platform::Keyboard::instance().inject_after(5000, {'K', 0});
    play();
    EXPECT_EQ(text(1), "aKc");
}

TEST_F(Demac, NotFound) {
    later_keys(1);
    EXPECT_EQ(start({"TUTOR", "NOPE"}), 0);
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_TRUE(said("Demac NOPE not found!"));
}

// The search: edisk first, then demacpath, then the DM and TUT folders.
TEST_F(Demac, SearchAndExtension) {
    fs::create_directory(ed.sysdir() + "/TUT");
    write("TUT/S.TUT", "s");
    write("X.B", "x");
    ASSERT_EQ(start({"TUTOR", "S"}), 1);
    play();
    ASSERT_EQ(start({"TUTOR", "X.B"}), 1);
    play();
    EXPECT_EQ(text(1), "sx");
}

TEST_F(Demac, LibraryMembers) {
    // Index: an unused word, the count, entries "<c>NAME <offset>".
    std::string body1 = "one", body2 = std::string("two") + F2T + "\xff";
    std::string head = "LIB@2@";
    std::string e1 = "*first 00@", e2 = "*Intro 00@";
    std::size_t off1 = head.size() + e1.size() + e2.size();
    std::size_t off2 = off1 + body1.size() + 3;
    e1 = "*first " + std::to_string(off1) + "@";
    e2 = "*Intro " + std::to_string(off2) + "@";
    std::string lib = head + e1 + e2 + body1 + F2T + "\xff" + body2;
    ASSERT_EQ(lib.substr(off1, 3), "one");
    write("LIB.TUT", lib);
    ASSERT_EQ(start({"TUTOR", "lib-INTRO"}), 1);
    play();
    EXPECT_EQ(text(1), "two");
    later_keys(1);
    EXPECT_EQ(start({"TUTOR", "LIB-other"}), 0);
    EXPECT_TRUE(said("Demac LIB-other not found!"));
    // An index that lies: a huge count, an offset past the end, negative,
    // into the index; a lie after the member's entry too.
    for (const std::string& bad :
         {std::string("L@99999@*b 5@"), std::string("L@1@*a 999999@"), std::string("L@1@*a -5@"), std::string("L@-3@"),
          std::string("L@1"), std::string("L@1@*a 8@xy"), std::string("L@2@*a 16@*b 99@xy")}) {
        write("BAD.TUT", bad);
        later_keys(1);
        EXPECT_EQ(start({"TUTOR", "BAD-a"}), 0) << bad;
        EXPECT_EQ(dm::shm->demac_mode, 0);
    }
    // The first member begins where the index ends, and a member may lie
    // past 32767; a name may have the 62 characters a library holds.
    const std::string name62(62, 'n');
    std::string big = "L@2@*a 80@*" + name62 + " 40000@";
    ASSERT_EQ(big.size(), 80u);
    big += "a" + F2T + "\xff";
    big += std::string(40000 - big.size(), 'x') + "far";
    write("BIG.TUT", big);
    ed.set_line(1, "*");
    ed.place(1, 1, 1, 1);
    ASSERT_EQ(start({"TUTOR", "BIG-a"}), 1);
    play();
    ASSERT_EQ(start({"TUTOR", "BIG-" + name62}), 1);
    play();
    EXPECT_EQ(text(1), "afar");
}

TEST_F(Demac, LabelsAndJumps) {
    write("J.TUT", "a" + F2T + "LGend@" + "b" + F2T + "Xmid@" + "c" + F2T + "Xend@" + "d" + F2T + "LGnone@" + "e");
    ASSERT_EQ(start({"TUTOR", "J"}), 1);
    play();
    EXPECT_EQ(text(1), "ad");  // the missing label ends playback silently
    write("K.TUT", "k" + F2T + "LJ@");
    ASSERT_EQ(start({"TUTOR", "K"}), 1);
    play();
    EXPECT_EQ(text(1), "adkad");  // L switches to the other demac
}

// TUTOR A, A calls B, B calls C: each returns to its caller after the call.
TEST_F(Demac, NestingReturnsLevelByLevel) {
    write("A.TUT", "a1\x01!B\x0d" "a2");
    write("B.TUT", "b1\x01!C\x0d" "b2");
    write("C.TUT", "c");
    ASSERT_EQ(start({"TUTOR", "A"}), 1);
    int deepest = 0;
    char deepest_shown = ' ';
    later_keys(1);
    for (int i = 0; i < 1000 && dm::shm->demac_mode != 0; ++i) {
        step();
        deepest = std::max<int>(deepest, dm::shm->demac_level);
        deepest_shown = std::max(deepest_shown, ed.row(1)[1]);  // the level digit in the header
    }
    EXPECT_EQ(text(1), "a1b1cb2a2");
    EXPECT_EQ(deepest, 3);
    EXPECT_EQ(deepest_shown, '3');
    EXPECT_EQ(dm::shm->demac_level, 0);
    EXPECT_EQ(ed.row(1)[1], ' ');
}

TEST_F(Demac, SeventhNestedDemacStopsAll) {
    for (int i = 1; i <= 7; ++i)
        write("N" + std::to_string(i) + ".TUT", std::to_string(i) + "\x01!N" + std::to_string(i + 1) + "\x0d" "x");
    write("N8.TUT", "8");
    ASSERT_EQ(start({"TUTOR", "N1"}), 1);
    play(1);
    EXPECT_EQ(text(1), "123456");
    EXPECT_TRUE(said("Too many nested demacs!"));
    EXPECT_EQ(dm::shm->demac_level, 0);
    dm::draw_header_columns();  // as after a typing pause
    EXPECT_EQ(ed.diff_with_redraw(), "");  // the message goes with its key
}

TEST_F(Demac, SlashLineFillsTheTutstack) {
    write("DEMO.TUT", "");
    ed.set_line(3, "*/DEMO 5 X");
    dm::shm->cur_row = 3;
    dm::activate();
    EXPECT_EQ(tut(), "5@X@");
    play();
    ed.set_line(3, "*/DEMO @");
    dm::activate();
    EXPECT_EQ(tut(), "5@X@");
    play();
    ed.set_line(3, "*TUTOR DEMO");
    dm::activate();
    EXPECT_EQ(tut(), "(empty)@");
    play();
    later_keys(1);
    ed.set_line(3, "*TUTOR");
    EXPECT_EQ(dm::activate(), -1);
    EXPECT_TRUE(said("Incomplete TUTOR operation!"));
}

TEST_F(Demac, ErrorDemacFromAModule) {
    write("DALMOERR.TUT", "E");
    write("M.TUT", "ab");
    ASSERT_EQ(start({"TUTOR", "M"}), 1);
    step();  // 'a'
    dm::shm->tutstack[0] = dm::shm->tutstack[1] = dm::shm->tutstack[2] = static_cast<char>(254);
    play();
    EXPECT_EQ(text(1), "aE");
    EXPECT_EQ(tut().substr(0, 3), "ERR");
}

// A demac that hands arithmetic to ZUVOZER (an operator only it knows, and
// control word K) where there is no ZUVOZER: the start failure is shown
// and answered, the answer is ERR, and the screen is whole again after it.
TEST_F(Demac, ArithmeticWithoutZuvozerLeavesTheScreenWhole) {
    for (const std::string& word : {std::string("=1@C2@^@3@"), std::string("K")}) {
        SCOPED_TRACE(word);
        write("Z.TUT", "a" + F2T + word + "b");
        ed.set_line(1, "*");
        dm::shm->cur_col = 1;
        dm::redraw();
        ASSERT_EQ(start({"TUTOR", "Z"}), 1);
        play(1);
        EXPECT_EQ(text(1), "ab");
        if (word[0] == '=') {
            EXPECT_EQ(tut(), "ERR@");
        }
        EXPECT_FALSE(ed.screen_shows("Operation not available!"));
        EXPECT_FALSE(ed.screen_shows("Press any key!"));
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

// Control words steering the player.
TEST_F(Demac, ControlWordBranches) {
    const std::string labels = "x" + F2T + "X1@1" + F2T + "\xff" + F2T + "X2@2" + F2T + "\xff" + F2T + "X3@3" +
                               F2T + "\xff" + F2T + "X4@4";
    struct { std::string word; const char* typed; } cases[] = {
        {"IN" "C10@C9@G1@G2@G3@", "3"},
        {"IA" "C10@C9@G1@G2@G3@", "1"},
        {"IN" "C1.50@C1.5@G1@G2@G3@", "2"},
        {"J" "CB@A@B@C@@G1@G2@G3@G4@", "2"},
        {"J" "CD@A@B@C@@G1@G2@G3@G4@", "4"},
        {"J" "1@A@(empty)@@G1@G2@G3@", "2"},   // entry 1 of the tutstack
        {"C" "xyz@Cay@\x01TLG3@", ""},           // y is in the text: L is skipped
        {"C" "xyz@Cab@\x01TLG3@", "3"},
    };
    for (auto& c : cases) {
        write("I.TUT", F2T + c.word + labels);
        ed.set_line(1, "*");
        dm::shm->cur_col = 1;
        ASSERT_EQ(start({"TUTOR", "I"}), 1);
        play();
        std::string expect = std::string(c.typed).empty() ? "x1" : c.typed;
        EXPECT_EQ(text(1), expect) << c.word;
    }
}

TEST_F(Demac, ControlWordsOnTheTutstack) {
    write("T.TUT", F2T + "Z1@" + F2T + "!2@C12@" + F2T + "=3@C7@%@2@" + F2T + "=1@CA@&@2@" + F2T + "!4@C@" +
                       F2T + ">CT.TS@" + F2T + "Z3@" + F2T + "<CT.TS@" + "\x01" "=");
    ASSERT_EQ(start({"TUTOR", "T", "first"}), 1);
    play();
    EXPECT_EQ(tut(), "A12@12@7@@");  // 7 % entry 2 (12)
    EXPECT_EQ(text(1), "A12");
}

// g runs GOTO with its parameters: three, or five when the third begins
// with '!' (the '!' word itself is left out).
TEST_F(Demac, ControlWordGoto) {
    struct Case {
        std::string word;
        const char* tutstack;
        std::uint16_t first_line, cur_row, first_col, cur_col;
    } cases[] = {
        {"gC10@C12@C3@", "", 10, 3, 1, 3},
        {"gC5@C6@C!@C2@C4@", "", 5, 2, 2, 3},
        {"g1@2@3@", "20@21@5@", 20, 2, 1, 5},
        {"gC90@CEND@C9@", "", 78, 23, 1, 9},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.word);
        write("G.TUT", F2T + c.word);
        ed.place(1, 1, 1, 1);
        ed.set_line(100, "*the last line with text");
        ASSERT_EQ(start({"TUTOR", "G", "@"}), 1);
        dm::copy_text(dm::shm->tutstack, c.tutstack);
        play();
        EXPECT_EQ(dm::shm->first_line, c.first_line);
        EXPECT_EQ(dm::shm->cur_row, c.cur_row);
        EXPECT_EQ(dm::shm->first_col, c.first_col);
        EXPECT_EQ(dm::shm->cur_col, c.cur_col);
    }
    // A parameter is one word, blanks and all: "12 30" is no line, and the
    // window stays. The words of the activated line stay as they were.
    write("G.TUT", F2T + "gC5@1@C3@");
    ed.place(1, 1, 1, 1);
    ASSERT_EQ(start({"TUTOR", "G", "12 30"}), 1);
    play(1);
    EXPECT_NE(dm::screen.last_report.text.find("Line '12 30' not found!"), std::string::npos);
    EXPECT_EQ(dm::shm->first_line, 1);
    EXPECT_EQ(dm::activation.word_count, 0);
}

TEST_F(Demac, ControlWordFailures) {
    struct { std::string bytes; const char* message; } cases[] = {
        {"a" + F2T + "M" + std::string(100, 'w') + "@b", "Error in Demac!"},
        {"a" + F2T + "Munfinished", "Error in Demac!"},
        {"a" + F2T + "IQC1@C2@G1@G2@G3@b", "Error in Demac!"},
        {"a" + F2T + "Fb", nullptr},  // a letter without meaning stops silently
        {"a" + F2T + "<CNONE.TS@b", "Cannot load tutstack"},
    };
    for (auto& c : cases) {
        write("F.TUT", c.bytes);
        ed.set_line(1, "*");
        dm::shm->cur_col = 1;
        dm::forget_printed_log();
        dm::redraw();
        ASSERT_EQ(start({"TUTOR", "F"}), 1);
        play(1);
        EXPECT_EQ(text(1), "a") << c.bytes;
        if (c.message) {
            EXPECT_TRUE(said(c.message)) << c.bytes;
        }
        EXPECT_EQ(dm::shm->demac_level, 0);
    }
}

// F2 T S ... F2 T E records the keys; TUTOR plays them to the same field.
TEST_F(Demac, RecordAndPlayBack) {
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("REC"); ed.key(13);
    ed.text("hi"); ed.key(13); ed.text("yo"); ed.ext(75); ed.text("X");
    ed.ext(60); ed.key('T'); ed.key('E');
    ed.run_keys();
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(read("REC.TUT"), std::string("hi\x0dyo\x1dX\x01T\xff"));
    const std::string l1 = text(1), l2 = text(2);
    EXPECT_EQ(l2, "yX");
    for (int i = 1; i <= 2; ++i) ed.set_line(i, "*");
    ed.place(1, 1, 1, 1);
    ASSERT_EQ(start({"TUTOR", "REC"}), 1);
    play();
    EXPECT_EQ(text(1), l1);
    EXPECT_EQ(text(2), l2);
}

TEST_F(Demac, RecordingIntoAnUnwritableDirectory) {
    // A directory that is not there cannot be written either (whoever runs).
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("NODIR\\R"); ed.key(13); ed.ext(104);
    ed.text("ok");
    ed.run_keys();
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_TRUE(said("Cannot create demac"));
    EXPECT_EQ(text(1), "ok");
}

// A disk that fills while recording: the message, the recording stops, the
// key that found the disk full still acts and the editor goes on.
TEST_F(Demac, RecordingOntoAFullDisk) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", ed.sysdir() + "/FULL.TUT");
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("FULL"); ed.key(13);
    ed.run_keys();
    ASSERT_EQ(dm::shm->demac_mode, 1);
    ed.key('a');
    ed.ext(104);  // the answer to the message
    ed.key('b');
    ed.run_keys();
    EXPECT_TRUE(said("Cannot write demac"));
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(dm::shm->demac_level, 0);
    EXPECT_EQ(dm::running_file(), nullptr);
    EXPECT_EQ(text(1), "ab");
}

// A recording can call a demac: the recording file waits meanwhile and the
// recording goes on where it stopped.
TEST_F(Demac, RecordingCallsADemac) {
    write("C.TUT", "c");
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("REC"); ed.key(13);
    ed.text("a"); ed.ext(60); ed.text("!C"); ed.key(13);
    ed.run_keys();
    auto& kb = platform::Keyboard::instance();
    for (platform::PcKey k : {platform::PcKey{'b', 0}, platform::PcKey{0, 60}, platform::PcKey{'T', 0},
                              platform::PcKey{'E', 0}})
        kb.inject_after(1000, k);
    for (int i = 0; i < 20 && (dm::shm->demac_mode != 0 || dm::shm->demac_level != 0); ++i) step();
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(text(1), "acb");
    EXPECT_EQ(read("REC.TUT"), std::string("a\x01!C\x0d" "b\x01T\xff"));
}

TEST_F(Demac, RepeatedRecordingRunsUntilDot) {
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("REP"); ed.key(13);
    ed.text("r");
    ed.ext(60); ed.key('T'); ed.key('R');
    ed.run_keys();
    EXPECT_EQ(dm::shm->demac_mode, 2);
    EXPECT_EQ(read("REP.TUT"), std::string("r\x01T\xfe\xff"));
    for (int i = 0; i < 30; ++i) step();
    EXPECT_GE(text(1).size(), 10u);
    platform::Keyboard::instance().inject({'.', 0});
    platform::sleep_ms(1);  // the next key is read a millisecond on
    play();
    EXPECT_EQ(text(1).find_first_not_of('r'), std::string::npos);
}

// A '.' typed while a played command is still taking its keys (between the
// F2 and the T of a repeat, or between F2 # and its digit) stops the demac
// once that command has all its keys: the key the user types next is typed,
// not taken for the rest of the command.
TEST_F(Demac, DotInsideAPlayedCommandKeepsTheNextKey) {
    write("REP.TUT", "r" + F2T + "\xfe\xff");  // as F2 T R leaves a recording of "r"
    write("H.TUT", "h\x01#1h");
    struct { const char* demac; int at_prefix; const char* typed; } cases[] = {
        {"REP", 4, "rrrrZ"}, {"H", 1, "hxZ"}};
    for (auto& c : cases) {
        ed.set_line(1, "*");
        ed.place(1, 1, 1, 1);
        dm::copy_text(dm::shm->tutstack, "x@");
        ASSERT_EQ(start({"TUTOR", c.demac, "@"}), 1);
        // The main loop's key reads; the user's keys come right after the
        // F2 that opens the command.
        for (int prefixes = 0; prefixes < c.at_prefix;) {
            ASSERT_EQ(dm::shm->demac_mode, 2) << c.demac;
            const dm::Key key = dm::read_command_key(prev_code);
            prev_code = key.code;
            if (key.is(platform::CODE_PREFIX) && ++prefixes == c.at_prefix) {
                platform::Keyboard::instance().inject({'.', 0});
                platform::Keyboard::instance().inject({'Z', 0});
            }
            dm::carry_out(key);
        }
        // No key waits after Z: the demac stops at the latest where Z is read.
        for (int i = 0; i < 20 && dm::shm->demac_mode != 0; ++i) step();
        EXPECT_EQ(dm::shm->demac_mode, 0) << c.demac;
        EXPECT_EQ(text(1), c.typed) << c.demac;
        EXPECT_EQ(dm::screen.prefix_mark, ' ') << c.demac;
    }
}

// Step mode: each key waits for the user; a wrong key sounds the bell, Home
// names the demac, LEFT skips; F1 during playback turns step mode on.
TEST_F(Demac, StepModeWaitsForTheKey) {
    write("S.TUT", F2T + "D2@" + "ab");
    ASSERT_EQ(start({"TUTOR", "S"}), 1);
    auto& kb = platform::Keyboard::instance();
    kb.inject_after(1000, {'x', 0});   // wrong: bell
    kb.inject_after(1000, {0, 71});    // Home: bell and the demac's name
    kb.inject_after(1000, {'a', 0});
    kb.inject_after(1000, {0, 75});    // LEFT lets b through
    const int bells = ed.bells();
    play();
    EXPECT_EQ(text(1), "ab");
    EXPECT_EQ(ed.bells() - bells, 2);
    EXPECT_TRUE(ed.screen_shows("S.TUT-"));
    // Unanswered, the wait ends after ten seconds by itself.
    write("T.TUT", F2T + "D2@" + "c");
    ASSERT_EQ(start({"TUTOR", "T"}), 1);
    play();
    EXPECT_EQ(text(1), "abc");
    // At full speed step mode does not wait (the test clock stands still).
    write("U.TUT", F2T + "tC0@" + F2T + "D2@" + "u");
    ASSERT_EQ(start({"TUTOR", "U"}), 1);
    step();  // t: the delay is 0 from here on
    const std::uint64_t t0 = platform::monotonic_ms();
    for (int i = 0; i < 2; ++i) step();
    EXPECT_EQ(text(1), "abcu");
    EXPECT_EQ(platform::monotonic_ms() - t0, 0u);
    play();
}

TEST_F(Demac, KeysDuringPlayback) {
    std::string keys;
    for (int i = 0; i < 90; ++i) keys += "k\x0d";
    write("K.TUT", F2T + "D1@" + keys);
    ASSERT_EQ(start({"TUTOR", "K"}), 1);
    for (int i = 0; i < 45; ++i) ed.key('-');
    for (int i = 0; i < 50; ++i) step();
    EXPECT_EQ(dm::shm->demac_delay, 40);
    for (int i = 0; i < 45; ++i) ed.key('+');
    // At the delay of 1 no key waits: the keys come a millisecond apart.
    for (int i = 0; i < 50; ++i) step_after(1);
    EXPECT_EQ(dm::shm->demac_delay, 1);
    ed.ext(59);     // F1: step mode
    later_keys(1);  // no answer: each step wait ends after its ten seconds
    step_after(1);
    EXPECT_EQ(dm::shm->demac_display, 2);
    EXPECT_EQ(dm::shm->demac_delay, 2);
    play();
    std::size_t typed = 0;
    for (int i = 1; i <= 100; ++i) {
        const std::string t = text(i);
        typed += static_cast<std::size_t>(std::count(t.begin(), t.end(), 'k'));
    }
    EXPECT_EQ(typed, 90u);  // the speed keys took no played key
    EXPECT_EQ(dm::shm->demac_level, 0);
}

TEST_F(Demac, TimedKeyChoice) {
    const std::string word = F2T + "VC50@xyn@G1@G2@G3@" + F2T + "X1@1" + F2T + "\xff" + F2T + "X2@2" + F2T + "\xff" +
                             F2T + "X3@3";
    write("V.TUT", word);
    struct { int key; const char* typed; } cases[] = {{0, "1"}, {'n', "3"}, {'y', "2"}, {'q', "1"}};
    for (auto& c : cases) {
        ed.set_line(1, "*");
        dm::shm->cur_col = 1;
        ASSERT_EQ(start({"TUTOR", "V"}), 1);
        if (c.key) platform::Keyboard::instance().inject_after(2000, {static_cast<std::uint8_t>(c.key), 0});
        play();
        EXPECT_EQ(text(1), c.typed) << char(c.key);
    }
}

// W waits count x delay x 50 ms, not at full speed.
TEST_F(Demac, Pause) {
    write("W.TUT", F2T + "W10@" + F2T + "tC0@" + F2T + "W10@" + "w");
    ASSERT_EQ(start({"TUTOR", "W"}), 1);
    later_keys(1);  // a key an hour on: the pause is not broken
    std::uint64_t t0 = platform::monotonic_ms();
    step();
    EXPECT_EQ(platform::monotonic_ms() - t0, 3 * 20 + 1000u);  // F2, T, W at delay 2, then the pause
    step();
    t0 = platform::monotonic_ms();
    step();
    EXPECT_EQ(platform::monotonic_ms() - t0, 0u);
    play();
    EXPECT_EQ(text(1), "w");
}

// P shows its text and waits for the key that follows it.
TEST_F(Demac, PromptWaitsForItsKey) {
    write("P.TUT", F2T + "P3@5@Hello there@" + "x");
    ASSERT_EQ(start({"TUTOR", "P"}), 1);
    auto& kb = platform::Keyboard::instance();
    kb.inject_after(1000, {'y', 0});  // not the key asked for: bell
    kb.inject_after(1000, {'x', 0});
    const int bells = ed.bells();
    step();
    EXPECT_EQ(ed.bells() - bells, 1);
    EXPECT_FALSE(ed.screen_shows("Hello there"));  // the prompt's line is shown again
    play();
    EXPECT_EQ(text(1), "x");
}

// F2 Esc activates line after line and stops at the first empty one.
TEST_F(Demac, RunModeStopsAtAnEmptyLine) {
    ed.set_line(1, "*PATH A:\\");
    ed.set_line(2, "*PATH B:\\");
    ed.set_line(3, "*");
    ed.set_line(4, "*PATH C:\\");
    ed.place(1, 1, 1, 1);
    ed.ext(60); ed.key(27);
    ed.run_keys();
    EXPECT_STREQ(dm::shm->edisk, "B:\\");
    EXPECT_EQ(dm::shm->cur_row, 3);
    EXPECT_EQ(dm::shm->run_mode, 0);
}

TEST_F(Demac, PrefixEditingKeys) {
    std::ofstream(ed.sysdir() + "/DALMO.APU") << "Mk=macro\n";
    ASSERT_EQ(dm::read_params("DALMO.APU"), 1);
    ed.set_line(2, "*gone");
    ed.place(1, 2, 1, 1);
    ed.ext(113);                 // Alt-F10 deletes line 2
    ed.ext(60); ed.ext(112);     // F2 Alt-F9 brings it back below the cursor
    ed.run_keys();
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(text(3), "gone");
    EXPECT_EQ(dm::current_line(), 3);
    ed.place(1, 5, 1, 1);
    ed.ext(60); ed.key('k');
    ed.run_keys();
    EXPECT_EQ(text(5), "macro");
    ed.place(1, 5, 1, 3);
    ed.ext(60); ed.ext(60);      // F2 F2: to the window's right edge
    ed.run_keys();
    EXPECT_EQ(dm::shm->cur_col, dm::shm->ec3);
    EXPECT_EQ(dm::shm->first_col, 1);
    ed.ext(60); ed.ext(60);      // again: one window width on, not past the line
    ed.run_keys();
    EXPECT_EQ(dm::shm->first_col, dm::shm->last_col - dm::shm->ec3 + 1);
}

TEST_F(Demac, StartedWithTheEditor) {
    write("ST.TUT", "s");
    dm::copy_text(dm::startup.start_demac, "ST");
    dm::startup.start_mode = 1;
    dm::start_first_demac();
    EXPECT_EQ(tut(), "(start)@");
    play();
    EXPECT_EQ(text(1), "s");
}

// A module may remove the demac file while it is suspended.
TEST_F(Demac, FileRemovedWhileSuspended) {
    write("G.TUT", "abc");
    ASSERT_EQ(start({"TUTOR", "G"}), 1);
    step();
    dm::suspend_demac_file();
    fs::remove(ed.sysdir() + "/G.TUT");
    later_keys(1);
    dm::resume_demac_file();
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_TRUE(said("Demac"));
    EXPECT_TRUE(said("not found!"));
    EXPECT_EQ(text(1), "a");
}

// F2 y in a called demac takes the key from its caller.
TEST_F(Demac, RelayKeyFromTheCaller) {
    write("OUT.TUT", std::string("\x01;IN\x0d") + "q" + "z");
    write("IN.TUT", "\x01y" "\x01=");
    ASSERT_EQ(start({"TUTOR", "OUT"}), 1);
    dm::shm->tutstack[0] = 0;
    play();
    EXPECT_EQ(text(1), "qz");  // q came to IN, not to the field
}

// An undo the caller holds (F2 T U, as a recording keeps it) is one key
// for F2 y: the called demac carries it out and gets "SK"; the caller goes
// on after it. Ctrl-Z typed for F2 y (no caller) is an undo too.
TEST_F(Demac, RelayPassesTheCallersUndo) {
    write("ONE.TUT", "cd\x01y");
    ASSERT_EQ(start({"TUTOR", "ONE"}), 1);
    dm::shm->tutstack[0] = 0;
    ed.key_after(1, 26);
    play();
    EXPECT_EQ(text(1), "");
    EXPECT_EQ(tut(), "SK@");

    write("OUT.TUT", "ab" + std::string("\x01;IN\x0d") + F2T + "U" + "z");
    write("IN.TUT", "\x01y");
    ASSERT_EQ(start({"TUTOR", "OUT"}), 1);
    dm::shm->tutstack[0] = 0;
    play(2);  // keys of the user that nothing should need
    EXPECT_EQ(text(1), "z") << "the typing of ab was undone";
    EXPECT_EQ(tut(), "SK@");
}

// F2 commands that push facts and write entries.
TEST_F(Demac, PrefixPushes) {
    ed.set_line(12, "*hello world");
    ed.place(1, 12, 1, 5);
    ed.ext(60); ed.key('R');          // 12@5@
    ed.ext(60); ed.key('w');          // hello
    ed.ext(60); ed.key('i'); ed.key('1'); ed.ext(60); ed.key('x');  // entry 1 := "o"
    ed.ext(60); ed.key('X');          // "o world"
    ed.run_keys();
    EXPECT_EQ(tut(), "o@5@hello@o world@");
    ed.ext(60); ed.key('L'); ed.key('R'); ed.key('3');
    ed.run_keys();
    ed.place(40, 3, 1, 2);
    ed.ext(60); ed.key('L'); ed.key('r'); ed.key('3');
    ed.run_keys();
    EXPECT_EQ(dm::shm->first_line, 1);
    EXPECT_EQ(dm::shm->cur_row, 12);
    EXPECT_EQ(dm::shm->cur_col, 5);
    // F2 L and a digit: current line and column, first line and column of
    // the window, last line and column, shadow slots and shadow lines.
    dm::attach_shadow_line(2);
    ed.place(3, 4, 7, 5);
    dm::shm->tutstack[0] = 0;
    for (char k = '1'; k <= '8'; ++k) {
        ed.ext(60); ed.key('L'); ed.key(static_cast<std::uint8_t>(k));
    }
    ed.run_keys();
    EXPECT_EQ(tut(), "6@11@3@7@100@100@20@1@");
}

// F2 L o stops writing the screen; F2 L O brings it back at once: what was
// typed meanwhile and the header are shown, and a demac that ends after it
// takes its level digit out of the header.
TEST_F(Demac, ScreenOffAndBackByPrefixKeys) {
    const std::string off = "\x01Lo", on = "\x01LO";
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "played" : "typed");
        dm::shm->screen_off = 0;
        ed.set_line(1, "*");
        ed.place(1, 1, 1, 1);
        const std::string keys = off + "hidden" + on + "more";
        if (played) {
            write("SO.TUT", keys);
            ASSERT_EQ(start({"TUTOR", "SO"}), 1);
            dm::redraw();
            play();
        } else {
            for (unsigned char k : keys) {
                if (k == 1) ed.ext(60);
                else ed.key(k);
            }
            ed.run_keys();
        }
        EXPECT_EQ(dm::shm->screen_off, 0);
        EXPECT_EQ(text(1), "hiddenmore");
        EXPECT_NE(ed.row(2).find("hiddenmore"), std::string::npos) << ed.row(2);
        EXPECT_EQ(ed.row(1)[1], ' ') << "no level digit in the header";
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

// F2 / pushes the seconds since the start-up second and the milliseconds of
// the same moment: 0045 within that second, and a value that only grows as
// the seconds turn.
TEST_F(Demac, TimeSinceStartUp) {
    platform::sleep_ms(45);
    ed.ext(60); ed.key('/');
    ed.run_keys();
    EXPECT_EQ(tut(), "0045@");
    long before = 45;
    for (int i = 0; i < 15; ++i) {
        platform::sleep_ms(70);
        dm::shm->tutstack[0] = 0;
        ed.ext(60); ed.key('/');
        ed.run_keys();
        const long now = std::stol(tut());
        EXPECT_EQ(now, before + 70) << tut();
        before = now;
    }
}

// Ctrl-C during playback asks the user, and the answer comes from the
// keyboard: a played key never answers a question the user did not see.
// The demac waits meanwhile and goes on when he stays. An F8 the demac
// plays is the demac's to answer.
TEST_F(Demac, CtrlCIsAnsweredByTheUser) {
    platform::install_signal_handlers();
    auto& kb = platform::Keyboard::instance();
    write("Y.TUT", "yz");
    ASSERT_EQ(start({"TUTOR", "Y"}), 1);
    raise(SIGINT);
    kb.inject_after(1000, {'n', 0});  // the user stays
    play();
    EXPECT_EQ(text(1), "yz");
    EXPECT_FALSE(dm::keys.in_exit_confirm);
    EXPECT_EQ(ed.diff_with_redraw(), "");

    ed.set_line(1, "*");
    ed.place(1, 1, 1, 1);
    write("F8.TUT", "\xb2nx");  // F8, the demac's own answer, then x
    ASSERT_EQ(start({"TUTOR", "F8"}), 1);
    play();
    EXPECT_EQ(text(1), "x");
}

// Ctrl-C while recording: the answer is the user's, not a key of the demac.
TEST_F(Demac, CtrlCWhileRecordingKeepsNoAnswer) {
    platform::install_signal_handlers();
    auto& kb = platform::Keyboard::instance();
    ed.ext(60); ed.key('T'); ed.key('S'); ed.text("REC"); ed.key(13);
    ed.key('a');
    ed.run_keys();
    raise(SIGINT);
    for (platform::PcKey k : {platform::PcKey{'n', 0}, platform::PcKey{'b', 0}, platform::PcKey{0, 60},
                              platform::PcKey{'T', 0}, platform::PcKey{'E', 0}})
        kb.inject_after(1000, k);
    for (int i = 0; i < 10 && dm::shm->demac_mode != 0; ++i) step();
    EXPECT_EQ(dm::shm->demac_mode, 0);
    EXPECT_EQ(text(1), "ab");
    EXPECT_EQ(read("REC.TUT"), std::string("ab\x01T\xff"));
}

// The window and the field as every key must leave them.
std::string field_fault() {
    const auto& r = *dm::shm;
    if (r.first_line < 1 || r.first_line + r.er3 - 1 > r.ed2) return "first_line";
    if (r.cur_row < 1 || r.cur_row > r.er3) return "cur_row";
    if (r.first_col < 1 || r.first_col > std::max(1, r.last_col - r.ec3 + 1)) return "first_col";
    if (r.cur_col == 0 && r.first_col != 1) return "control column with first_col > 1";
    if (r.cur_col > r.ec3 + 1) return "cur_col";  // one beyond after typing the last column
    if (dm::current_column() > r.last_col + 1) return "current column";
    for (std::uint32_t j = 1; j <= r.ed2; ++j)
        for (int i = 0; i < r.ed1; ++i)
            if (dm::line_ptr(static_cast<std::uint16_t>(j))[i] == 0) return "zero byte in line " + std::to_string(j);
    return {};
}

// Random demacs (and random libraries) leave a field that holds together.
TEST_F(Demac, RandomDemacsKeepTheFieldSound) {
    std::mt19937 rng(1234);
    const std::string safe_keys = "abc xyz@012\x0d\x08\x7f\x1c\x1d\x1e\x1f\x02\x06\x0b\xba\xfc\xf2\xff";
    const std::string letters = "LXMEIJCWDstaBbpqcwkZ!=\xfe\xff" "FQ";
    for (int round = 0; round < 60; ++round) {
        std::string d;
        const int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i) {
            const unsigned r = rng() % 10;
            if (r < 7) d += safe_keys[rng() % safe_keys.size()];
            else if (r < 9) {
                d += F2T;
                d += letters[rng() % letters.size()];
                for (unsigned w = rng() % 4; w > 0; --w) {
                    d += (rng() % 2) ? "C" : "";
                    for (unsigned k = rng() % 6; k > 0; --k) d += static_cast<char>('0' + rng() % 10);
                    if (rng() % 20) d += '@';
                }
            } else d += static_cast<char>(rng() % 256 == 178 ? 'q' : rng() % 2 ? 0x1f : 0x1e);
        }
        if (round % 3 == 0) d = "LIB@" + std::to_string(rng() % 4) + "@*m " + std::to_string(rng() % 300) + "@" + d;
        write("R.TUT", d);
        later_keys(40);  // for the messages, "Demac R-m not found!" too
        if (start({"TUTOR", round % 3 == 0 ? "R-m" : "R"}) == 1) {
            dm::shm->demac_delay = 0;
            for (int i = 0; i < 5000 && dm::shm->demac_mode != 0; ++i) {
                step();
                ASSERT_EQ(field_fault(), "") << "round " << round << " key " << i;
            }
            if (dm::shm->demac_mode != 0) dm::end_all_playback();
        }
        ASSERT_EQ(field_fault(), "") << "round " << round;
        ASSERT_LE(std::strlen(dm::shm->tutstack), 255u);
        ASSERT_EQ(dm::shm->demac_level, 0);
    }
}

}  // namespace
