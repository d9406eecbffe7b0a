// The shipped tutorial (TUT/TUTORIAL.TUT of the built system directory),
// started from its line of the welcome field and played to its end on the
// headless backend with the keys it asks for, as a user answers them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/activate/edit_file.h"
#include "editor/app/dispatcher.h"
#include "editor/base/edit_field.h"
#include "editor/base/key_codes.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/player.h"
#include "editor/edit/char_entry.h"
#include "editor/edit/field_display.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"

namespace fs = std::filesystem;
using platform::PcKey;
namespace scan = platform::scan;

namespace {

// The modules started on the way (CLEAR for SAVE, Q for F1) get standard
// input and output from /dev/null: Q then reads no key as Esc.
class QuietModules {
public:
    QuietModules() {
        const int null = open("/dev/null", O_RDWR);
        in_ = dup(0);
        out_ = dup(1);
        dup2(null, 0);
        dup2(null, 1);
        close(null);
    }
    ~QuietModules() {
        dup2(in_, 0);
        dup2(out_, 1);
        close(in_);
        close(out_);
    }

private:
    int in_, out_;
};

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
    void step() {
        dm::place_cursor(dm::shm->cur_row, dm::shm->cur_col);
        const int code = dm::read_key();
        dm::shm->module_info[0] = 0;
        if (dm::keys.special_key) dm::dispatch_special(code);
        else dm::enter_character(code);
    }
};

TEST_F(Tutorial, RunsFromTheWelcomeFieldToItsEndAndLeavesTheFieldAsItWas) {
    ASSERT_EQ(dm::load_edit_file((std::string(dm::shm->esysd) + "START").c_str()), 1);
    ed.place(1, 23, 1, 1);
    ASSERT_NE(ed.line(23).find("TUTOR TUTORIAL"), std::string::npos) << "the welcome field has no tutorial line";
    const std::string before = field();

    auto& kb = platform::Keyboard::instance();
    const std::vector<PcKey> keys = answers();
    for (const PcKey& k : keys) kb.inject_after(kAnswerGapMs, k);
    // The key reader reads the keyboard once more when the demac has ended:
    // it gets a key of no effect an hour later. A wait that the answers did
    // not meet would take it, and the end the second one.
    constexpr std::uint64_t kHour = 3600 * 1000;
    kb.inject_after(kHour, ext(scan::ShiftTab));
    kb.inject_after(kHour, ext(scan::ShiftTab));
    const int bells = ed.bells();
    const std::uint64_t t0 = platform::monotonic_ms();
    bool started = false;
    {
        QuietModules quiet;
        dm::dispatch_special(dm::CODE_EXEC);  // Esc on the line
        started = dm::shm->demac_mode == 2 && dm::shm->demac_display == 0;
        for (int i = 0; i < 5000 && dm::shm->demac_mode != 0; ++i) step();
    }
    const std::uint64_t took = platform::monotonic_ms() - t0;
    EXPECT_TRUE(started) << "TUTOR TUTORIAL did not start";

    ASSERT_EQ(dm::shm->demac_mode, 0) << "the tutorial did not end";
    EXPECT_EQ(dm::shm->demac_level, 0);
    EXPECT_EQ(dm::player.last_message, "");
    EXPECT_FALSE(ed.screen_shows("Press any key!"));
    // Every answer met the wait it was meant for: no wrong key rang the
    // bell, and the tutorial ended after the last answer, with no wait run
    // out on the way.
    EXPECT_EQ(ed.bells() - bells, 0);
    const std::uint64_t answered = keys.size() * kAnswerGapMs + kHour;
    EXPECT_GE(took, answered) << "the tutorial ended before the last answer";
    EXPECT_LT(took, answered + kAnswerGapMs) << "a wait ran out";
    // The field, the window and the cursor as they were; the notice gone.
    EXPECT_TRUE(field() == before) << "the tutorial changed the field";
    EXPECT_EQ(dm::shm->first_line, 1);
    EXPECT_EQ(dm::shm->cur_row, 23);
    EXPECT_EQ(dm::shm->first_col, 1);
    EXPECT_EQ(dm::shm->cur_col, 1);
    EXPECT_EQ(dm::screen.notice_text, nullptr);
    // Its SAVE went to the data directory.
    EXPECT_TRUE(fs::exists(ed.sysdir() + "/TUTORIAL.EDT"));
}

}  // namespace
