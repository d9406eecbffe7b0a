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
bool make_private_dir(const std::string& host_dir);

}  // namespace platform
