// Bytes on the terminal per typed character: a line of 60 characters typed
// one key at a time (each waits for the program's answer, as a typist's
// keys do), after a warm-up line that takes the peers past their first-key
// repaints. DM's typing starts right after a tick of its header clock, so
// the figure holds what typing costs and not the clock.
#include "bench/pty_driver.h"

namespace {

constexpr std::string_view kWarmUp = "warm up";
constexpr std::string_view kText = "The quick brown fox jumps over the lazy dog; a line of sixty";
static_assert(kText.size() == 60);

bool type_key(bench::Pty& p, char c) {
    const std::size_t before = p.size();
    p.send(std::string_view(&c, 1));
    const auto deadline = bench::Clock::now() + std::chrono::milliseconds(2000);
    while (p.size() == before && bench::Clock::now() < deadline) p.pump(100);
    p.settle(5);
    return p.size() > before;
}

std::string measure(const bench::Peer& peer, const std::filesystem::path& cwd, bool has_clock) {
    bench::Pty p;
    if (!p.start(peer.argv, cwd) || !peer.ready(p)) return "failed";
    for (char c : kWarmUp) type_key(p, c);
    p.send("\r");
    p.settle(50);
    if (has_clock) p.wait_spontaneous(1500, 10);
    const std::size_t before = p.size();
    for (char c : kText)
        if (!type_key(p, c)) return "no echo";
    const double per_key = static_cast<double>(p.size() - before) / static_cast<double>(kText.size());
    return bench::fixed(per_key, 1);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    bench::Cells cells;
    auto dm = bench::dm_peer(sys);
    cells.emplace_back("DM", dm ? measure(*dm, sys.dir(), true) : "failed");
    auto nano = bench::nano_peer();
    cells.emplace_back("nano -I", nano ? measure(*nano, sys.dir(), false) : "missing");
    auto vim = bench::vim_peer();
    cells.emplace_back(vim ? vim->name + " -u NONE" : "vim", vim ? measure(*vim, sys.dir(), false) : "missing");
    bench::print_row("bytes to the terminal per typed character (60 keys)", "bytes", cells);
    return 0;
}
