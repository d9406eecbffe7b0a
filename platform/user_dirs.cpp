#include "platform/user_dirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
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

bool make_private_dir(const std::string& host_dir, bool* made) {
    if (made) *made = false;
    for (std::size_t at = 1; at <= host_dir.size(); ++at) {
        if (at < host_dir.size() && host_dir[at] != '/') continue;
        const std::string part = host_dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0) {
            // The last step names the directory itself (with or without
            // its final '/').
            if (made) *made = host_dir.find_first_not_of('/', at) == std::string::npos;
            continue;
        }
        if (errno == EEXIST) continue;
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

namespace {

// The names of the entries of a directory that are regular files (links
// followed); names beginning with a dot are left out.
std::vector<std::string> regular_files(const std::string& dir, bool* any = nullptr) {
    std::vector<std::string> names;
    if (any) *any = false;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (::stat((with_slash(dir) + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (any) *any = true;
        if (n[0] != '.') names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Copies a file to a name that must not exist yet; a copy that fails
// half-way is removed.
bool copy_new_file(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        if (!ok) break;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

}  // namespace

std::vector<std::string> copy_data_set(const std::string& from_dir, const std::string& to_dir) {
    bool holds_files = false;
    regular_files(to_dir, &holds_files);
    std::vector<std::string> copied;
    if (holds_files) return copied;
    for (const std::string& n : regular_files(from_dir))
        if (copy_new_file(with_slash(from_dir) + n, with_slash(to_dir) + n)) copied.push_back(n);
    return copied;
}

std::string unsafe_for_programs(const std::string& host_path) {
    struct stat st;
    if (::stat(host_path.c_str(), &st) != 0) return "it cannot be looked at";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "others may write it";
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return "another user owns it";
    return {};
}

}  // namespace platform
