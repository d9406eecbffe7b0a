#include <gtest/gtest.h>

#include <cstring>

#include "platform/console.h"

namespace {

TEST(ConsoleHeadless, KeepsTheCellsAndCountsBells) {
    static platform::VideoState video;
    video.rows = 25;
    platform::cell_at(video, 25, 80)[0] = 205;
    platform::cell_at(video, 25, 80)[1] = 0x1F;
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

}  // namespace
