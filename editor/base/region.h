// The shared region's creation, the same for DM, the tests and the
// benchmarks: a memory file of the region's size with its header (magic,
// layout version, size, the editor's process id), the system directory,
// the window's default shape (so that messages before the parameters are
// read have their message line), the header title, the blanks and the
// default attribute table; its descriptor is published in DALMO_SHM_FD for
// the modules. Sets shm.
#pragma once

#include "platform/shared_region.h"

namespace dm {

// False (errno set) when the memory file cannot be made.
bool create_region(platform::SharedMemory& mem, const char* esysd);

}  // namespace dm
