// The command that loads an edit file back, as a user types it on a line:
// every message that tells how to get a field back (the exit, a hang-up,
// REPLACE, the help) names it from here, so that it is one that LOAD
// composes into that very file.
//
// LOAD turns its word into a path (modules/sdk/data_path.h, the editor's
// compose_data_path): with a colon as written, beginning with a dot under
// the system directory, otherwise under the data directory; ".EDT" is added
// unless the last name has a dot. The shortest word that comes back to the
// file wins: ".\NAME" for a file of the system directory (it holds while the
// system does), "NAME" for one of the data directory (only when a data
// directory is given: the next start may have another), else the whole
// path; ".EDT" is left out where LOAD puts it back. Header only: DM and the
// modules both use it.
#pragma once
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace load_back {

namespace detail {

inline bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (prefix.empty() || s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

inline std::size_t last_name_at(std::string_view path) {
    const std::size_t p = path.find_last_of("\\/:");
    return p == std::string_view::npos ? 0 : p + 1;
}

// The word as LOAD should get it: without ".EDT" when LOAD adds it again;
// empty when LOAD would add it to a name that has no extension.
inline std::string without_default_extension(std::string_view word) {
    const std::size_t name = last_name_at(word);
    const std::size_t dot = word.find('.', name);
    if (dot == std::string_view::npos) return {};
    if (dot > name && word.substr(dot) == ".EDT") return std::string(word.substr(0, dot));
    return std::string(word);
}

// A word the activated line keeps whole: no separator (blank, comma), no
// 0xFE (where a command part begins), no control byte, not a lone "/".
inline bool one_word(std::string_view w) {
    if (w.empty() || w == "/") return false;
    for (const char c : w) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ' || b == ',' || b == 0xFE || b < 32) return false;
    }
    return true;
}

}  // namespace detail

// Composed paths of the system hold at most 63 characters.
inline constexpr std::size_t kPathMost = 63;

// The command for the DOS path `file` in a DM of the system directory
// `esysd` (ending with '\') and the data directory `edisk` (empty: none to
// count on). Empty when no word brings LOAD to the file (a blank or a comma
// in its path, a name without an extension, a path too long).
inline std::string command(std::string_view file, std::string_view esysd, std::string_view edisk = {}) {
    using namespace detail;
    if (file.empty() || file.size() > kPathMost) return {};
    std::string best;
    auto offer = [&](std::string_view word) {
        const std::string w = without_default_extension(word);
        if (one_word(w) && (best.empty() || w.size() < best.size())) best = w;
    };
    // A whole path needs its drive: without one LOAD would put it under
    // the data directory.
    if (file.find(':') != std::string_view::npos) offer(file);
    if (!esysd.empty() && esysd.back() == '\\' && starts_with_nocase(file, esysd)) {
        const std::string_view rest = file.substr(esysd.size());
        if (!rest.empty() && rest.find(':') == std::string_view::npos) offer(".\\" + std::string(rest));
    }
    if (starts_with_nocase(file, edisk)) {
        const std::string_view rest = file.substr(edisk.size());
        if (!rest.empty() && rest.find(':') == std::string_view::npos && rest[0] != '.') offer(rest);
    }
    return best.empty() ? std::string() : "LOAD " + best;
}

}  // namespace load_back
