// LOADP and SAVEP of a text file that fills the largest field (65,535
// bytes: 253 bytes a line, 258 lines and one shadow line), each from the
// activation of its line to the module's end, against cp of the same file
// (and dd with conv=fsync, since SAVEP flushes its file to the disk before
// it renames it over the old one), and the null module's round trip: what
// any module start costs. Then LOADP of a CSV file whose records fill the
// same field in columns, beside `column -t -s,` laying the file out, and
// SAVEP of the records back to CSV.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

// A program run with its standard output into a file, waited for.
bool spawn_to_file(const std::string& path, const std::vector<std::string>& argv, const std::string& out) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int e = posix_spawn(&pid, path.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 256 records of 12 fields and a header: laid out, each column 20 wide and
// one blank between, they fill the 252 text columns of 257 lines below the
// command (the header line and the records). Texts, quoted texts with
// commas and quotes, numbers.
std::string bench_csv() {
    std::string csv;
    for (int k = 0; k < 12; ++k) csv += (k ? "," : "") + std::string("column") + std::to_string(k + 1);
    csv += "\n";
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 12; ++k) {
            if (k) csv += ',';
            const std::size_t len = i == k ? 20 : 4 + static_cast<std::size_t>((i * 7 + k * 3) % 17);
            std::string v;
            if (k % 3 == 0) {
                v = std::to_string(i * 1000 + k) + "." + std::to_string(i % 100);
                v = std::string(len > v.size() ? len - v.size() : 0, '1') + v;
            } else {
                while (v.size() < len) v += static_cast<char>('a' + (v.size() + i + k) % 26);
                if (k % 3 == 2) v[len / 2] = ',', v[1] = '"';
            }
            if (v.find_first_of(",\"") == std::string::npos) {
                csv += v;
                continue;
            }
            csv += '"';
            for (char c : v) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
            csv += '"';
        }
        csv += "\n";
    }
    return csv;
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
        failed |= !dm::screen.notice_text || std::string(dm::screen.notice_text) != "257 lines read";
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

    const std::string csv = bench_csv();
    const auto csv_in = ed.dir() / "BENCH.CSV";
    std::ofstream(csv_in, std::ios::binary) << csv;
    std::vector<double> csv_load_ms, csv_save_ms, column_ms;
    bool csv_failed = false;
    const std::string column = bench::find_program("column");
    for (int i = 0; i < kRuns && !csv_failed; ++i) {
        dm::new_field();
        auto t0 = bench::Clock::now();
        csv_failed |= activate_line1("LOADP BENCH.CSV") != 1;
        auto t1 = bench::Clock::now();
        csv_failed |= !dm::screen.notice_text || std::string(dm::screen.notice_text) != "256 records and a header read";
        csv_failed |= activate_line1("SAVEP OUT.CSV") != 1;
        auto t2 = bench::Clock::now();
        if (!column.empty())
            csv_failed |= !spawn_to_file(column, {"column", "-t", "-s,", csv_in.string()},
                                         (ed.dir() / "COLUMN.TXT").string());
        auto t3 = bench::Clock::now();
        csv_load_ms.push_back(bench::ms_between(t0, t1));
        csv_save_ms.push_back(bench::ms_between(t1, t2));
        column_ms.push_back(bench::ms_between(t2, t3));
    }
    dup2(saved_in, 0);
    close(saved_in);
    close(null);
    if (csv_failed) bench::note("bench_loadp: a CSV run failed");
    if (slurp(ed.dir() / "OUT.CSV") != csv) bench::note("bench_loadp: SAVEP did not give the CSV records back");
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
    bench::print_row("LOADP of a CSV filling the largest field in columns (" + std::to_string(csv.size()) +
                         " bytes, 256 records)",
                     "ms",
                     {{"LOADP", bench::fixed(bench::median(csv_load_ms), 3)},
                      {"column -t -s,", peer(column, column_ms)},
                      {"null module", bench::fixed(bench::median(null_ms), 3)}});
    bench::print_row("SAVEP of the same records as CSV", "ms",
                     {{"SAVEP", bench::fixed(bench::median(csv_save_ms), 3)},
                      {"dd+fsync", peer(dd, dd_ms)}});
    return 0;
}
