/*
 * Matches field lines against a search text through one case-folding table built at compile time,
 * and splits a command line into words that may hold blanks and commas inside double quotes.
 * Columns count from 1, so a result of 0 means no match and callers can loop until it comes. No
 * state is kept between calls.
 */
#include "modules/find/find_text.h"

#include <array>

namespace find_text {

namespace {

constexpr unsigned char kCommandMark = 0xFE;

// Lower case to upper case, for the letters of code page 437 that have both.
constexpr std::array<std::array<std::uint8_t, 2>, 8> kPairs{{
    {135, 128},  // ç Ç
    {129, 154},  // ü Ü
    {130, 144},  // é É
    {132, 142},  // ä Ä
    {134, 143},  // å Å
    {145, 146},  // æ Æ
    {148, 153},  // ö Ö
    {164, 165},  // ñ Ñ
}};

constexpr std::array<std::uint8_t, 256> make_fold_table() {
    // Starts as the identity, so a byte without a pair matches only itself.
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
    for (const auto& p : kPairs) t[p[0]] = p[1];
    return t;
}

constexpr std::array<std::uint8_t, 256> kFold = make_fold_table();

}  // namespace

std::uint8_t fold(std::uint8_t c) { return kFold[c]; }

std::size_t find_in(const std::uint8_t* line, std::size_t last_col, const std::string& needle, std::size_t from) {
    const std::size_t n = needle.size();
    // Testing n > last_col first keeps the unsigned subtraction from wrapping. With last_col 10
    // and a needle of 3, the last possible start is 8.
    if (n == 0 || from < 1 || n > last_col || from > last_col - n + 1) return 0;
    const std::uint8_t first = fold(static_cast<std::uint8_t>(needle[0]));
    for (std::size_t k = from; k + n - 1 <= last_col; ++k) {
        if (kFold[line[k]] != first) continue;
        std::size_t i = 1;
        while (i < n && kFold[line[k + i]] == kFold[static_cast<std::uint8_t>(needle[i])]) ++i;
        if (i == n) return k;
    }
    return 0;
}

Words quoted_words(const std::string& line) {
    Words out;
    std::size_t i = line.find(static_cast<char>(kCommandMark));
    // Without a mark, reading starts at index 1, past the line's first character.
    i = i == std::string::npos ? 1 : i + 1;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
        if (i >= line.size()) break;
        Word w;
        // Quotes may open inside a word: ab"c d"e gives the one word abc de.
        while (i < line.size() && line[i] != ' ' && line[i] != ',') {
            if (line[i] != '"') {
                w.text += line[i++];
                continue;
            }
            w.quoted = true;
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    out.error = "A text in double quotes has no closing '\"'!";
                    return out;
                }
                if (line[i] == '"') {
                    // A doubled quote stands for one: "a""b" gives a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        w.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                w.text += line[i++];
            }
        }
        // A bare slash ends the words and starts the comment; a quoted one is kept as text, as is
        // an empty "".
        if (!w.quoted && w.text == "/") break;
        out.words.push_back(std::move(w));
    }
    return out;
}

}  // namespace find_text
