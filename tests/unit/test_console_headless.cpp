#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/headless_editor.h"

namespace {

TEST(ConsoleHeadless, KeepsTheCellsAndCountsBells) {
    static platform::VideoState video;
    video.rows = 25;
    platform::cell_at(video, 25, 80)[0] = 205;
    platform::cell_at(video, 25, 80)[1] = 0x1F;
    platform::cell_at(video, 25, platform::kWideColsMax)[0] = 'x';
    static platform::VideoState before;
    std::memcpy(&before, &video, sizeof video);

    auto con = platform::make_headless_console(video);
    EXPECT_FALSE(con->is_terminal());
    EXPECT_EQ(con->bell_count(), 0);
    con->set_required_size(200, 100);
    con->flush();
    con->flush_throttled();
    con->repaint_all();
    con->handle_resize();
    con->release_for_child(true);
    con->reclaim_after_child();
    con->bell();
    con->bell();
    EXPECT_EQ(con->bell_count(), 2);
    con->shutdown();
    con->shutdown();
    EXPECT_EQ(std::memcmp(&before, &video, sizeof video), 0);
}

// Keys typed after a pause: the test clock runs to each when it is due,
// a wait that ends first moves it by its own length, and the input ends
// only after the last key.
TEST(HeadlessKeyboard, KeysAfterAPauseMoveTheTestClock) {
    dmtest::HeadlessEditor ed;
    auto& kb = platform::Keyboard::instance();
    const std::uint64_t t0 = platform::monotonic_ms();
    kb.inject({'a', 0});
    kb.inject_after(5000, {'b', 0});
    kb.inject({'c', 0});  // queued behind b, typed with it
    kb.inject_after(250, {'d', 0});
    EXPECT_EQ(kb.wait(0), platform::InputEvent::Key);
    EXPECT_EQ(kb.read().ch, 'a');
    EXPECT_FALSE(kb.key_waiting());
    EXPECT_EQ(kb.wait(1200), platform::InputEvent::Timeout);
    EXPECT_EQ(platform::monotonic_ms() - t0, 1200u);
    EXPECT_EQ(kb.wait(-1), platform::InputEvent::Key);
    EXPECT_EQ(platform::monotonic_ms() - t0, 5000u);
    EXPECT_EQ(kb.read().ch, 'b');
    EXPECT_EQ(kb.read().ch, 'c');
    EXPECT_EQ(kb.wait(-1), platform::InputEvent::Key);
    EXPECT_EQ(platform::monotonic_ms() - t0, 5250u);
    EXPECT_EQ(kb.read().ch, 'd');
    EXPECT_EQ(kb.wait(-1), platform::InputEvent::Hangup);
    EXPECT_EQ(platform::monotonic_ms() - t0, 5250u);
}

// The fixture's directory goes however the test ends: with the editor, and
// when the fixture's constructor fails half-way.
TEST(HeadlessFixture, LeavesNoTemporaryDirectory) {
    namespace fs = std::filesystem;
    dmtest::TempDir tmp("dmfixture");
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    {
        dmtest::HeadlessEditor ed;
        fs::create_directories(ed.sysdir() + "/D/SUB");
    }
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    // A field of more than 65,535 bytes cannot be made: the constructor throws.
    EXPECT_ANY_THROW(dmtest::HeadlessEditor({253, 300, 10, 23, 72}));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_FALSE(platform::test_clock_in_use()) << "the real clock is back";
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
