// The console of the unit tests: the cells stay in memory, where the tests
// read them; nothing is drawn.
#include "platform/console.h"

namespace platform {
namespace {

class HeadlessConsole final : public Console {
public:
    HeadlessConsole() = default;

    void flush() override { ++flushes_; }
    void flush_throttled() override { ++flushes_; }
    void repaint_all() override {}
    void bell() override { ++bells_; }
    void handle_resize() override {}
    void set_required_size(int, int) override {}
    void release_for_child(bool) override {}
    void reclaim_after_child(bool) override {}
    void shutdown() override {}
    bool is_terminal() const override { return false; }
    int bell_count() const override { return bells_; }

private:
    int flushes_ = 0;
    int bells_ = 0;
};

}  // namespace

std::unique_ptr<Console> make_headless_console(VideoState&) {
    return std::make_unique<HeadlessConsole>();
}

}  // namespace platform
