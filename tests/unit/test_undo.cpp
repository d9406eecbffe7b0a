// Undo and redo on the headless editor: keys through the main loop's step,
// commands typed on lines and activated, modules that change the field in
// the shared region, demacs played and recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/field_changes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/demac/player.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/undo_journal.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/module_fixture.h"
#include "support/shadow_pool_check.h"

namespace fs = std::filesystem;
namespace sc = platform::scan;

namespace {

constexpr std::uint8_t kCtrlZ = 26, kCtrlY = 25;

// What undo must bring back: the dimensions, and per edit line its bytes
// and its shadow line's ("" for none), whatever slot holds it.
struct FieldState {
    std::uint16_t ed1 = 0, ed2 = 0, ed3 = 0;
    std::vector<std::string> text, shadow;
    bool operator==(const FieldState&) const = default;
};

FieldState capture() {
    FieldState s{dm::shm->ed1, dm::shm->ed2, dm::shm->ed3, {}, {}};
    for (std::uint16_t n = 1; n <= dm::shm->ed2; ++n) {
        s.text.emplace_back(reinterpret_cast<const char*>(dm::line_ptr(n)), dm::shm->ed1);
        s.shadow.push_back(dmtest::shadow(n));
    }
    return s;
}

std::string difference(const FieldState& want, const FieldState& got) {
    if (want.ed1 != got.ed1 || want.ed2 != got.ed2 || want.ed3 != got.ed3)
        return "dimensions " + std::to_string(got.ed1) + "x" + std::to_string(got.ed2) + "x" +
               std::to_string(got.ed3) + ", wanted " + std::to_string(want.ed1) + "x" + std::to_string(want.ed2) +
               "x" + std::to_string(want.ed3);
    for (std::size_t i = 0; i < want.text.size(); ++i) {
        if (want.text[i] != got.text[i])
            return "line " + std::to_string(i + 1) + " '" + dmtest::trimmed(got.text[i]) + "', wanted '" +
                   dmtest::trimmed(want.text[i]) + "'";
        if (want.shadow[i] != got.shadow[i])
            return "shadow of line " + std::to_string(i + 1) + " '" + dmtest::trimmed(got.shadow[i]) +
                   "', wanted '" + dmtest::trimmed(want.shadow[i]) + "'";
    }
    return {};
}

class Undo : public testing::Test {
protected:
    dmtest::HeadlessEditor ed{{81, 40, 8, 20, 72}};

    void SetUp() override {
        dm::settings.disp_wait = 30000;  // no version banner in an hour of test clock
        fs::create_symlink(DALMO_BINARY_DIR "/test_modules/probe_module", ed.sysdir() + "/!PROBE");
        dmtest::link_module(ed, "!CLEAR");
        dmtest::link_module(ed, "CTRIM");
        dmtest::link_module(ed, "CFIND");
    }

