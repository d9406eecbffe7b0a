// Where an installed system keeps each user's files. A system directory is
// shared when the install rules marked it (the file INSTALLED in it) or when
// the user cannot write it (a read-only file system for root, who may write
// anything else). In a shared one the user's data, temporary files and the
// autosave file go to per-user directories of the XDG base directory rules:
//   data       $XDG_DATA_HOME/dalmo/   (default ~/.local/share/dalmo/)
//   temporary  $XDG_STATE_HOME/dalmo/  (default ~/.local/state/dalmo/)
// The autosave file is state worth keeping, not cache, hence XDG_STATE_HOME.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr char kInstalledMarker[] = "INSTALLED";

// host_dir: the system directory as a host path ending with '/'.
bool system_directory_shared(const std::string& host_dir);

struct UserDirs {
    std::string data, state;  // host paths ending with '/'
};

// The per-user directories from the values of XDG_DATA_HOME, XDG_STATE_HOME
// and HOME (each may be null). A relative XDG value is ignored, as the rules
// say; nullopt when neither it nor an absolute home gives a directory. (HOME
// is not looked up in the password file: the programs are linked
// statically, and the C library's user lookup needs its shared modules.)
std::optional<UserDirs> user_dirs(const char* xdg_data, const char* xdg_state, const char* home);

// Creates a directory and those missing above it, each with mode 0700.
// False (errno set) when it cannot; an existing directory is left as it is.
// made (when given) tells whether the directory itself was created.
bool make_private_dir(const std::string& host_dir, bool* made = nullptr);

// The data set a system ships (the files of its D directory) for a user's
// data directory: copied when that directory holds no file yet
// (directories do not count), which is how a first start finds it. A file
// of the same name is never replaced. The names copied, sorted.
std::vector<std::string> copy_data_set(const std::string& from_dir, const std::string& to_dir);

// Why a directory of the user's own programs may not be used, or empty:
// "others may write it" (its group or everybody), "another user owns it"
// (neither the user nor root). The same holds for a program in it.
std::string unsafe_for_programs(const std::string& host_path);

}  // namespace platform
