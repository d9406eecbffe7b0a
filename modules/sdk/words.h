// The words of a line, split once for the editor and the modules alike:
// activation, the built-in commands, the edit file header and the modules
// that read the activated line all use split_words, so a command has the
// same words whoever reads it.
#pragma once
#include <cstddef>
#include <cstring>

namespace dalmo_sdk {

// A command has at most this many words; the rest of a longer line is left
// unsplit and is no word of it.
inline constexpr int kMaxCommandWords = 24;
// The small square of code page 437: the command part of a line begins
// right after it.
inline constexpr unsigned char kCommandMark = 0xFE;

// Splits `text`, up to its NUL, in place: blanks and commas separate words,
// several in a row count as one, and leading ones are skipped. A separator
// that ends a word becomes a NUL. At most `max` words: splitting stops at
// the separator after the last of them, and the rest stays as it was.
// Returns the number of words; words[i] points at the first character of
// word i.
inline int split_words(char* text, char** words, int max) {
    int count = 0;
    char* p = text;
    auto separator = [](char c) { return c == ' ' || c == ','; };
    while (*p && count < max) {
        while (*p && separator(*p)) ++p;
        if (!*p) break;
        words[count++] = p;
        while (*p && !separator(*p)) ++p;
        if (!*p) break;
        *p++ = 0;
    }
    return count;
}

// Where the command part of a line of `len` characters (control column
// first) begins: right after the first 0xFE mark, else after the control
// column.
inline std::size_t command_start(const char* line, std::size_t len) {
    const void* mark = std::memchr(line, kCommandMark, len);
    return mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - line) + 1 : 1;
}

// How many of the n words belong to the command: those before the first
// word that is a lone "/" (the rest of the line is a remark).
inline int command_count(char* const* words, int n) {
    for (int i = 0; i < n; ++i)
        if (words[i][0] == '/' && words[i][1] == 0) return i;
    return n;
}

// The words of a command as a built-in command gets them: pointers into the
// text they were split from, the command word first.
class Words {
public:
    Words() = default;
    Words(const char* const* words, int count) : words_(words), count_(count < 0 ? 0 : count) {}
    int size() const { return count_; }
    // Word i, or an empty text past the last one.
    const char* operator[](int i) const { return i >= 0 && i < count_ ? words_[i] : ""; }

private:
    const char* const* words_ = nullptr;
    int count_ = 0;
};

}  // namespace dalmo_sdk