    std::string text(std::uint16_t n) const { return dmtest::trimmed(ed.line(n).substr(1)); }
    std::string notice() const { return dmtest::notice(); }
    // The cursor to line n (on the screen), column 1: no change of the field.
    void go(std::uint16_t n) {
        const std::uint16_t top = n > dm::shm->er3 ? static_cast<std::uint16_t>(n - dm::shm->er3 + 1) : 1;
        ed.place(top, static_cast<std::uint16_t>(n - top + 1), 1, 1);
    }
    // A command typed on line n and activated.
    void command(std::uint16_t n, const std::string& words) {
        go(n);
        ed.text(words);
        ed.key(27);
        ed.run_keys();
    }
    void keys(std::initializer_list<std::uint8_t> codes) {
        for (std::uint8_t c : codes) ed.key(c);
        ed.run_keys();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(ed.sysdir() + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream f(ed.sysdir() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // An edit file of lines x columns whose line k reads "file line k".
    void write_edit_file(const std::string& name, int lines, int columns) {
        const int ed1 = columns + 1;
        std::string header = "DALMO62ED " + std::to_string(ed1) + " " + std::to_string(lines) + " V1 S6";
        header.resize(ed1, '\0');
        std::string body;
        for (int k = 1; k <= lines; ++k) {
            std::string l = "*file line " + std::to_string(k);
            l.resize(ed1, ' ');
            body += l;
        }
        write(name, header + body);
    }
    // Plays until no demac runs; the key after it comes from the user an
    // hour later.
    void play() {
        platform::Keyboard::instance().inject_after(3600 * 1000, {0, sc::ShiftTab});
        for (int i = 0; i < 100000 && (dm::shm->demac_mode != 0 || i == 0); ++i)
            dm::keys.prev_key = static_cast<std::int16_t>(dm::main_loop_step(dm::keys.prev_key));
        ASSERT_EQ(dm::shm->demac_mode, 0);
        ed.run_keys();
    }
    // A key typed after a pause: the main loop's key read lets the test
    // clock run to it.
    void key_after_pause(std::uint8_t ch) {
        ed.run_keys();
        ed.key_after(2, ch);
        for (int i = 0; i < 4; ++i) ed.ext(sc::ShiftTab);  // answers to a message it may bring
        dm::keys.prev_key = static_cast<std::int16_t>(dm::main_loop_step(dm::keys.prev_key));
        ed.run_keys();
    }
    int undo_count() const { return static_cast<int>(dm::journal_figures().undo_steps); }
    int redo_count() const { return static_cast<int>(dm::journal_figures().redo_steps); }
};

// The keys: Ctrl-Z and Alt-Backspace undo, Ctrl-Y redoes; Alt-F7 still
// types the characters 26 and 25.
TEST_F(Undo, KeysUndoRedoAndTheCharactersByCode) {
    ed.text("ab");
    ed.ext(sc::Down);
    ed.text("cd");
    ed.key(kCtrlZ);
    ed.run_keys();
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(notice(), "Undone: Typing (1 line)");
    ed.ext(14);  // Alt-Backspace
    ed.run_keys();
    EXPECT_EQ(text(1), "");
    ed.key(kCtrlY);
    ed.run_keys();
    EXPECT_EQ(text(1), "ab");
    EXPECT_EQ(notice(), "Redone: Typing (1 line)");
    go(5);
    for (const char* code : {"26", "25"}) {
        ed.ext(sc::AltF7);
        ed.text(code);
        ed.key(13);
        ed.run_keys();
        dm::keys.entered_code = 0;  // ask again
    }
    EXPECT_EQ(text(5), "\x1a\x19");
}

// A run of typing on a line is one step until the cursor leaves the line or
// a pause; each editing key is one; undo goes back step by step, puts the
// cursor where each happened, and redo comes forward again.
// A paste is a step of its own: undone, the typing before it stays, and
// the second undo takes the typing.
TEST_F(Undo, APasteIsAStepOfItsOwn) {
    ed.text("ab");
    ed.paste("one\rtwo");
    ed.key(kCtrlZ);
    ed.run_keys();
    EXPECT_EQ(notice(), "Undone: Paste (2 lines)");
    EXPECT_EQ(text(1), "ab");
    EXPECT_EQ(text(2), "");
    ed.key(kCtrlY);
    ed.run_keys();
    EXPECT_EQ(text(2), "one");
    EXPECT_EQ(text(3), "two");
    ed.key(kCtrlZ);
    ed.key(kCtrlZ);
    ed.run_keys();
    EXPECT_EQ(text(1), "");
}

TEST_F(Undo, StepsOfTypingAndEditingKeys) {
    ed.text("abc");
    ed.ext(sc::Left);
    ed.text("X");          // the same run: the cursor stays on the line
    ed.key(13);
    ed.text("xy");
    key_after_pause('z');  // a step of its own
    ed.run_keys();
    go(1);
    ed.ext(sc::AltF10);    // line delete
    ed.run_keys();
    const FieldState end = capture();
    ASSERT_EQ(text(1), "xyz");

    struct Expect { const char* notice; const char* line1; const char* line2; std::uint16_t cur_line, cur_col; };
    const Expect back[] = {
        {"Undone: Line delete (2 lines)", "abX", "xyz", 1, 1},
        {"Undone: Typing (1 line)", "abX", "xy", 2, 3},
        {"Undone: Typing (1 line)", "abX", "", 2, 1},
        {"Undone: Typing (1 line)", "", "", 1, 1},
        {"Nothing more to undo", "", "", 1, 1},
    };
    for (const Expect& e : back) {
        SCOPED_TRACE(e.notice);
        ed.key(kCtrlZ);
        ed.run_keys();
        EXPECT_EQ(notice(), e.notice);
        EXPECT_EQ(text(1), e.line1);
        EXPECT_EQ(text(2), e.line2);
        EXPECT_EQ(dm::current_line(), e.cur_line);
        EXPECT_EQ(dm::current_column(), e.cur_col);
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
    for (int i = 0; i < 4; ++i) ed.key(kCtrlY);
    ed.run_keys();
    EXPECT_EQ(notice(), "Redone: Line delete (2 lines)");
    EXPECT_EQ(difference(end, capture()), "");
    keys({kCtrlY});
    EXPECT_EQ(notice(), "Nothing more to redo");
    // The notice goes with the next key.
    keys({0});
    ed.ext(sc::Right);
    ed.run_keys();
    EXPECT_EQ(notice(), "");
}

// The prose line "Scratch ..." is the command SCRATCH: every line from it
// down goes. One Ctrl-Z brings them back with their colours, a protected
// line among them, and the cursor to the line.
TEST_F(Undo, ScratchComesBackWithColoursAndThePlace) {
    ed.set_line(7, "*a red line");
    ed.set_line(8, "_a protected line");
    ed.set_line(9, "*green words here");
    dmtest::shade(7, 0, 80, '1');
    dmtest::shade(9, 1, 5, '3');
    dmtest::shade(9, 13, 16, '4');
    ed.set_line(40, "*the last line");
    command(6, "Scratch the second sample, we chose the first.");
    ASSERT_EQ(text(9), "");
    ASSERT_EQ(dm::shadow_index[9], 0);
    EXPECT_EQ(notice(), dm::kFieldReplacedNotice);
    const FieldState scratched = capture();
    go(30);
    keys({kCtrlZ});
    EXPECT_EQ(notice(), "Undone: SCRATCH (5 lines)");
    EXPECT_EQ(text(6), "Scratch the second sample, we chose the first.");
    EXPECT_EQ(ed.line(8).substr(0, 2), "_a");
    EXPECT_EQ(text(9), "green words here");
    EXPECT_EQ(dmtest::trimmed(dmtest::shadow(9)), " 33333       4444");
    EXPECT_EQ(dmtest::shadow(7), std::string(81, '1'));
    EXPECT_EQ(text(40), "the last line");
    EXPECT_EQ(dm::current_line(), 6);
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
    EXPECT_EQ(ed.diff_with_redraw(), "");
    // The colours show: the word of line 9 in the attribute of '3'.
    EXPECT_EQ(ed.attr(9 + 1, 9 + 1), dm::shm->attr_table['3']);
    keys({kCtrlY});
    EXPECT_EQ(difference(scratched, capture()), "");
    EXPECT_EQ(dmtest::shadow_pool_fault(), "");
}

// A command that gives the field another size: undo brings back the old
// field with its dimensions, redo the new one.
TEST_F(Undo, AnotherSizeComesBack) {
    write_edit_file("OTHER.EDT", 60, 50);
    struct Case { const char* command; std::uint16_t ed1, ed2; const char* line1; };
    const Case cases[] = {{"INIT 30 50", 51, 30, ""}, {"LOAD OTHER", 51, 60, "file line 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dm::journal_reset();
        ed.set_line(3, "*old text");
        dmtest::shade(3, 1, 3, '2');
        const FieldState before = capture();
        command(5, c.command);
        ASSERT_EQ(dm::shm->ed1, c.ed1);
        ASSERT_EQ(dm::shm->ed2, c.ed2);
        EXPECT_EQ(text(1), c.line1);
        const FieldState after = capture();
        keys({kCtrlZ});
        FieldState typed = before;
        typed.text[4] = dmtest::pad(std::string("*") + c.command);  // the typing is a step of its own
        EXPECT_EQ(difference(typed, capture()), "");
        EXPECT_NE(notice().find("Undone: " + std::string(c.command).substr(0, 4) + " (40 lines of 80 columns)"),
                  std::string::npos)
            << notice();
        EXPECT_EQ(dm::shm->last_line, 40);
        EXPECT_EQ(dm::shm->last_col, 80);
        EXPECT_EQ(dmtest::shadow_pool_fault(), "");
        EXPECT_EQ(ed.diff_with_redraw(), "");
        keys({kCtrlY});
        EXPECT_EQ(difference(after, capture()), "");
        keys({kCtrlZ});
        ed.set_line(5, "*");
    }
}

// A new change after undo drops the steps to redo; UNDO n and REDO n on a
// line move several steps, the command just typed on the line taken back
// first (none of the steps); a count that is no count is refused.
TEST_F(Undo, LineCommandsAndANewChange) {
    for (std::uint16_t n = 1; n <= 3; ++n) {
        go(n);
        ed.text("line " + std::to_string(n));
        ed.run_keys();
    }
    ed.ext(sc::Down);
    ed.run_keys();
    command(10, "UNDO 2");
    EXPECT_EQ(notice(), "Undone 2 steps, the last: Typing (1 line)");
    EXPECT_EQ(text(1), "line 1");
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(text(10), "");
    // The typing of REDO 1 would drop the steps to redo: they stay.
    go(10);
    ed.text("REDO 1");
    ed.key(27);
    ed.run_keys();
    EXPECT_EQ(notice(), "Redone: Typing (1 line)");
    EXPECT_EQ(text(2), "line 2");
    EXPECT_EQ(text(3), "");
    EXPECT_EQ(text(10), "");
    EXPECT_EQ(redo_count(), 1);
    // A change elsewhere: nothing left to redo.
    go(20);
    ed.text("new");
    keys({kCtrlY});
    EXPECT_EQ(notice(), "Nothing more to redo");
    EXPECT_EQ(text(3), "");
    for (const char* words : {"UNDO x", "REDO 0", "UNDO -3"}) {
        SCOPED_TRACE(words);
        ed.set_line(12, std::string("*") + words);
        go(12);
        ed.key(27);
        ed.ext(sc::ShiftTab);  // the key for "Press any key!"
        ed.run_keys();
        EXPECT_NE(dm::screen.last_report.text.find("takes a number of steps, 1 or more!"), std::string::npos);
        EXPECT_EQ(text(20), "new");
        EXPECT_EQ(redo_count(), 0);
    }
}

// The journal keeps the last 200 steps and says when older ones went.
TEST_F(Undo, TheOldestStepsAreDropped) {
    // Step i types the digit i % 10 on line 1 + i % 25.
    for (int i = 0; i < 250; ++i) {
        go(static_cast<std::uint16_t>(1 + i % 25));
        ed.ext(sc::End);
        ed.text(std::to_string(i % 10));
        ed.run_keys();
    }
    ed.ext(sc::Down);
    ed.run_keys();
    EXPECT_EQ(undo_count(), 200);
    EXPECT_TRUE(dm::journal_figures().dropped);
    for (int i = 0; i < 201; ++i) ed.key(kCtrlZ);
    ed.run_keys();
    EXPECT_EQ(notice(), "Nothing more to undo (older steps were dropped)");
    // The 50 oldest steps stay in the field: two digits on each line.
    for (int k = 0; k < 25; ++k)
        EXPECT_EQ(text(static_cast<std::uint16_t>(k + 1)), std::to_string(k % 10) + std::to_string((k + 25) % 10));
}

// Whatever the steps, the journal holds at most 4 MB: every step here
// changes a field of 64 KB whole.
TEST_F(Undo, TheJournalStaysWithinItsMemory) {
    command(1, "INIT 300 200 20");
    ASSERT_EQ(dm::shm->ed2, 300);
    std::size_t most = 0;
    for (int i = 0; i < 60; ++i) {
        for (std::uint16_t n = 2; n <= 300; ++n) ed.set_line(n, "*" + std::string(199, static_cast<char>('a' + i % 26)));
        go(2);
        ed.ext(sc::Down);
        ed.run_keys();
        most = std::max(most, dm::journal_figures().bytes);
    }
    EXPECT_LE(most, dm::kUndoBytes);
    EXPECT_GT(undo_count(), 10);
    keys({kCtrlZ});
    EXPECT_EQ(text(2), std::string(199, static_cast<char>('a' + 58 % 26)));
}

// A demac run is one step; old demac files keep their meaning (byte 25 is
// the character, byte 26 Alt-F6); a recording keeps Ctrl-Z and Ctrl-Y as
// the control words F2 T U and F2 T Y and plays them as the keys did.
TEST_F(Undo, Demacs) {
    write("RUN.TUT", std::string("hello\rworld") + "\x01T\xff");
    command(20, "TUTOR RUN");
    play();
    ASSERT_EQ(text(20), "TUTOR RUNhello");
    ASSERT_EQ(text(21), "world");
    keys({kCtrlZ});
    EXPECT_EQ(notice(), "Undone: Demac RUN.TUT (2 lines)");
    EXPECT_EQ(text(20), "TUTOR RUN");
    EXPECT_EQ(text(21), "");

    // Bytes of an old file.
    write("OLD.TUT", std::string("a\x19" "b\x1a"));
    ASSERT_EQ(dm::start_demac_words({"TUTOR", "OLD"}), 1);
    dm::Key played[4];
    for (dm::Key& k : played) k = dm::read_key(dm::Wait::InCommand);
    EXPECT_TRUE(played[1].is_char(25));
    EXPECT_TRUE(played[3].is(dm::CODE_KEYACTIV));
    dm::end_all_playback();

    // Recorded, then played from the same place on the field as it was.
    go(30);
    const FieldState unrecorded = capture();
    ed.ext(sc::F2); ed.key('T'); ed.key('S'); ed.text("REC"); ed.key(13);
    ed.text("one");
    ed.ext(sc::Down);
    ed.text("two");
    ed.key(kCtrlZ);
    ed.key(kCtrlZ);
    ed.key(kCtrlY);
    ed.ext(sc::F2); ed.key('T'); ed.key('E');
    ed.run_keys();
    EXPECT_EQ(read("REC.TUT"), std::string("one\x1ftwo\x01TU\x01TU\x01TY\x01T\xff"));
    const FieldState recorded = capture();
    EXPECT_EQ(text(30), "one");
    EXPECT_EQ(text(31), "");
    keys({kCtrlZ});
    ASSERT_EQ(difference(unrecorded, capture()), "");
    go(30);
    ASSERT_EQ(dm::start_demac_words({"TUTOR", "REC"}), 1);
    play();
    EXPECT_EQ(difference(recorded, capture()), "");
    // It played an undo: its steps stay as played.
    keys({kCtrlZ});
    EXPECT_EQ(notice(), "Undone: Typing (1 line)");
    EXPECT_EQ(difference(unrecorded, capture()), "");
}

// A demac of many steps, after 199 of the user's: it becomes one step at
// its end, and none of the user's steps is dropped for it.
TEST_F(Undo, ALongDemacRunKeepsTheStepsBeforeIt) {
    for (int i = 0; i < 199; ++i) {
        go(static_cast<std::uint16_t>(1 + i % 10));
        ed.ext(sc::End);
        ed.text("u");
        ed.run_keys();
    }
    // A letter and Enter, a step each: lines 11 to 39, then over and over
    // the last line.
    std::string bytes;
    for (int i = 0; i < 250; ++i) bytes += std::string(1, static_cast<char>('a' + i % 26)) + "\r";
    write("LONG.TUT", bytes + "\x01T\xff");
    go(11);
    ASSERT_EQ(dm::start_demac_words({"TUTOR", "LONG"}), 1);
    play();
    EXPECT_EQ(undo_count(), 200);
    EXPECT_FALSE(dm::journal_figures().dropped);
    EXPECT_EQ(text(11), "a");
    EXPECT_EQ(text(40), "p");
    keys({kCtrlZ});
    EXPECT_EQ(notice(), "Undone: Demac LONG.TUT (30 lines)");
    EXPECT_EQ(text(11), "");
    EXPECT_EQ(text(40), "");
    EXPECT_EQ(text(10), std::string(19, 'u'));
}

// Random sequences of editing keys, built-in commands, modules that change
// lines and shadow lines in the region and a demac: undone all the way the
// field is the start byte for byte (text, shadows, dimensions), redone all
// the way it is the end.
class RandomUndo : public Undo {
protected:
    std::mt19937 rng{1};
    int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }
    std::uint16_t any_line() { return static_cast<std::uint16_t>(1 + below(dm::shm->ed2)); }

    std::string act() {
        const int pick = below(100);
        auto ext = [&](std::uint8_t scan, const char* name) {
            ed.ext(scan);
            return std::string(name);
        };
        std::string what;
        if (pick < 25) {
            static const char chars[] = "abcxyz ABC 0123_!?T*";
            const int n = 1 + below(6);
            for (int i = 0; i < n; ++i) ed.key(static_cast<std::uint8_t>(chars[below(sizeof chars - 1)]));
            what = "typing";
        } else if (pick < 29) what = ext(sc::F5, "F5");
        else if (pick < 33) { ed.key(13); what = "Enter"; }
        else if (pick < 37) what = ext(sc::Up, "Up");
        else if (pick < 41) what = ext(sc::Down, "Down");
        else if (pick < 44) what = ext(sc::Left, "Left");
        else if (pick < 46) { ed.key(8); what = "Backspace"; }
        else if (pick < 48) what = ext(sc::Del, "Del");
        else if (pick < 50) what = ext(sc::Ins, "Ins");
        else if (pick < 53) what = ext(sc::F6, "F6");
        else if (pick < 56) what = ext(sc::AltF9, "Alt-F9");
        else if (pick < 59) what = ext(sc::AltF10, "Alt-F10");
        else if (pick < 61) what = ext(sc::CtrlEnd, "Ctrl-End");
        else if (pick < 63) {
            ed.ext(sc::AltF3);
            ed.text(below(2) ? "" : std::to_string(any_line()));
            ed.key(13);
            what = "Alt-F3";
        } else if (pick < 65) {
            key_after_pause('p');
            what = "pause";
        } else {
            static const char* const commands[] = {
                "SCRATCH", "TIME", "COPR", "INIT 30 50 6", "INIT 40 40 8", "LOAD OTHER",
                "PROBE LINE %d probed", "PROBE TAKE %d 5", "PROBE FREE %d", "PROBE CELLS %d 7",
                "T2 20", "REPLACE a Q", "TUTOR TYPE", "UNDO", "REDO"};
            std::string c = commands[below(sizeof commands / sizeof *commands)];
            if (const auto at = c.find("%d"); at != std::string::npos) c.replace(at, 2, std::to_string(any_line()));
            // On a line of its own below the text, as one writes commands.
            const std::uint16_t n = c == "SCRATCH" ? static_cast<std::uint16_t>(dm::shm->ed2 - below(8)) : any_line();
            // A plain line (nothing could be typed on a protected one), typed
            // without a colour (a full pool would take keys for its message).
            ed.set_line(n, "*");
            dm::edit.typing_shadow = 0;
            go(n);
            ed.text(c);
            ed.key(27);
            what = c;
            if (c == "TUTOR TYPE") {
                // Keys pressed during playback would pause it: none.
                ed.run_keys();
                play();
                return what;
            }
        }
        for (int i = 0; i < 8; ++i) ed.ext(sc::ShiftTab);  // answers to messages
        return what;
    }
};

TEST_F(RandomUndo, UndoneWholeAndRedoneWhole) {
    write_edit_file("OTHER.EDT", 25, 60);
    write("TYPE.TUT", std::string("demac\x1f" "typed\x01T\xff"));
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rng.seed(seed);
        // A fresh field of the fixture's shape.
        auto& r = *dm::shm;
        r.ed1 = 81; r.ed2 = 40; r.ed3 = 8; r.last_line = 40; r.last_col = 80;
        ASSERT_EQ(dm::new_field(), 1);
        dm::redraw();
        dm::journal_reset();
        for (std::uint16_t n = 1; n <= dm::shm->ed2; n += 3) ed.set_line(n, "*a line " + std::to_string(n));
        dmtest::shade(4, 1, 6, '3');
        const FieldState start = capture();
        dm::journal_boundary();  // the journal starts from here
        std::vector<std::string> done;
        for (int i = 0; i < 90 && undo_count() < 190; ++i) {
            if (ed.exit_status([&] {
                    done.push_back(act());
                    ed.run_keys();
                }) >= 0) {
                std::string t;
                for (std::size_t k = done.size() > 6 ? done.size() - 6 : 0; k < done.size(); ++k) t += " [" + done[k] + "]";
                FAIL() << "the editor waited for a key nobody queued after " << done.size() << " actions:" << t;
            }
            ASSERT_EQ(dmtest::shadow_pool_fault(), "") << done.back();
        }
        ed.ext(sc::Up);  // the last step ends
        ed.run_keys();
        ASSERT_FALSE(dm::journal_figures().dropped);
        ASSERT_GT(undo_count(), 30);
        const FieldState end = capture();
        int guard = 0;
        while (undo_count() > 0 && guard++ < 400) {
            keys({kCtrlZ});
            ASSERT_EQ(dmtest::shadow_pool_fault(), "");
            ASSERT_EQ(ed.diff_with_redraw(), "");
        }
        EXPECT_EQ(difference(start, capture()), "") << [&] {
            std::string t;
            for (const std::string& w : done) t += " [" + w + "]";
            return t;
        }();
        while (redo_count() > 0 && guard++ < 800) {
            keys({kCtrlY});
            ASSERT_EQ(dmtest::shadow_pool_fault(), "");
        }
        EXPECT_EQ(difference(end, capture()), "");
        if (HasFailure()) return;
    }
}

}  // namespace
