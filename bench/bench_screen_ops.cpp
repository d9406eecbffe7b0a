// What the screen operations cost on a real pseudo-terminal, DM beside
// nano -I and vim -u NONE (nowrap, so that its long lines scroll sideways
// as the others' do) on the same text file of long lines, at 80x24 and at
// 132x43. The text's lines are 252 columns long (DM's window then shows 72
// and 124 text columns), its first line empty to type on.
//
// For each operation: the bytes to the terminal and the latency, from the
// key to the last byte of its answer (the answer has ended when nothing came
// for 30 ms; those are not counted), both the median over the repeats:
//  - a typed character on the empty first line;
//  - PgDn and PgUp in turn (a whole window changes);
//  - Down on the window's bottom row (the text scrolls one line);
//  - End and Home in turn on a line longer than the window (the window
//    scrolls sideways; DM's first Home goes to the window's first column,
//    so its Home is two presses);
//  - a redraw after a module: DM's F3 (the command list) and then Esc,
//    the Esc measured; a module that does not draw (Esc on a line that
//    names one); vim's and nano's Ctrl-L for the peers' own redraw;
//  - a resize by one row and back.
// And the start-up to the first frame at 132x43 on the same file.
#include <fstream>
#include <map>

#include "bench/pty_driver.h"

namespace {

constexpr int kQuietMs = 30;
constexpr int kRepeats = 16;
constexpr int kLineLength = 252;
constexpr int kLines = 200;

struct Size {
    int cols, rows;
    std::string name() const { return std::to_string(cols) + "x" + std::to_string(rows); }
};
constexpr Size kSizes[] = {{80, 24}, {132, 43}};

// Line n (from 2): "L0nn" and words, 252 columns; line 1 is empty.
void write_text(const std::filesystem::path& file) {
    static const char* words[] = {"alpha", "beta",  "gamma", "delta",  "epsilon", "zeta",  "eta",
                                  "theta", "iota",  "kappa", "lambda", "mu",      "nu",    "xi",
                                  "omicron", "pi",  "rho",   "sigma",  "tau",     "upsilon"};
    std::ofstream out(file);
    out << "\n";
    unsigned seed = 7;
    for (int n = 2; n <= kLines; ++n) {
        char head[16];
        std::snprintf(head, sizeof head, "L%03d", n);
        std::string line = head;
        while (static_cast<int>(line.size()) < kLineLength) {
            seed = seed * 1103515245u + 12345u;
            line += ' ';
            line += words[(seed >> 16) % 20];
        }
        line.resize(kLineLength - 1);
        line += 'E';
        out << line << "\n";
    }
}

struct Subject {
    std::string name;
    std::vector<std::string> argv;
    bool is_dm;
};

struct Figure {
    std::vector<double> bytes, ms;
    bool failed = false;
};

// One key (or keys): the bytes of the answer and its latency.
bool press(bench::Pty& p, const std::string& keys, Figure& f) {
    const std::size_t mark = p.size();
    const auto sent = bench::Clock::now();
    p.send(keys);
    const auto deadline = sent + std::chrono::milliseconds(3000);
    while (p.size() == mark && bench::Clock::now() < deadline) p.pump(100);
    if (p.size() == mark) {
        f.failed = true;
        return false;
    }
    const auto settled = p.settle(kQuietMs);
    f.bytes.push_back(static_cast<double>(p.size() - mark));
    f.ms.push_back(bench::ms_between(sent, settled));
    return true;
}

// Keys whose answer is not measured.
void go(bench::Pty& p, const std::string& keys) {
    p.send(keys);
    p.settle(60);
}

// The program on the text, its first frame shown.
bool start(bench::Pty& p, const Subject& s, const std::filesystem::path& dir, const Size& size) {
    if (!p.start(s.argv, dir, size.cols, size.rows)) return false;
    if (!p.wait_for("L003", 0, 10000)) return false;
    p.settle(150);
    return true;
}

const std::string kPgDn = "\x1b[6~", kPgUp = "\x1b[5~", kF3 = "\x1bOR";

std::map<std::string, Figure> run_subject(const Subject& s, const std::filesystem::path& dir, const Size& size) {
    std::map<std::string, Figure> out;
    bench::Pty p;
    auto fresh = [&](Figure& f) {
        if (!start(p, s, dir, size)) f.failed = true;
        return !f.failed;
    };

    Figure& typed = out["typed"];
    if (fresh(typed)) {
        if (s.name.starts_with("vim")) go(p, "i");
        for (int i = 0; i < kRepeats + 2 && press(p, i % 2 ? "z" : "x", typed); ++i) {
        }
        // The first keys are the peers' own first-key repaints.
        typed.bytes.erase(typed.bytes.begin(), typed.bytes.begin() + std::min<std::size_t>(2, typed.bytes.size()));
        typed.ms.erase(typed.ms.begin(), typed.ms.begin() + std::min<std::size_t>(2, typed.ms.size()));
    }

    Figure& page = out["page"];
    if (fresh(page)) {
        go(p, p.cursor_key('B'));
        for (int i = 0; i < kRepeats && press(p, i % 2 ? kPgUp : kPgDn, page); ++i) {
        }
    }

    Figure& scroll = out["scroll"];
    if (fresh(scroll)) {
        // Down to the bottom row of every peer's window, and one more.
        std::string downs;
        for (int i = 0; i < size.rows; ++i) downs += p.cursor_key('B');
        go(p, downs);
        for (int i = 0; i < kRepeats && press(p, p.cursor_key('B'), scroll); ++i) {
        }
    }

    Figure& side = out["side"];
    if (fresh(side)) {
        go(p, p.cursor_key('B'));
        const std::string home = s.is_dm ? p.cursor_key('H') + p.cursor_key('H') : p.cursor_key('H');
        for (int i = 0; i < kRepeats && press(p, i % 2 ? home : p.cursor_key('F'), side); ++i) {
        }
    }

    Figure& module = out["module"];
    Figure& quiet_module = out["quiet module"];
    if (fresh(module)) {
        go(p, p.cursor_key('B'));
        if (s.is_dm) {
            for (int i = 0; i < kRepeats / 2; ++i) {
                const std::size_t mark = p.size();
                p.send(kF3);
                // The command list is up when it shows its words.
                if (!p.wait_for("Commands:", mark, 5000)) {
                    module.failed = true;
                    break;
                }
                p.settle(60);
                if (!press(p, "\x1b", module)) break;
            }
            // Line 1 names the module that draws nothing.
            go(p, p.cursor_key('A') + "NULLMOD");
            for (int i = 0; i < kRepeats / 2 && press(p, "\x1b[27u", quiet_module); ++i) {
            }
        } else {
            for (int i = 0; i < kRepeats / 2 && press(p, "\x0c", module); ++i) {
            }
        }
    }

    Figure& resize = out["resize"];
    if (fresh(resize)) {
        for (int i = 0; i < kRepeats; ++i) {
            const std::size_t mark = p.size();
            const auto sent = bench::Clock::now();
            p.resize(size.cols, size.rows - (i % 2 ? 0 : 1));
            const auto deadline = sent + std::chrono::milliseconds(3000);
            while (p.size() == mark && bench::Clock::now() < deadline) p.pump(100);
            if (p.size() == mark) {
                resize.failed = true;
                break;
            }
            const auto settled = p.settle(kQuietMs);
            resize.bytes.push_back(static_cast<double>(p.size() - mark));
            resize.ms.push_back(bench::ms_between(sent, settled));
        }
    }
    p.stop();
    return out;
}

std::string cell(const Figure& f, bool bytes) {
    if (f.failed && f.bytes.empty()) return "failed";
    if (f.bytes.empty()) return "-";
    return bytes ? bench::fixed(bench::median(f.bytes), 0) : bench::fixed(bench::median(f.ms), 2);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    const auto module = bench::bench_binary("null_module");
    if (!sys.ok() || !sys.add(module, "!NULLMOD")) {
        bench::note("bench_screen_ops: no system directory or no " + module.string());
        return 1;
    }
    const auto text = sys.dir() / "wide.txt";
    write_text(text);

    std::vector<Subject> subjects{{"DM", {sys.dm(), text.string()}, true}};
    if (auto nano = bench::find_program("nano"); !nano.empty())
        subjects.push_back({"nano -I", {nano, "-I", text.string()}, false});
    for (const char* name : {"vim", "vim.tiny"}) {
        const std::string vim = bench::find_program(name);
        if (vim.empty()) continue;
        subjects.push_back({std::string(name) + " -u NONE",
                            {vim, "-u", "NONE", "-N", "-i", "NONE", "-n", "-c", "set nowrap", text.string()},
                            false});
        break;
    }

    const std::pair<const char*, const char*> ops[] = {
        {"typed", "one typed character"},
        {"page", "PgDn / PgUp"},
        {"scroll", "Down at the window's bottom row"},
        {"side", "End / Home along a line of 252"},
        {"module", "redraw after a module (DM: F3, Esc; peers: Ctrl-L)"},
        {"quiet module", "Esc on a module that draws nothing"},
        {"resize", "resize by one row"},
    };
    for (const Size& size : kSizes) {
        std::vector<std::map<std::string, Figure>> results;
        for (const Subject& s : subjects) results.push_back(run_subject(s, sys.dir(), size));
        for (const auto& [key, label] : ops) {
            bench::Cells bytes, ms;
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                const auto it = results[i].find(key);
                if (it == results[i].end() || (it->second.bytes.empty() && !it->second.failed)) continue;
                bytes.emplace_back(subjects[i].name, cell(it->second, true));
                ms.emplace_back(subjects[i].name, cell(it->second, false));
            }
            bench::print_row(std::string(label) + ", " + size.name() + " (median)", "bytes", bytes);
            bench::print_row(std::string(label) + ", " + size.name() + " (median)", "ms", ms);
        }
    }

    // Start-up on the text at 132x43: to the first frame, that has rested 50 ms.
    bench::Cells startup;
    for (const Subject& s : subjects) {
        std::vector<double> ms;
        for (int run = 0; run < 10; ++run) {
            bench::Pty p;
            if (!p.start(s.argv, sys.dir(), 132, 43) || !p.wait_for("L003", 0, 10000)) break;
            ms.push_back(bench::ms_between(p.started_at(), p.settle(50)));
        }
        startup.emplace_back(s.name, ms.empty() ? "failed" : bench::fixed(bench::median(ms), 2));
    }
    bench::print_row("start-up to first frame on the text, 132x43 (median of 10)", "ms", startup);
    return 0;
}
