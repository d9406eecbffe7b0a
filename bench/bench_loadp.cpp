// LOADP and SAVEP of a text file that fills the largest field (65,535
// bytes: 253 bytes a line, 258 lines and one shadow line), each from the
// activation of its line to the module's end, against cp of the same file
// (and dd with conv=fsync, since SAVEP flushes its file to the disk before
// it renames it over the old one), and the null module's round trip: what
// any module start costs.
#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "bench/headless_region.h"
#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"

namespace {

constexpr int kRuns = 50;

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int activate_line1(const std::string& command) {
    std::string line = "*" + command;
    line.resize(dm::shm->ed1, ' ');
    dm::write_line(line.c_str(), 1, 0);
    dm::shm->first_line = 1;
    dm::shm->cur_row = 1;
    dm::shm->cur_col = 1;
    return dm::activate();
}

}  // namespace

int main() {
    const auto system = bench::system_dir();
    bench::HeadlessRegion ed({253, 258, 1, 23, 72});
    const std::string null_module = bench::bench_binary("null_module").string();
    if (!ed.ok() || !ed.link_program(system / "CLOADP", "CLOADP") || !ed.link_program(null_module, "!NULLMOD")) {
        bench::note("bench_loadp: no headless editor, CLOADP or null_module");
        return 1;
    }
    // 257 lines of 252 characters below the command line: the whole field.
    // Letters and box drawing take two and three bytes in UTF-8.
    std::string text;
    for (int i = 0; i < 257; ++i) {
        std::string line = "line " + std::to_string(i) + " k\xC3\xA4ytt\xC3\xB6 \xE2\x94\x80\xE2\x94\x80 ";
        while (line.size() < 252 + 2 + 2 * 2) line += static_cast<char>('a' + line.size() % 26);
        text += line + "\n";
    }
    const auto in = ed.dir() / "BENCH.TXT";
    std::ofstream(in, std::ios::binary) << text;
    // A module's messages would wait for a key on a terminal.
    const int null = open("/dev/null", O_RDWR);
    const int saved_in = dup(0);
    dup2(null, 0);

    std::vector<double> load_ms, save_ms, cp_ms, dd_ms, null_ms;
    bool failed = false;
    const std::string cp = bench::find_program("cp"), dd = bench::find_program("dd");
    for (int i = 0; i < kRuns && !failed; ++i) {
        dm::new_field();
        auto t0 = bench::Clock::now();
        failed |= activate_line1("LOADP BENCH") != 1;
        auto t1 = bench::Clock::now();
        failed |= !dm::screen.notice_text ||
                  std::string(dm::screen.notice_text) != "257 lines read, 0 cut, 0 did not fit";
        failed |= activate_line1("SAVEP OUT 2 END") != 1;
        auto t2 = bench::Clock::now();
        if (!cp.empty()) failed |= !bench::spawn_and_wait(cp, {"cp", in.string(), (ed.dir() / "CP.TXT").string()});
        auto t3 = bench::Clock::now();
        if (!dd.empty())
            failed |= !bench::spawn_and_wait(dd, {"dd", "if=" + in.string(), "of=" + (ed.dir() / "DD.TXT").string(),
                                                  "conv=fsync", "status=none"});
        auto t4 = bench::Clock::now();
        dm::set_module_name("NULLMOD");
        failed |= dm::start_module("!") != 1;
        auto t5 = bench::Clock::now();
        load_ms.push_back(bench::ms_between(t0, t1));
        save_ms.push_back(bench::ms_between(t1, t2));
        cp_ms.push_back(bench::ms_between(t2, t3));
        dd_ms.push_back(bench::ms_between(t3, t4));
        null_ms.push_back(bench::ms_between(t4, t5));
    }
    dup2(saved_in, 0);
    close(saved_in);
    close(null);
    if (failed) bench::note("bench_loadp: a run failed");
    if (slurp(ed.dir() / "OUT.TXT") != text) bench::note("bench_loadp: SAVEP did not give the file's bytes back");
    const std::string size = std::to_string(text.size());
    auto peer = [](const std::string& prog, const std::vector<double>& v) {
        return prog.empty() ? std::string("missing") : bench::fixed(bench::median(v), 3);
    };
    bench::print_row("LOADP of a text file filling the largest field (" + size + " bytes)", "ms",
                     {{"LOADP", bench::fixed(bench::median(load_ms), 3)},
                      {"cp", peer(cp, cp_ms)},
                      {"null module", bench::fixed(bench::median(null_ms), 3)}});
    bench::print_row("SAVEP of the same lines (written, fsync'ed, renamed)", "ms",
                     {{"SAVEP", bench::fixed(bench::median(save_ms), 3)},
                      {"cp", peer(cp, cp_ms)},
                      {"dd+fsync", peer(dd, dd_ms)}});
    return 0;
}
