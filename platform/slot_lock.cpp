#include "platform/slot_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

SlotLock::~SlotLock() { release(); }

SlotLock::SlotLock(SlotLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), place_(std::exchange(other.place_, -1)) {}

SlotLock& SlotLock::operator=(SlotLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        place_ = std::exchange(other.place_, -1);
    }
    return *this;
}

void SlotLock::release() {
    // Closing the description drops its locks.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    place_ = -1;
}

bool SlotLock::held_elsewhere(const std::string& host_path, int place) const {
    // Asked through this lock's own description, its own place shows free;
    // through a new one it would show held.
    const int fd = fd_ >= 0 ? fd_ : ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = place;
    fl.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    if (fd != fd_) ::close(fd);
    return held;
}

int SlotLock::claim(const std::string& host_path, int count) {
    release();
    // Close-on-exec: a child that kept the description would keep the place
    // after this program ended.
    const int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    for (int n = 0; n < count; ++n) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = n;
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            fd_ = fd;
            place_ = n;
            return n;
        }
        if (errno != EAGAIN && errno != EACCES) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
    }
    ::close(fd);
    return -2;
}

}  // namespace platform
