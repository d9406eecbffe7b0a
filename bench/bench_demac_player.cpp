// Keys per second through the demac player on the headless backend: the
// typing demac of bench/demac_typing.h (about 100,000 keys, 1,000 lines in
// ten passes over a field of 100 lines), played at full speed from its
// first control word on (median of a few rounds, each on a fresh field).
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/demac_typing.h"
#include "bench/headless_region.h"
#include "editor/app/startup.h"
#include "editor/demac/levels.h"

namespace {

std::string demac_bytes(long& keys) {
    std::string d = bench::typing_demac();
    keys = static_cast<long>(d.size());
    d += "\x01T" "F";  // a letter without meaning ends the playback
    return d;
}

double run_round(const std::string& bytes, long keys) {
    bench::HeadlessRegion region(bench::Shape{});
    if (!region.ok()) return 0;
    std::ofstream(region.dir() / "BENCH.TUT", std::ios::binary) << bytes;
    if (dm::start_demac_words({"TUTOR", "BENCH"}) != 1) return 0;
    const auto t0 = bench::Clock::now();
    int code = 0;
    while (dm::shm->demac_mode != 0) code = dm::main_loop_step(code);
    const double ms = bench::ms_between(t0, bench::Clock::now());
    return keys / (ms / 1000);
}

}  // namespace

int main() {
    long keys = 0;
    const std::string bytes = demac_bytes(keys);
    std::vector<double> speed;
    for (int i = 0; i < 5; ++i) speed.push_back(run_round(bytes, keys));
    bench::print_row("demac keys through the player (" + std::to_string(keys) + " keys, headless)", "keys/s",
                     {{"DM", bench::fixed(bench::median(speed), 0)}});
    return 0;
}
