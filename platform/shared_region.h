// The memory DM shares with its modules: an anonymous memory file (memfd)
// created with access for its own user only, mapped by DM and inherited by
// each module (and no other program), which finds the descriptor in
// DALMO_SHM_FD.
#pragma once
#include <cstddef>

namespace platform {

struct SharedMemory {
    int fd = -1;
    void* base = nullptr;
    std::size_t size = 0;
};

// Creates and maps a zero-filled region; the descriptor is close-on-exec
// (platform/process.h: run_module passes it on). Returns false (errno set;
// EFBIG under a file-size limit smaller than the region) on failure.
bool create_shared_memory(std::size_t size, SharedMemory& out);
// Maps the region named by DALMO_SHM_FD (a module's side).
bool attach_shared_memory(SharedMemory& out);
void release_shared_memory(SharedMemory& m);

inline constexpr const char* kShmEnv = "DALMO_SHM_FD";

}  // namespace platform
