// Module round trip: DM's start of a module that only sets its result word
// (table filled, child started on the shared region, waited for, variables
// re-read and mended), against a bare posix_spawn and waitpid of /bin/true.
// The same module started bare (run_module) shows how much of the round trip is the
// start of a program linked with the SDK and what DM adds around it.
#include <fcntl.h>

#include <cstdlib>

#include "bench/headless_region.h"
#include "editor/activate/module_start.h"
#include "editor/base/key_input.h"
#include "platform/process.h"

namespace {

constexpr int kRuns = 200;
constexpr std::size_t kPythonRuns = 20;

}  // namespace

int main() {
    const std::string module = bench::bench_binary("null_module").string();
    bench::HeadlessRegion ed({});
    if (!ed.ok() || !std::filesystem::exists(module) || !ed.link_program(module, "!NULLMOD")) {
        bench::note("bench_module_start: no headless editor or no " + module);
        return 1;
    }
    // DM passes the region's descriptor to its modules only; for the bare
    // spawn the bench lets every child inherit it.
    const char* fd_text = std::getenv(platform::kShmEnv);
    const int shm_fd = fd_text ? std::atoi(fd_text) : -1;
    if (shm_fd >= 0) fcntl(shm_fd, F_SETFD, fcntl(shm_fd, F_GETFD) & ~FD_CLOEXEC);
    std::vector<double> dm_ms, spawn_ms, module_ms;
    bool failed = false;
    for (int i = 0; i < kRuns && !failed; ++i) {
        auto t0 = bench::Clock::now();
        dm::set_module_name("NULLMOD");
        const int result = dm::start_module("!");
        auto t1 = bench::Clock::now();
        const bool spawned = bench::spawn_and_wait("/bin/true", {"/bin/true"});
        auto t2 = bench::Clock::now();
        // The table is filled; the start hands the module the region's
        // descriptor and nothing more: what DM adds around a start is the rest.
        const platform::RunResult rr = platform::run_module(module, {module, std::to_string(dm::shm->table_offset)});
        const bool bare = rr.dos_error == 0 && rr.signal == 0 && rr.exit_status == 0;
        auto t3 = bench::Clock::now();
        failed = result != 1 || !spawned || !bare;
        dm_ms.push_back(bench::ms_between(t0, t1));
        spawn_ms.push_back(bench::ms_between(t1, t2));
        module_ms.push_back(bench::ms_between(t2, t3));
    }
    if (failed) bench::note("bench_module_start: the null module did not give its result");
    // The key labels at start-up: CLEAR reads DALMO.LAB and fills the table.
    const auto system = bench::build_dir() / "system";
    std::vector<double> labels_ms;
    if (ed.link_program(system / "!CLEAR", "!CLEAR") &&
        std::filesystem::copy_file(system / "DALMO.LAB", ed.dir() / "DALMO.LAB")) {
        for (int i = 0; i < kRuns; ++i) {
            auto t0 = bench::Clock::now();
            if (dm::load_key_labels() != 1) break;
            labels_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
        }
    }
    // The example module in Python: what a module in an interpreted
    // language pays at every activation.
    std::vector<double> python_ms;
    if (std::filesystem::exists(system / "!PYDEMO") && ed.link_program(system / "!PYDEMO", "!PYDEMO")) {
        for (std::size_t i = 0; i < kPythonRuns; ++i) {
            auto t0 = bench::Clock::now();
            dm::set_module_name("PYDEMO");
            if (dm::start_module("!") != 2) break;
            python_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
        }
    }
    // The interpreter's own start, found as the module's "#!/usr/bin/env
    // python3" finds it.
    std::vector<double> interpreter_ms;
    for (std::size_t i = 0; i < kPythonRuns; ++i) {
        auto t0 = bench::Clock::now();
        if (!bench::spawn_and_wait("/usr/bin/env", {"env", "python3", "-c", "pass"})) break;
        interpreter_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
    }
    auto median_or = [](const std::vector<double>& v, const char* none) {
        return v.size() == kPythonRuns ? bench::fixed(bench::median(v), 3) : std::string(none);
    };
    bench::print_row("key labels through CLEAR at start-up (median of 200)", "ms",
                     {{"DM load_key_labels", labels_ms.empty() ? "failed" : bench::fixed(bench::median(labels_ms), 3)}});
    bench::print_row("module round trip (median of 200)", "ms",
                     {{"DM start_module", failed ? "failed" : bench::fixed(bench::median(dm_ms), 3)},
                      {"run_module null module", failed ? "failed" : bench::fixed(bench::median(module_ms), 3)},
                      {"posix_spawn /bin/true", bench::fixed(bench::median(spawn_ms), 3)}});
    bench::print_row("a module in Python, !PYDEMO counting lines (median of 20)", "ms",
                     {{"DM start_module", std::filesystem::exists(system / "!PYDEMO") ? median_or(python_ms, "failed")
                                                                                     : std::string("missing")},
                      {"env python3 -c pass", median_or(interpreter_ms, "missing")}});
    return 0;
}
