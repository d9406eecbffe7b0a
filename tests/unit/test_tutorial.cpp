// The shipped tutorial (TUT/TUTORIAL.TUT of the built system directory),
// started from its line of the welcome field and played to its end on the
// headless backend with the keys it asks for, as a user answers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/activate/edit_file.h"
#include "editor/app/dispatcher.h"
#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/hooks.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/player.h"
#include "editor/edit/field_display.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/module_io.h"

namespace fs = std::filesystem;
using platform::PcKey;
namespace scan = platform::scan;

namespace {

PcKey ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
PcKey ext(std::uint8_t s) { return {0, s}; }

// What the user presses, in order: the key each step names ("Press ..."),
// the key a prompt names, and any key ('x') at a notice that asks for one.
std::vector<PcKey> answers() {
    const PcKey any = ch('x'), enter = ch('\r'), esc = ch(27);
    std::vector<PcKey> k = {any, ext(scan::Right)};                                // welcome, prompt
    for (std::uint8_t s : {scan::Down, scan::Down, scan::Right, scan::Right, scan::Right, scan::Right,
                           scan::Up, scan::Left, scan::Left, scan::PgDn, scan::PgUp, scan::Home, scan::Home})
        k.push_back(ext(s));                                                      // moving
    for (char c : std::string("Hellp")) k.push_back(ch(c));                       // typing
    k.insert(k.end(), {ch('\b'), ch('o'), ext(scan::Home), ext(scan::End), enter});
    for (char c : std::string("TIME")) k.push_back(ch(c));                        // a command
    k.insert(k.end(), {esc, enter, any});
    k.insert(k.end(), {esc, any, ext(scan::Up), ext(scan::Up), ext(scan::AltF10)});  // SAVE
    k.insert(k.end(), {ext(scan::Down), ext(scan::Down), esc, any});                 // LOAD
    k.insert(k.end(), {ext(scan::F1), any});                                         // help
    k.insert(k.end(), {any, esc});                                                   // TUTOR TUTHELLO
    for (int i = 0; i < 5; ++i) k.push_back(any);                                    // recording, the end
    return k;
}

// The clock when the player gave its last key: the key reader's hook to the
// player, wrapped.
dm::Key (*g_player)(dm::Wait) = nullptr;
std::uint64_t g_ended_at = 0;
dm::Key watched_player(dm::Wait wait) {
    const dm::Key key = g_player(wait);
    if (dm::shm->demac_mode == 0 && g_ended_at == 0) g_ended_at = platform::monotonic_ms();
    return key;
}

// Answers come this far apart on the test clock: more than the tutorial
// plays between two waits, less than the ten seconds a step waits.
constexpr int kAnswerGapMs = 6000;

class Tutorial : public testing::Test {
protected:
    dmtest::HeadlessEditor ed;

    Tutorial() {
        dm::settings.disp_wait = 30000;  // no version banner meanwhile
        const std::string sys = ed.sysdir();
        fs::create_directories(sys + "/TUT");
        fs::create_directories(sys + "/Q");
        for (const char* f : {"TUT/TUTORIAL.TUT", "TUT/TUTHELLO.TUT", "Q/EDQ.HLP", "START.EDT"})
            fs::copy_file(std::string(DALMO_SYSTEM_DIR "/") + f, sys + "/" + f);
        for (const char* m : {"!CLEAR", "CQ"})
            fs::create_symlink(std::string(DALMO_SYSTEM_DIR "/") + m, sys + "/" + m);
    }
    std::string field() const {
        std::string all;
        for (std::uint16_t n = 1; n <= dm::shm->last_line; ++n) all += ed.line(n) + "\n";
        return all;
    }
    int prev_code = 0;
    void step() { prev_code = dm::main_loop_step(prev_code); }

    // The welcome field with the cursor on the tutorial's line.
    void welcome_field() {
        ASSERT_EQ(dm::load_edit_file((std::string(dm::shm->esysd) + "START").c_str()), 1);
        ed.place(1, 23, 1, 1);
        ASSERT_NE(ed.line(23).find("TUTOR TUTORIAL"), std::string::npos) << "the welcome field has no tutorial line";
    }

