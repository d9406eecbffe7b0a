// The typing demac of the playback benchmarks: 1,000 lines of 70 characters
// (they fit the 72 columns of the window, so that nothing wraps) typed as
// ten passes over a field of 100 lines, every fifth character first mistyped
// and taken back with Backspace, so that a line costs 99 keys with its
// Enter; each pass goes back to the top with Home (column 1, then row 1,
// then the window's first line). It plays at full speed from its first
// control word on. And the same work as keys for vim's -s, so the two can be
// set side by side.
#pragma once
#include <string>

namespace bench {

constexpr int kTypingPasses = 10;
constexpr int kTypingLines = 100;

// The text of every line of one pass: 70 characters, the pass number in
// front so that each pass overwrites the one before with other text.
inline std::string typing_line(int pass) {
    std::string line = "Pass " + std::to_string(pass + 1) + ": ";
    const std::string text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. ";
    while (line.size() < 70) line += text;
    line.resize(70);
    return line;
}

// The keys that type a line: every fifth character comes first as a wrong
// one, then Backspace (code 8 for DM and for vim alike), then the right one.
inline std::string typing_keys(const std::string& line) {
    std::string k;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i % 5 == 4) {
            k += line[i] == 'x' ? 'z' : 'x';
            k += '\x08';
        }
        k += line[i];
    }
    return k;
}

// The demac's keys: the control word that sets the delay to 0, then the
// passes (Enter after each line but the last of a pass, Home three times at
// its end). Nothing ends it: the caller appends its own end.
inline std::string typing_demac() {
    std::string d = "\x01T" "tC0@";
    for (int pass = 0; pass < kTypingPasses; ++pass) {
        const std::string line = typing_keys(typing_line(pass));
        for (int l = 0; l < kTypingLines; ++l) {
            d += line;
            d += l + 1 < kTypingLines ? "\x0d" : "\x0b\x0b\x0b";  // Enter, Home
        }
    }
    return d;
}

// The same passes for vim -s: the first pass typed in insert mode, the other
// nine in replace mode, a line at a time (Esc, + to the next line, R again),
// back to the top with gg; then :qa!.
inline std::string typing_vim_keys() {
    std::string k;
    for (int pass = 0; pass < kTypingPasses; ++pass) {
        const std::string line = typing_keys(typing_line(pass));
        k += pass == 0 ? "i" : "R";
        for (int l = 0; l < kTypingLines; ++l) {
            k += line;
            if (l + 1 == kTypingLines) k += "\x1bgg";
            else if (pass == 0) k += "\r";
            else k += "\x1b+R";
        }
    }
    k += ":qa!\r";
    return k;
}

}  // namespace bench
