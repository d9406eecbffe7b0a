// Key-echo latency: one typed character, and the time until it shows up in
// what the program writes to the terminal. DM and nano -I type on an empty
// line; the floor is cat on a raw terminal, which only reads the byte and
// writes it back. Lines are ended every 40 characters so that nothing
// scrolls sideways.
#include "bench/pty_driver.h"

namespace {

constexpr int kKeys = 200;
constexpr int kWarmUp = 10;
constexpr int kLine = 40;

// Letters that no escape sequence, title bar or clock of the peers contains.
constexpr char kLetters[] = {'x', 'z'};

std::string measure(const bench::Peer& peer, const std::filesystem::path& cwd) {
    bench::Pty p;
    if (!p.start(peer.argv, cwd) || !peer.ready(p)) return "failed";
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + kKeys; ++i) {
        if (i > 0 && i % kLine == 0) {
            p.send("\r");
            p.settle(20);
        }
        const char c = kLetters[i % 2];
        const std::size_t mark = p.size();
        const auto sent = bench::Clock::now();
        p.send(std::string_view(&c, 1));
        auto echo = p.wait_for(std::string_view(&c, 1), mark, 2000);
        if (!echo) return "no echo";
        if (i >= kWarmUp) ms.push_back(bench::ms_between(sent, *echo));
        p.settle(5);
    }
    return bench::fixed(bench::median(ms), 3);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    bench::Cells cells;
    auto dm = bench::dm_peer(sys);
    cells.emplace_back("DM", dm ? measure(*dm, sys.dir()) : "failed");
    auto nano = bench::nano_peer();
    cells.emplace_back("nano -I", nano ? measure(*nano, sys.dir()) : "missing");
    cells.emplace_back("cat (raw)", measure(*bench::cat_peer(), sys.dir()));
    bench::print_row("key-echo latency (median of 200 keys)", "ms", cells);
    return 0;
}
