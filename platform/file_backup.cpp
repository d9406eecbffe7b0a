/*
 * Backs up a file by giving it a temporary second name, with a hard link or, failing that, a byte
 * copy, and then renaming that name over the backup. Errors travel as text, and an empty string
 * means success. The file identities compared here fit both routes: a link shares device and
 * inode, while a copy matches by size and modification time.
 */
#include "platform/file_backup.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string copy_file(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::strerror(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int e = errno;
        ::close(in);
        return std::strerror(e);
    }
    // Mode 0600 keeps the copy private until its contents are complete; fchmod then gives it the
    // source's mode.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return std::strerror(e);
    }
    char buf[65536];
    std::string error;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            break;
        }
        // A write may take fewer bytes than asked: if 4096 of 65536 go out, the next starts at buf
        // + 4096 with 61440 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = std::strerror(errno);
                break;
            }
            done += w;
        }
        if (!error.empty()) break;
    }
    // The copy carries the file's time, which tells DM that it holds that file.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times are set after the last write, which would otherwise change them again.
    if (error.empty() && (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0))
        error = std::strerror(errno);
    if (::close(out) != 0 && error.empty()) error = std::strerror(errno);
    ::close(in);
    return error;
}

}  // namespace

FileId file_id(const std::string& path) {
    struct stat st {};
    FileId id;
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime_s = st.st_mtim.tv_sec;
    id.mtime_ns = st.st_mtim.tv_nsec;
    return id;
}

bool FileId::same_file(const FileId& o) const {
    return exists && o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime_s == o.mtime_s &&
           mtime_ns == o.mtime_ns;
}

bool FileId::same_content_as(const FileId& o) const {
    // Inode equality suffices here, so a hard link still matches after the file is written in
    // place.
    return exists && o.exists && ((dev == o.dev && ino == o.ino) || (size == o.size && mtime_s == o.mtime_s &&
                                                                      mtime_ns == o.mtime_ns));
}

std::string keep_as_backup(const std::string& file, const std::string& backup) {
    struct stat st {};
    // With no file to keep, an older backup stays untouched.
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    // Beside the backup, since rename cannot cross file systems.
    const std::string tmp = backup + ".tmp~";
    ::unlink(tmp.c_str());
    std::string error;
    if (::link(file.c_str(), tmp.c_str()) != 0) error = copy_file(file, tmp);
    if (error.empty() && ::rename(tmp.c_str(), backup.c_str()) != 0) error = std::strerror(errno);
    // A rename between two names of one file leaves both: the temporary
    // name goes in every case.
    ::unlink(tmp.c_str());
    return error;
}

}  // namespace platform
