// The key reader: PC keys to key codes, the version banner and the alarm.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/field_display.h"
#include "platform/clock.h"
#include "support/headless_editor.h"

namespace {

namespace fs = std::filesystem;

namespace sc = platform::scan;

TEST(KeyInput, KeysBecomeKeyCodes) {
    struct Case { platform::PcKey key; int code; bool special; } cases[] = {
        {{27, 0}, dm::CODE_EXEC, true},       {{8, 0}, dm::CODE_BACKSP, true},
        {{9, 0}, dm::CODE_TAB, true},         {{13, 0}, dm::CODE_RETURN, true},
        {{12, 0}, 12, false},                 {{'a', 0}, 'a', false},
        {{132, 0}, 132, false},               {{127, 0}, 127, false},
        {{0, sc::F1}, dm::CODE_HELP, true},   {{0, sc::F2}, dm::CODE_PREFIX, true},
        {{0, sc::F3}, dm::CODE_F3, true},     {{0, sc::F4}, dm::CODE_DISK, true},
        {{0, sc::F5}, dm::CODE_SHADOW, true}, {{0, sc::F6}, dm::CODE_F6, true},
        {{0, sc::F7}, dm::CODE_REF, true},    {{0, sc::F8}, dm::CODE_EXIT, true},
        {{0, sc::F9}, dm::CODE_INSERT, true}, {{0, sc::Ins}, dm::CODE_INSERT, true},
        {{0, sc::F10}, dm::CODE_DELETE, true}, {{0, sc::Del}, dm::CODE_DELETE, true},
        {{0, sc::Home}, dm::CODE_HOME, true}, {{0, sc::End}, dm::CODE_END, true},
        {{0, sc::PgUp}, dm::CODE_PREV, true}, {{0, sc::PgDn}, dm::CODE_NEXT, true},
        {{0, sc::Up}, dm::CODE_UP, true},     {{0, sc::Down}, dm::CODE_DOWN, true},
        {{0, sc::Left}, dm::CODE_LEFT, true}, {{0, sc::Right}, dm::CODE_RIGHT, true},
        {{0, sc::ShiftTab}, dm::CODE_BACKTAB, true}, {{0, sc::CtrlEnd}, dm::CODE_ERASE, true},
        {{0, sc::AltF2}, dm::CODE_WORDS, true}, {{0, sc::AltF3}, dm::CODE_COPYLINE, true},
        {{0, sc::AltF4}, dm::CODE_BLOCK, true}, {{0, sc::AltF5}, dm::CODE_FIND, true},
        {{0, sc::AltF6}, dm::CODE_KEYACTIV, true}, {{0, sc::AltF7}, dm::CODE_KEYCODE, true},
        {{0, sc::AltF9}, dm::CODE_INSLINE, true}, {{0, sc::AltF10}, dm::CODE_DELLINE, true},
        {{0, sc::AltF1}, dm::CODE_NONE, true}, {{0, sc::Keypad5}, dm::CODE_NONE, true},
        {{0, sc::AltF8}, dm::CODE_NONE, true}, {{0, sc::CtrlLeft}, dm::CODE_NONE, true},
    };
    dmtest::HeadlessEditor ed;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key.ch) << "/" << int(c.key.scan));
        platform::Keyboard::instance().inject(c.key);
        const dm::Key k = dm::read_key();
        EXPECT_EQ(k.code, c.code);
        EXPECT_EQ(k.special, c.special);
    }
}

// Ctrl-Z, Alt-Backspace and Ctrl-Y undo and redo at the main loop's key
// wait; a command that reads keys of its own (a prompt, a question, the key
// after F2) gets them as the system's table has them: the characters 26
// and 25, and Alt-Backspace as no key.
TEST(KeyInput, TheUndoKeysAreTheMainLoops) {
    struct Case { platform::PcKey key; dm::Wait wait; int code; bool special; } cases[] = {
        {{26, 0}, dm::Wait::BetweenCommands, dm::CODE_UNDO, true},
        {{0, 14}, dm::Wait::BetweenCommands, dm::CODE_UNDO, true},
        {{25, 0}, dm::Wait::BetweenCommands, dm::CODE_REDO, true},
        {{26, 0}, dm::Wait::InCommand, 26, false},
        {{0, 14}, dm::Wait::InCommand, dm::CODE_NONE, true},
        {{25, 0}, dm::Wait::InCommand, 25, false},
    };
    dmtest::HeadlessEditor ed;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key.ch) << "/" << int(c.key.scan) << " "
                                        << (c.wait == dm::Wait::InCommand ? "in a command" : "between commands"));
        platform::Keyboard::instance().inject(c.key);
        const dm::Key k = dm::read_key(c.wait);
        EXPECT_EQ(k.code, c.code);
        EXPECT_EQ(k.special, c.special);
        if (c.wait == dm::Wait::InCommand) {
            platform::Keyboard::instance().inject(c.key);
            EXPECT_EQ(dm::keyboard_key().code, c.code) << "a question the user answers";
        }
    }
}

