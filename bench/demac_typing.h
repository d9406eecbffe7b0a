// The typing demac of the playback benchmarks: 1,000 lines typed as ten
// passes over a field of 100 lines, every fifth character first mistyped and
// taken back with Backspace; each pass goes back to the top with Home
// (column 1, then row 1, then the window's first line). The lines are 70
// characters long (they fit the 72 columns of the window, so that nothing
// wraps: 99 keys a line with its Enter), or 99 (wider than the window: past
// its last column each character is typed after LEFT and RIGHT, which move
// the window one column to the right, so the window scrolls sideways on
// every character there and Home brings it back after Enter). It plays at
// full speed from its first control word on. And the same work as keys for
// vim's -s, so the two can be set side by side.
#pragma once
#include <string>

namespace bench {

constexpr int kTypingPasses = 10;
constexpr int kTypingLines = 100;
constexpr int kTypingWidth = 70;
// Lines wider than the window: they still fit the 100 text columns of the
// shipped field (ed1=101).
constexpr int kWideTypingWidth = 99;
// The text columns of the window on a terminal of 80 columns.
constexpr int kTypingWindowCols = 72;

// The text of every line of one pass: width characters, the pass number in
// front so that each pass overwrites the one before with other text.
inline std::string typing_line(int pass, int width = kTypingWidth) {
    std::string line = "Pass " + std::to_string(pass + 1) + ": ";
    const std::string text = "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. ";
    while (line.size() < static_cast<std::size_t>(width)) line += text;
    line.resize(static_cast<std::size_t>(width));
    return line;
}

// The keys that type a line: every fifth character comes first as a wrong
// one, then Backspace (code 8 for DM and for vim alike), then the right one.
// For DM (scroll set) each character past the window's last column comes
// after LEFT and RIGHT (codes 29 and 28): the window moves one column to the
// right and the cursor stands on that character's column.
inline std::string typing_keys(const std::string& line, bool scroll = false) {
    std::string k;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (scroll && i >= static_cast<std::size_t>(kTypingWindowCols)) k += "\x1d\x1c";
        if (i % 5 == 4) {
            k += line[i] == 'x' ? 'z' : 'x';
            k += '\x08';
        }
        k += line[i];
    }
    return k;
}

// The control word that sets the delay to 0: the demac's first keys.
inline std::string typing_demac_start() { return "\x01T" "tC0@"; }

// The demac's keys: the control word that sets the delay to 0, then the
// passes (Enter after each line but the last of a pass, Home three times at
// its end; a line wider than the window has one Home more in either place,
// for the window's first column). Nothing ends it: the caller appends its
// own end.
inline std::string typing_demac(int width = kTypingWidth) {
    const bool wide = width > kTypingWindowCols;
    std::string d = typing_demac_start();
    for (int pass = 0; pass < kTypingPasses; ++pass) {
        const std::string line = typing_keys(typing_line(pass, width), wide);
        for (int l = 0; l < kTypingLines; ++l) {
            d += line;
            d += l + 1 < kTypingLines ? "\x0d" : "\x0b\x0b\x0b";  // Enter, Home
            if (wide) d += "\x0b";
        }
    }
    return d;
}

// The same passes for vim -s: the first pass typed in insert mode, the other
// nine in replace mode, a line at a time (Esc, + to the next line, R again),
// back to the top with gg; then :qa!.
inline std::string typing_vim_keys(int width = kTypingWidth) {
    std::string k;
    for (int pass = 0; pass < kTypingPasses; ++pass) {
        const std::string line = typing_keys(typing_line(pass, width));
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