    // Esc on the current line, then the answers, one every kAnswerGapMs;
    // checks that the tutorial ended after the last answer, no earlier, no
    // wait running out, no wrong key, no message, and that the field, the
    // window and the cursor are as they were.
    void run_with(const std::vector<PcKey>& keys) {
        const std::string before = field();
        const std::uint16_t window[4] = {dm::shm->first_line, dm::shm->cur_row, dm::shm->first_col, dm::shm->cur_col};
        auto& kb = platform::Keyboard::instance();
        kb.open_headless();  // no key left over from a run before
        for (const PcKey& k : keys) kb.inject_after(kAnswerGapMs, k);
        // The key reader reads the keyboard once more when the demac has
        // ended: it gets a key of no effect an hour later.
        kb.inject_after(3600 * 1000, ext(scan::ShiftTab));
        const int bells = ed.bells();
        const std::uint64_t t0 = platform::monotonic_ms();
        bool started = false;
        g_player = dm::hooks.demac_key;
        g_ended_at = 0;
        dm::hooks.demac_key = watched_player;
        {
            dmtest::ModuleIo io;
            dm::dispatch_special(dm::CODE_EXEC);
            started = dm::shm->demac_mode == 2 && dm::shm->demac_display == 0;
            for (int i = 0; i < 5000 && dm::shm->demac_mode != 0; ++i) step();
        }
        dm::hooks.demac_key = g_player;
        EXPECT_TRUE(started) << "TUTOR TUTORIAL did not start";

        ASSERT_EQ(dm::shm->demac_mode, 0) << "the tutorial did not end";
        EXPECT_EQ(dm::shm->demac_level, 0);
        EXPECT_EQ(dm::player.last_message, "");
        EXPECT_FALSE(ed.screen_shows("Press any key!"));
        // Every answer met the wait it was meant for: no wrong key rang the
        // bell, and the tutorial ended after the last answer and before a
        // wait could run out.
        EXPECT_EQ(ed.bells() - bells, 0);
        const std::uint64_t answered = t0 + keys.size() * kAnswerGapMs;
        EXPECT_GE(g_ended_at, answered) << "the tutorial ended before the last answer";
        EXPECT_LT(g_ended_at, answered + kAnswerGapMs) << "a wait ran out";
        EXPECT_TRUE(field() == before) << "the tutorial changed the field";
        EXPECT_EQ(dm::shm->first_line, window[0]);
        EXPECT_EQ(dm::shm->cur_row, window[1]);
        EXPECT_EQ(dm::shm->first_col, window[2]);
        EXPECT_EQ(dm::shm->cur_col, window[3]);
        EXPECT_EQ(dm::screen.notice_text, nullptr);
    }
};

TEST_F(Tutorial, RunsFromTheWelcomeFieldToItsEndAndLeavesTheFieldAsItWas) {
    welcome_field();
    run_with(answers());
    // Its SAVE went to the data directory.
    EXPECT_TRUE(fs::exists(ed.sysdir() + "/TUTORIAL.EDT"));
}

// q at a notice that waits for a key ends the tour the same clean way,
// after what it typed so far.
TEST_F(Tutorial, QEndsItCleanly) {
    welcome_field();
    run_with({ch('q')});
    std::vector<PcKey> keys = answers();
    const auto save = std::find_if(keys.begin(), keys.end(), [](const PcKey& k) { return k.ch == 'T'; });
    keys.erase(save + 8, keys.end());  // up to SAVE and its Esc
    keys.push_back(ch('q'));
    run_with(keys);
    EXPECT_TRUE(fs::exists(ed.sysdir() + "/TUTORIAL.EDT"));
}

// A field without room below its text: the tour says so and ends.
TEST_F(Tutorial, NeedsRoomBelowTheText) {
    welcome_field();
    ed.set_line(90, "*text near the end");
    run_with({ch('x')});
    EXPECT_FALSE(fs::exists(ed.sysdir() + "/TUTORIAL.EDT"));
}

}  // namespace
