// The idle tasks at a typist's pace: what the header's column field shows in
// each frame the terminal gets (each flush), as the frame goes out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/app/startup.h"
#include "editor/base/edit_field.h"
#include "editor/base/state.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"
#include "support/spy_console.h"
#include "support/screen_cells.h"

namespace {

class FrameSpy : public dmtest::SpyConsole {
public:
    struct Frame {
        int header, cursor;  // the column the header shows, the cursor's
    };
    void flush() override {
        const std::string digits = dmtest::screen_row(1).substr(3, 3);
        frames.push_back({std::atoi(digits.c_str()), dm::current_column()});
    }
    std::vector<Frame> frames;
};

// A key after a pause shows its column in its own frame; the keys of a fast
// run show only their echo, and the header catches up at the pause after
// the run.
TEST(IdleTasks, TheHeaderColumnGoesOutWithTheKeyOfASlowTypist) {
    struct Key {
        int pause_ms;  // before the key
        bool at_once;  // the key's frame shows its column
    } keys[] = {{300, true}, {250, true}, {30, false}, {30, false}, {30, false}, {400, true}, {250, true}};
    dmtest::HeadlessEditor ed;
    ed.place(1, 1, 1, 1);
    FrameSpy spy;
    for (const Key& k : keys) platform::Keyboard::instance().inject_after(k.pause_ms, {'x', 0});
    platform::Keyboard::instance().inject_after(500, {'x', 0});  // ends the wait after the last
    std::vector<std::size_t> step_starts;
    int prev = 0;
    for (std::size_t i = 0; i <= std::size(keys); ++i) {
        step_starts.push_back(spy.frames.size());
        prev = dm::main_loop_step(prev);
    }
    step_starts.push_back(spy.frames.size());
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(testing::Message() << "key " << i + 1);
        // The first frame of the wait that follows a key carries its echo;
        // the last, just before the next key, what a pause brought.
        const std::size_t first = step_starts[i + 1], last = step_starts[i + 2] - 1;
        ASSERT_LE(first, last);
        EXPECT_EQ(spy.frames[first].cursor, static_cast<int>(i) + 2);
        EXPECT_EQ(spy.frames[first].header == spy.frames[first].cursor, keys[i].at_once);
        const bool pause_follows = i + 1 == std::size(keys) || keys[i + 1].pause_ms > 120;
        EXPECT_EQ(spy.frames[last].header == spy.frames[last].cursor, keys[i].at_once || pause_follows);
    }
}

}  // namespace
