// The console of the unit tests: the cells stay in memory, where the tests
// read them; nothing is drawn.
#include "platform/console.h"

namespace platform {
namespace {

// Stands in for a terminal by counting flushes and bells and holding two sizes, drawing nothing
// and ignoring the VideoState passed to its factory. set_headless_size changes the pretend size,
// set_required_size the minimum, and too_small compares the two at each call, so the order of the
// setters does not matter. Until a minimum is set it is 0x0, which 80x25 satisfies.
class HeadlessConsole final : public Console {
public:
    HeadlessConsole() = default;

    void flush() override { ++flushes_; }
    void flush_throttled() override { ++flushes_; }
    void repaint_all() override {}
    void bell() override { ++bells_; }
    void handle_resize() override {}
    void set_required_size(int cols, int rows) override {
        req_cols_ = cols;
        req_rows_ = rows;
    }
    void size(int& cols, int& rows) const override {
        cols = cols_;
        rows = rows_;
    }
    bool too_small() const override { return cols_ < req_cols_ || rows_ < req_rows_; }
    void set_size(int cols, int rows) {
        cols_ = cols;
        rows_ = rows;
    }
    void release_for_child(bool) override {}
    void reclaim_after_child(bool) override {}
    void shutdown() override {}
    bool is_terminal() const override { return false; }
    int bell_count() const override { return bells_; }

private:
    int flushes_ = 0;
    int bells_ = 0;
    int cols_ = kScreenCols, rows_ = 25;
    int req_cols_ = 0, req_rows_ = 0;
};

}  // namespace

std::unique_ptr<Console> make_headless_console(VideoState&) {
    return std::make_unique<HeadlessConsole>();
}

void set_headless_size(Console& console, int cols, int rows) {
    // The cast yields null for another kind of console, which is then left as it is.
    if (auto* h = dynamic_cast<HeadlessConsole*>(&console)) h->set_size(cols, rows);
}

}  // namespace platform