TEST(KeyInput, TheBannerSwallowsTheKeyThatEndsIt) {
    dmtest::HeadlessEditor ed;
    dm::keys.banner_now = 1;
    ed.key('x');
    ed.key('y');
    EXPECT_EQ(dm::read_key().code, 'y');
    EXPECT_EQ(dm::keys.banner_now, 0);
    EXPECT_EQ(ed.row(2).substr(0, 6), "     1");  // the field is back
}

// The idle timers on the test clock: a pause before a key costs no time.
// Autosave needs more than 3 seconds idle at one key wait and more than
// 60 x autosave seconds since the last save or load.
TEST(KeyInput, AutosaveWaitsForIdleTimeAndItsMinutes) {
    struct Case {
        int autosave;
        int since_save;  // seconds since the last save when the wait begins
        int pause;       // seconds before the key
        bool saved;
    } cases[] = {
        {1, 0, 62, true},   {1, 0, 61, false},  {0, 0, 600, false},
        {5, 298, 5, true},  {5, 298, 4, false},  // 301 s since the save, idle only 3 s
        {5, 290, 11, false}, {5, 290, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autosave << "/" << c.since_save << "/" << c.pause);
        dmtest::HeadlessEditor ed;
        fs::create_symlink(DALMO_SYSTEM_DIR "/!CLEAR", ed.sysdir() + "/!CLEAR");
        dm::settings.autosave = static_cast<std::int16_t>(c.autosave);
        dm::settings.disp_wait = 100;  // no banner in the way
        dm::keys.save_time = platform::now_seconds() - c.since_save;
        ed.set_line(2, "*idle text");
        const std::int64_t t0 = platform::now_seconds();
        ed.key_after(c.pause, 'x');
        EXPECT_EQ(dm::read_key().code, 'x');
        EXPECT_GE(platform::now_seconds() - t0, c.pause) << "the clock ran to the key";
        EXPECT_EQ(fs::exists(ed.sysdir() + "/DALMO.EDT"), c.saved);
        if (c.saved) {
            EXPECT_GE(dm::keys.save_time, t0 + 4);
        }
    }
}

// The version banner comes after more than 60 x disp_wait seconds without a
// key; the key that ends it is swallowed and the field comes back.
TEST(KeyInput, TheBannerFollowsAnIdlePause) {
    struct Case {
        int disp_wait, pause;
        bool banner;
    } cases[] = {{1, 61, false}, {1, 62, true}, {2, 121, false}, {2, 122, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disp_wait << "/" << c.pause);
        dmtest::HeadlessEditor ed;
        dm::settings.disp_wait = static_cast<std::int16_t>(c.disp_wait);
        const std::size_t printed = std::strlen(dm::printed_log());
        ed.key_after(c.pause, 'x');
        ed.key_after(1, 'y');
        EXPECT_EQ(dm::read_key().code, c.banner ? 'y' : 'x');
        const std::string log = dm::printed_log() + printed;
        EXPECT_EQ(log.find("RUZIDI Ver.6.2") != std::string::npos, c.banner) << log;
        EXPECT_EQ(ed.diff_with_redraw(), "");
    }
}

// The alarm is an idle task of the key reader: drawing the header never
// shows it (nor reads a key).
TEST(KeyInput, AnAlarmInThePastIsShownOnceWhileTheEditorWaits) {
    dmtest::HeadlessEditor ed;
    dm::copy_text(dm::shm->apu_text, "alarm=00:00:00\n");
    dm::draw_header();
    EXPECT_EQ(dm::shm->alarm_given, 0);
    ed.key_after(1, 'a');  // keys other than '#' do not end it
    ed.key('#');
    ed.key('x');
    EXPECT_EQ(dm::read_key().code, 'x');
    EXPECT_EQ(dm::shm->alarm_given, 1);
    EXPECT_EQ(ed.bells(), 1);
    EXPECT_EQ(ed.diff_with_redraw(), "");
    ed.key_after(2, 'y');  // no second alarm
    EXPECT_EQ(dm::read_key().code, 'y');
    EXPECT_EQ(dm::shm->alarm_given, 1);

    dm::shm->alarm_given = 0;
    dm::copy_text(dm::shm->apu_text, "alarm=99:00\n");  // never due
    ed.key_after(2, 'z');
    EXPECT_EQ(dm::read_key().code, 'z');
    EXPECT_EQ(dm::shm->alarm_given, 0);
}

}  // namespace
