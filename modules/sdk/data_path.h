// A typed file name as the editor turns it into a path, for the modules
// that take file names (LOADP, SAVEP, FILE, TUT): a host word ("/...",
// "./...", "../...", "~/...") is the DOS path of that host file; with a
// colon it stands as written; beginning with a dot it is under the system
// directory (its final backslash dropped); otherwise under the data
// directory. A default
// extension is added unless the last name has a dot of its own (dots in
// directories do not count). The system's paths live in 64-byte buffers,
// so a longer path is refused.
#pragma once
#include <cstring>
#include <string>
#include <string_view>

#include "modules/sdk/module.h"

namespace data_path {

inline constexpr std::size_t kPathCap = 64;

inline std::string region_text(const dalmo_sdk::Module& m, int slot) {
    const char* t = m.text(slot);
    return t ? std::string(t, strnlen(t, kPathCap - 1)) : std::string();
}

// A host word (a name that begins with "/", "./", "../" or "~/") that no
// drive reaches: the message that says so. Empty for every other name.
std::string unreachable(std::string_view name);

// A host word is the DOS path of its host file (the name itself when no
// drive reaches it: see unreachable).
std::string compose(const dalmo_sdk::Module& m, std::string_view name);

// Where the last name of a path begins: after its last '\', '/' or ':'.
inline std::size_t last_name_at(std::string_view path) {
    const std::size_t p = path.find_last_of("\\/:");
    return p == std::string_view::npos ? 0 : p + 1;
}

inline std::string with_default_extension(std::string path, std::string_view ext) {
    if (path.find('.', last_name_at(path)) == std::string::npos) path += ext;
    return path;
}

// The help file a help path (qpath) names: the path itself when its last
// name has an extension, else the path with ".HLP". The help module opens
// it; whoever reports or reads the help file takes it from here.
inline std::string help_file(std::string_view qpath) { return with_default_extension(std::string(qpath), ".HLP"); }

// The path of a typed name with its default extension; false when it does
// not fit the system's path buffers.
// The caller has refused a name that is unreachable() first.
inline bool file_path(const dalmo_sdk::Module& m, std::string_view name, std::string_view ext,
                      std::string& path) {
    path = with_default_extension(compose(m, name), ext);
    return path.size() < kPathCap;
}

// A path in a message of at most `room` characters for it: a path that is
// longer shows "..." and its end, where the file's name is.
inline std::string shown(const std::string& path, std::size_t room) {
    if (path.size() <= room || room < 4) return path;
    return "..." + path.substr(path.size() - (room - 3));
}

// A message that names a path, the path giving way so that the message and
// "  Press any key!" after it fit the 80 columns of the message line.
inline std::string message(const std::string& before, const std::string& path, const std::string& after) {
    const std::size_t used = before.size() + after.size();
    return before + shown(path, used + 16 < 64 ? 64 - used : 16) + after;
}

}  // namespace data_path
