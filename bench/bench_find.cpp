// The search module on the largest field (85 x (751 + 20) = 65,535 bytes),
// on DM on a terminal, from the Esc on the command line to the repainted
// screen:
// - FIND of a word that stands only at the end of the last line (the
//   module reads the whole field, the window moves to the end and to the
//   word's columns), beside the null module's round trip on the same field
//   (a line NULLMOD);
// - REPLACE of a word that stands on every line below the command (747
//   lines; the module also writes the field to the autosave file first),
//   beside sed s///g of the same lines as a text file.
// Esc is sent as CSI 27 u, so the decoder's wait for a lone ESC is not in
// the figures. The screen has settled when no byte came for 30 ms; those
// 30 ms are not counted.
#include <fstream>

#include "bench/pty_driver.h"
#include "modules/sdk/edit_file_writer.h"

namespace {

constexpr int kRuns = 50;
constexpr int kQuietMs = 30;
constexpr std::uint16_t kEd1 = 85, kEd2 = 751, kEd3 = 20;  // 771 x 85 = 65,535
const std::string kEsc = "\x1b[27u", kDown = "\x1b[B", kUp = "\x1b[A";

std::string filler(int j, const std::string& word) {
    std::string s = "line " + std::to_string(j) + " holds the word " + word + " among other words of text";
    s.resize(kEd1 - 1, ' ');
    return s;
}

// Line 1 FIND, line 2 the null module, lines 3 and 4 the two REPLACE
// lines that turn aaaa into bbbb and back; lines 5 .. 751 hold aaaa, the
// last one also "needle" at its end and a GOTO back to line 1.
bool write_field(const std::filesystem::path& file) {
    std::vector<std::uint8_t> field(static_cast<std::size_t>(kEd2 + kEd3) * kEd1, 0);
    std::vector<std::uint16_t> index(kEd2 + 1u, 0);
    auto put = [&](int j, std::string text) {
        text.resize(kEd1 - 1, ' ');
        std::uint8_t* l = field.data() + static_cast<std::size_t>(j - 1) * kEd1;
        l[0] = '*';
        std::memcpy(l + 1, text.data(), text.size());
    };
    put(1, "FIND needle");
    put(2, "NULLMOD");
    put(3, "REPLACE aaaa bbbb 5 END");
    put(4, "REPLACE bbbb aaaa 5 END");
    for (int j = 5; j < kEd2; ++j) put(j, filler(j, "aaaa"));
    std::string last = "GOTO 1 / aaaa";
    last.resize(kEd1 - 1 - 6, ' ');
    put(kEd2, last + "needle");
    const dalmo_sdk::FieldImage img{field.data(), index.data(), kEd1, kEd2, kEd3};
    return dalmo_sdk::write_edit_file(file.string(), img).empty();
}

// One key and the screen it leaves; the time from the key to the last byte
// of the repaint, or nothing when DM did not answer or the output lacks
// `expect`.
std::optional<double> press(bench::Pty& p, const std::string& key, const std::string& expect = "") {
    const std::size_t mark = p.size();
    const auto sent = bench::Clock::now();
    p.send(key);
    const auto deadline = sent + std::chrono::milliseconds(5000);
    while (p.size() == mark && bench::Clock::now() < deadline) p.pump(100);
    if (p.size() == mark) return std::nullopt;
    const auto settled = p.settle(kQuietMs);
    if (!expect.empty() && p.output().find(expect, mark) == std::string::npos) return std::nullopt;
    return bench::ms_between(sent, settled);
}

}  // namespace

int main() {
    bench::SystemCopy sys;
    const auto module = bench::bench_binary("null_module");
    if (!sys.ok() || !sys.add(module, "!NULLMOD") || !write_field(sys.dir() / "START.EDT")) {
        bench::note("bench_find: no system directory, no " + module.string() + " or no START.EDT");
        return 1;
    }
    bench::Pty p;
    if (!p.start({sys.dm()}, sys.dir()) || !bench::dm_first_frame(p)) {
        bench::note("bench_find: DM did not come up");
        return 1;
    }
    std::vector<double> find_ms, null_ms, replace_ms, sed_ms;
    bool ok = true;
    // The null module on line 2.
    ok = press(p, kDown).has_value();
    for (int i = 0; i < kRuns && ok; ++i) {
        const auto t = press(p, kEsc);
        if (t) null_ms.push_back(*t);
        ok = t.has_value();
    }
    // FIND on line 1 goes to line 751, whose GOTO 1 comes back.
    ok = ok && press(p, kUp).has_value();
    for (int i = 0; i < kRuns && ok; ++i) {
        const auto t = press(p, kEsc, "first on line 751");
        if (t) find_ms.push_back(*t);
        ok = t.has_value() && press(p, kEsc).has_value();
    }
    if (!ok) bench::note("bench_find: FIND or the null module did not answer");
    // REPLACE on lines 3 and 4 in turn.
    bool replaced = ok && press(p, kDown).has_value() && press(p, kDown).has_value();
    for (int i = 0; i < kRuns && replaced; ++i) {
        const bool forth = i % 2 == 0;
        const auto t = press(p, kEsc, "747 replaced");
        if (t) replace_ms.push_back(*t);
        replaced = t.has_value() && press(p, forth ? kDown : kUp).has_value();
    }
    if (ok && !replaced) bench::note("bench_find: REPLACE did not report 747 replaced");
    // The same lines as a text file for sed.
    const std::string sed = bench::find_program("sed");
    const auto text = sys.dir() / "lines.txt", out = sys.dir() / "out.txt";
    {
        std::ofstream f(text);
        for (int j = 5; j <= kEd2; ++j) f << filler(j, "aaaa") << "\n";
    }
    for (int i = 0; i < kRuns && !sed.empty(); ++i) {
        const auto t0 = bench::Clock::now();
        if (!bench::spawn_and_wait("/bin/sh", {"sh", "-c", sed + " s/aaaa/bbbb/g " + text.string() + " > " + out.string()}))
            break;
        sed_ms.push_back(bench::ms_between(t0, bench::Clock::now()));
    }
    auto med = [](const std::vector<double>& v, bool good) {
        return good && v.size() == static_cast<std::size_t>(kRuns) ? bench::fixed(bench::median(v), 2) : std::string("failed");
    };
    bench::print_row("FIND of a word at the end of a 65,535-byte field, Esc to repainted screen (median of 50)", "ms",
                     {{"DM FIND", med(find_ms, ok)}, {"DM null module", med(null_ms, ok)}});
    bench::print_row("REPLACE of a word on 747 lines of a 65,535-byte field, Esc to repainted screen (median of 50)", "ms",
                     {{"DM REPLACE", med(replace_ms, replaced)},
                      {"sh -c sed s///g of the lines", sed.empty() ? std::string("missing") : med(sed_ms, true)}});
    return 0;
}
