/*
 * Puts new contents in a file through a temporary one beside it, or writes straight into a target
 * that exists and is not a regular file. Both ways send their bytes through write_all. The first
 * errno met is the one reported; after it the remaining steps are skipped, except that the
 * temporary file is still closed and removed.
 */
#include "modules/sdk/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace replace_file {

namespace {

std::string error_text(int e) { return std::strerror(e); }

// Writes all of data; the errno of the failure, or 0.
int write_all(int fd, std::string_view data) {
    // write may take fewer bytes than offered, so the view shrinks by what went out until it is
    // empty.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::string in_place(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return error_text(errno);
    int e = write_all(fd, data);
    if (::close(fd) != 0 && e == 0) e = errno;
    return e ? error_text(e) : std::string();
}

}  // namespace

std::string write(const std::string& host_path, std::string_view data) {
    std::string target = host_path;
    struct stat st{};
    // rename would replace the link itself, so the path it leads to is worked out first.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real)) target = real;
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return error_text(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return in_place(target, data);

    const std::size_t slash = target.rfind('/');
    // rename cannot cross file systems, hence the target's own directory: /x/a gives /x and the
    // template /x/.a.XXXXXX, /a gives /, and a bare name the current directory.
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return error_text(errno);
    mode_t mode;
    if (exists) {
        // mkstemp opens the file to its owner alone, so the old permission bits must be put back.
        mode = st.st_mode & 07777;
    } else {
        // umask tells the old mask only by setting a new one, so it is restored at once; 022 gives
        // a new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int e = write_all(fd, data);
    if (e == 0 && ::fchmod(fd, mode) != 0) e = errno;
    // Written blocks can still fail to find room on the disk until they are
    // flushed; only a file that is all there may take the old one's place.
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp.c_str());
        return error_text(e);
    }
    return {};
}

}  // namespace replace_file
