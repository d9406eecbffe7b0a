#include "platform/user_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The XDG directory: the variable when it holds an absolute path, else the
// default below the home directory.
std::optional<std::string> base_dir(const char* xdg, const char* home, const char* below_home) {
    if (xdg && xdg[0] == '/') return with_slash(xdg) + "dalmo/";
    if (home && home[0] == '/') return with_slash(home) + below_home + "dalmo/";
    return std::nullopt;
}

}  // namespace

bool system_directory_shared(const std::string& host_dir) {
    // access() asks with the real user's rights and reports a read-only
    // file system even to root.
    return ::access((host_dir + kInstalledMarker).c_str(), F_OK) == 0 || ::access(host_dir.c_str(), W_OK) != 0;
}

std::optional<UserDirs> user_dirs(const char* xdg_data, const char* xdg_state, const char* home) {
    auto data = base_dir(xdg_data, home, ".local/share/");
    auto state = base_dir(xdg_state, home, ".local/state/");
    if (!data || !state) return std::nullopt;
    return UserDirs{*data, *state};
}

bool make_private_dir(const std::string& host_dir) {
    for (std::size_t at = 1; at <= host_dir.size(); ++at) {
        if (at < host_dir.size() && host_dir[at] != '/') continue;
        const std::string part = host_dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return false;
    }
    struct stat st;
    if (::stat(host_dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace platform
