// T2 of paragraphs of 100 to 769 lines in the largest field (85 columns,
// 770 lines: 65,535 bytes), each from the activation of its line to the
// module's end, against `fmt -w 84` of the same lines as a text file. The
// paragraph's lines stand filled to 84 columns with single blanks, so T2
// justifies each of them and the line count stays. The floor beside it: the
// null module's round trip (activated the same way) and one pass over the
// paragraph's bytes in this process.
#include <fcntl.h>
#include <spawn.h>

#include <cstring>
#include <fstream>

#include "bench/headless_region.h"
#include "editor/activate/activation.h"
#include "editor/activate/module_start.h"

namespace {

constexpr int kRuns = 21;
volatile unsigned sink;  // keeps the pass over the bytes
constexpr std::uint16_t kEd1 = 85, kEd2 = 770, kEd3 = 1, kWidth = kEd1 - 1;

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

std::string figures(const std::vector<double>& v) {
    return bench::fixed(bench::median(v), 3) + " (min " + bench::fixed(minimum(v), 3) + ")";
}

// Words of 1 to 12 letters, the short ones more often, as in prose; a
// comma or a full stop now and then.
std::vector<std::string> make_words(std::size_t count) {
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned len = 1 + (next() % 7 + next() % 6);
        std::string w;
        for (unsigned k = 0; k < len; ++k) w += static_cast<char>('a' + next() % 26);
        if (next() % 11 == 0) w += next() % 2 ? "," : ".";
        words.push_back(w);
    }
    return words;
}

// The words filled to `width` columns with single blanks, `count` lines.
std::vector<std::string> make_lines(std::size_t count, unsigned width) {
    const std::vector<std::string> words = make_words(count * 16);
    std::vector<std::string> lines(1);
    for (const std::string& w : words) {
        std::string& l = lines.back();
        if (l.empty()) l = w;
        else if (l.size() + 1 + w.size() <= width) l += " " + w;
        else {
            if (lines.size() == count) break;
            lines.push_back(w);
        }
    }
    return lines;
}

void put_line(std::uint16_t n, const std::string& text) {
    std::uint8_t* p = dm::line_ptr(n);
    std::memset(p, ' ', kEd1);
    p[0] = '*';
    std::memcpy(p + 1, text.data(), std::min<std::size_t>(text.size(), kEd1 - 1u));
}

int activate_line1(const std::string& command) {
    put_line(1, command);
    dm::shm->first_line = 1;
    dm::shm->cur_row = 1;
    dm::shm->first_col = 1;
    dm::shm->cur_col = 1;
    return dm::activate();
}

// The program with the file as its argument, its output to /dev/null.
bool run_to_null(const std::string& path, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    const auto system = bench::system_dir();
    bench::HeadlessRegion ed({kEd1, kEd2, kEd3, 23, 72});
    if (!ed.ok() || !ed.link_program(system / "CTRIM", "CTRIM") ||
        !ed.link_program(bench::bench_binary("null_module"), "!NULLMOD")) {
        bench::note("bench_trim: no headless editor, CTRIM or null_module in " + system.string());
        return 1;
    }
    const std::string fmt = bench::find_program("fmt");
    const int null = open("/dev/null", O_RDWR);
    const int saved_in = dup(0);
    dup2(null, 0);

    const std::size_t sizes[] = {100, 200, 400, kEd2 - 1};
    const std::size_t bytes = static_cast<std::size_t>(kEd1) * (kEd2 + kEd3);
    for (const std::size_t count : sizes) {
        const std::vector<std::string> lines = make_lines(count, kWidth);
        const auto file = ed.dir() / ("para" + std::to_string(count) + ".txt");
        std::ofstream out(file);
        for (const std::string& l : lines) out << l << "\n";
        out.close();
        dm::new_field();
        for (std::size_t j = 0; j < lines.size(); ++j) put_line(static_cast<std::uint16_t>(j + 2), lines[j]);
        put_line(1, "T2");
        const std::vector<std::uint8_t> field(dm::field, dm::field + bytes);
        const std::vector<std::uint16_t> index(dm::shadow_index, dm::shadow_index + kEd2 + 1);

        std::vector<double> t2_ms, fmt_ms, null_ms, pass_ms;
        bool failed = false;
        unsigned sum = 0;
        for (int i = 0; i < kRuns && !failed; ++i) {
            std::memcpy(dm::field, field.data(), bytes);
            std::memcpy(dm::shadow_index, index.data(), index.size() * sizeof index[0]);
            auto t0 = bench::Clock::now();
            failed |= activate_line1("T2") != 1;
            auto t1 = bench::Clock::now();
            // Justified: the first line ends at the width, the lines below
            // stay where they were.
            failed |= dm::line_ptr(2)[kWidth] == ' ';
            if (lines.size() + 2 <= kEd2) failed |= dm::line_ptr(static_cast<std::uint16_t>(lines.size() + 2))[1] != ' ';
            if (!fmt.empty()) failed |= !run_to_null(fmt, {"fmt", "-w", std::to_string(kWidth), file.string()});
            auto t2 = bench::Clock::now();
            failed |= activate_line1("NULLMOD") != 1;
            auto t3 = bench::Clock::now();
            const std::uint8_t* p = field.data() + kEd1;
            for (std::size_t k = 0; k < lines.size() * kEd1; ++k) sum += p[k] == ' ';
            auto t4 = bench::Clock::now();
            t2_ms.push_back(bench::ms_between(t0, t1));
            fmt_ms.push_back(bench::ms_between(t1, t2));
            null_ms.push_back(bench::ms_between(t2, t3));
            pass_ms.push_back(bench::ms_between(t3, t4));
        }
        if (failed) bench::note("bench_trim: a run failed (" + std::to_string(count) + " lines)");
        bench::print_row("T2 of a paragraph of " + std::to_string(lines.size()) + " lines (" +
                             std::to_string(lines.size() * kEd1 / 1000) + " KB), median (min) of 21",
                         "ms",
                         {{"T2", failed ? std::string("failed") : figures(t2_ms)},
                          {"fmt -w 84", fmt.empty() ? std::string("missing") : figures(fmt_ms)},
                          {"null module", figures(null_ms)},
                          {"one pass", figures(pass_ms)}});
        sink = sum;
    }
    dup2(saved_in, 0);
    close(saved_in);
    close(null);
    return 0;
}
