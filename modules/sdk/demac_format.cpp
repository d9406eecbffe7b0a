/*
 * Classifies special character codes and reads the index at the head of a demac library: a first
 * word, a member count, then one word per member with its name and offset. Bytes come from a
 * callback, so a file and a text in memory go through the same parser. The offsets are checked
 * only once the whole index is read, since its end is not known earlier. A failure leaves a fault
 * text and no entries.
 */
#include "modules/sdk/demac_format.h"

#include <algorithm>

#include "platform/dosfs.h"

namespace demac_format {

// Takes the byte as a value from 0 to 255; a negative value from a signed char matches nothing.
bool is_special_code(int c) {
    switch (c) {
        case 1: case 2: case 5: case 6: case 8: case 9: case 11: case 12: case 13: case 14:
        case 18: case 23: case 26: case 28: case 29: case 30: case 31: case 127: case 128:
        case 144: case 185: case 186: case 187: case 220:
            return true;
        default: return c >= 176 && c <= 183;
    }
}

bool same_member_name(std::string_view a, std::string_view b) { return platform::DosFs::same_name(a, b); }

// The first matching entry wins. The pointer leads into entries, so it is good only while the
// index lives and its entries are unchanged.
const IndexEntry* LibraryIndex::find(std::string_view name) const {
    if (!holds()) return nullptr;
    for (const IndexEntry& e : entries)
        if (same_member_name(e.name, name)) return &e;
    return nullptr;
}

namespace {

// A decimal number of at most `digits` digits (and a '-' before them when
// `sign`), nothing else.
bool decimal(std::string_view s, std::size_t digits, bool sign, long& value) {
    // The sign is not counted among the digits, and a lone "-" fails as empty. On failure value is
    // left untouched.
    const bool negative = sign && !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > digits || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = 0;
    for (char c : s) value = value * 10 + (c - '0');
    if (negative) value = -value;
    return true;
}

}  // namespace

LibraryIndex read_index(const std::function<int()>& next_byte, long size) {
    LibraryIndex index;
    long at = 0;  // bytes read so far
    std::string word;
    const auto next = [&](const char* what) {
        word.clear();
        for (;;) {
            const int c = next_byte();
            if (c < 0) return index.fault = std::string("the file ends inside ") + what, false;
            ++at;
            // The end mark is counted in at but not stored. It is tested before the length, so a
            // word of exactly kWordMax bytes still passes.
            if (c == kWordEnd) return true;
            if (word.size() >= kWordMax) return index.fault = std::string(what) + " is longer than 99 bytes", false;
            word += static_cast<char>(c);
        }
    };
    const auto lie = [&](std::string why) {
        // Entries read before the fault are dropped, so no caller sees half an index.
        index.entries.clear();
        index.fault = std::move(why);
        return index;
    };
    if (!next("the first word") || !next("the member count")) return lie(index.fault);
    long n = 0;
    if (!decimal(word, 9, false, n)) return lie("the member count \"" + word + "\" is no number");
    std::vector<std::string> words;  // the entries as they stand, for a fault
    for (long k = 0; k < n; ++k) {
        if (!next("the index")) return lie(index.fault);
        // The name runs from the mark to the first blank after it; it may be
        // empty (the member of "LIB-").
        const std::size_t blank = word.find(' ', 1);
        IndexEntry e;
        // With x as the mark, "xAB 120" has its blank at 3, giving the name "AB" and the offset
        // 120.
        if (blank == std::string::npos || !decimal(std::string_view(word).substr(blank + 1), 10, true, e.offset))
            return lie("index entry \"" + word + "\" is not a mark, a name, a blank and an offset");
        e.name = word.substr(1, blank - 1);
        index.entries.push_back(std::move(e));
        words.push_back(word);
    }
    index.end = at;
    for (std::size_t k = 0; k < index.entries.size(); ++k) {
        const long offset = index.entries[k].offset;
        // An offset equal to size passes, and a negative one, which the parser accepts, is refused
        // here.
        if (offset < index.end || offset > size)
            return lie("index entry \"" + words[k] + "\": the offset is not within the members");
    }
    return index;
}

LibraryIndex read_index(std::string_view library) {
    std::size_t i = 0;
    // The cast keeps byte 255 from turning into -1, which would read as the end of the library.
    return read_index([&]() { return i < library.size() ? static_cast<unsigned char>(library[i++]) : -1; },
                      static_cast<long>(library.size()));
}

}  // namespace demac_format
