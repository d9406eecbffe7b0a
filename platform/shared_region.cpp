#include "platform/shared_region.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool create_shared_memory(std::size_t size, SharedMemory& out) {
    // No MFD_CLOEXEC: the modules inherit the descriptor. memfd files are
    // created with mode 0600 for the calling user and have no name another
    // process could open.
    int fd = memfd_create("dalmo-region", 0);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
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
