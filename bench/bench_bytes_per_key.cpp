// Bytes on the terminal per typed character, at two paces:
//  - at full speed: a line of 60 characters typed one key at a time, each
//    waiting for the program's answer, as a fast typist's keys do;
//  - at a typist's pace, one key every 250 ms: the bytes that arrive in
//    each key's 250 ms, the median over the keys (what one key costs), and
//    their mean (the clock's ticks included);
// each after a warm-up line that takes the peers past their first-key
// repaints. DM's typing starts right after a tick of its header clock, so
// the full-speed figure holds what typing costs and not the clock; the
// clock's tick has a figure of its own.
#include "bench/pty_driver.h"

namespace {

constexpr std::string_view kWarmUp = "warm up";
constexpr std::string_view kText = "The quick brown fox jumps over the lazy dog; a line of sixty";
static_assert(kText.size() == 60);
constexpr int kPaceMs = 250;
constexpr std::size_t kPacedKeys = 24;
constexpr int kTicks = 5;

bool type_key(bench::Pty& p, char c) {
    const std::size_t before = p.size();
    p.send(std::string_view(&c, 1));
    const auto deadline = bench::Clock::now() + std::chrono::milliseconds(2000);
    while (p.size() == before && bench::Clock::now() < deadline) p.pump(100);
    p.settle(5);
    return p.size() > before;
}

// The program ready on an empty line, past the warm-up line.
bool start_typing(bench::Pty& p, const bench::Peer& peer, const std::filesystem::path& cwd, bool has_clock) {
    if (!p.start(peer.argv, cwd) || !peer.ready(p)) return false;
    for (char c : kWarmUp) type_key(p, c);
    p.send("\r");
    p.settle(50);
    if (has_clock) p.wait_spontaneous(1500, 10);
    return true;
}

std::string full_speed(const bench::Peer& peer, const std::filesystem::path& cwd, bool has_clock) {
    bench::Pty p;
    if (!start_typing(p, peer, cwd, has_clock)) return "failed";
    const std::size_t before = p.size();
    for (char c : kText)
        if (!type_key(p, c)) return "no echo";
    const double per_key = static_cast<double>(p.size() - before) / static_cast<double>(kText.size());
    return bench::fixed(per_key, 1);
}

struct Paced {
    std::string median, mean;
};

Paced paced(const bench::Peer& peer, const std::filesystem::path& cwd, bool has_clock) {
    bench::Pty p;
    if (!start_typing(p, peer, cwd, has_clock)) return {"failed", "failed"};
    std::vector<double> bytes;
    double total = 0;
    for (std::size_t k = 0; k < kPacedKeys; ++k) {
        const std::size_t before = p.size();
        const auto t0 = bench::Clock::now();
        p.send(std::string_view(&kText[k], 1));
        for (;;) {
            const int left = static_cast<int>(kPaceMs - bench::ms_between(t0, bench::Clock::now()));
            if (left <= 0) break;
            p.pump(left);
        }
        if (p.output().find(kText[k], before) == std::string::npos) return {"no echo", "no echo"};
        bytes.push_back(static_cast<double>(p.size() - before));
        total += bytes.back();
    }
    return {bench::fixed(bench::median(bytes), 1), bench::fixed(total / static_cast<double>(kPacedKeys), 1)};
}

// The header clock's tick while nothing is typed: the bytes of each frame
// that comes by itself.
std::string clock_tick(const bench::Peer& peer, const std::filesystem::path& cwd) {
    bench::Pty p;
    if (!start_typing(p, peer, cwd, true)) return "failed";
    std::vector<double> ticks;
    for (int i = 0; i < kTicks; ++i) {
        const std::size_t before = p.size();
        if (!p.wait_spontaneous(1500, 10)) return "no tick";
        ticks.push_back(static_cast<double>(p.size() - before));
    }
    return bench::fixed(bench::median(ticks), 1);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    auto dm = bench::dm_peer(sys);
    auto nano = bench::nano_peer();
    auto vim = bench::vim_peer();
    const std::string vim_name = vim ? vim->name + " -u NONE" : "vim";

    bench::Cells fast, median, mean;
    auto run = [&](const std::string& name, const std::optional<bench::Peer>& peer, bool has_clock) {
        if (!peer) {
            for (bench::Cells* c : {&fast, &median, &mean}) c->emplace_back(name, "missing");
            return;
        }
        fast.emplace_back(name, full_speed(*peer, sys.dir(), has_clock));
        const Paced pc = paced(*peer, sys.dir(), has_clock);
        median.emplace_back(name, pc.median);
        mean.emplace_back(name, pc.mean);
    };
    run("DM", dm, true);
    run("nano -I", nano, false);
    run(vim_name, vim, false);
    bench::print_row("bytes to the terminal per typed character, full speed (60 keys)", "bytes", fast);
    bench::print_row("bytes per typed character, one key every 250 ms (median of 24 keys)", "bytes", median);
    bench::print_row("bytes per typed character, one key every 250 ms, clock ticks included (mean)", "bytes", mean);
    bench::print_row("bytes per tick of the header clock, nothing typed (median of 5)", "bytes",
                     {{"DM", dm ? clock_tick(*dm, sys.dir()) : "failed"}});
    return 0;
}
