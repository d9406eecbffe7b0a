#include "platform/shared_region.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The file-size limit (ulimit -f) counts memory files as well. A soft limit
// below the hard one is lifted while the region gets its size, and put back.
bool size_region(int fd, std::size_t size) {
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) return true;
    if (errno != EFBIG) return false;
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0 ||
        (old.rlim_max != RLIM_INFINITY && old.rlim_max < size)) {
        errno = EFBIG;
        return false;
    }
    rlimit lifted = old;
    lifted.rlim_cur = old.rlim_max;
    if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) {
        errno = EFBIG;
        return false;
    }
    const bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    const int e = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    errno = e;
    return ok;
}

}  // namespace

bool create_shared_memory(std::size_t size, SharedMemory& out) {
    // Close-on-exec: only a module, started by run_module, inherits the
    // descriptor. memfd files are created with mode 0600 for the calling
    // user and have no name another process could open.
    int fd = memfd_create("dalmo-region", MFD_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    if (!size_region(fd, size)) {
        int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    out = {fd, p, size};
    return true;
}

bool attach_shared_memory(SharedMemory& out) {
    const char* v = std::getenv(kShmEnv);
    if (!v || !*v) { errno = ENOENT; return false; }
    char* end = nullptr;
    long fd = std::strtol(v, &end, 10);
    if (*end || fd < 0 || fd > 1 << 20) { errno = EBADF; return false; }
    struct stat st{};
    if (fstat(static_cast<int>(fd), &st) != 0) return false;
    std::size_t size = static_cast<std::size_t>(st.st_size);
    if (size == 0) { errno = EINVAL; return false; }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(fd), 0);
    if (p == MAP_FAILED) return false;
    out = {static_cast<int>(fd), p, size};
    return true;
}

void release_shared_memory(SharedMemory& m) {
    if (m.base) munmap(m.base, m.size);
    m = {};
}

}  // namespace platform
