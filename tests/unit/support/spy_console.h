// A console that stands in for the editor's while it lives, does nothing
// and draws nothing; a test derives from it to watch what it needs
// (frames, flushes, bells) and gets the editor's console back at the end.
#pragma once
#include "editor/base/state.h"
#include "platform/console.h"

namespace dmtest {

class SpyConsole : public platform::Console {
public:
    SpyConsole() : saved_(dm::console) { dm::console = this; }
    ~SpyConsole() override { dm::console = saved_; }
    SpyConsole(const SpyConsole&) = delete;
    SpyConsole& operator=(const SpyConsole&) = delete;
    void flush() override {}
    void flush_throttled() override {}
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
    platform::Console* saved_;
    int bells_ = 0;
};

}  // namespace dmtest
