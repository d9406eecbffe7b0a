/*
 * Builds the shared region in a new memory file and fills in its start values. shm is set before
 * the rest because default_attributes writes through it; if the file cannot be made, shm keeps its
 * old value.
 */
#include "editor/base/region.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "editor/base/screen.h"
#include "editor/base/state.h"

namespace dm {

bool create_region(platform::SharedMemory& mem, const char* esysd) {
    if (!platform::create_shared_memory(sizeof(dalmo::Region), mem)) return false;
    // The memory file is zero-filled already: no need to touch every page.
    shm = new (mem.base) dalmo::Region;
    dalmo::Region& r = *shm;
    std::memcpy(r.magic, dalmo::kRegionMagic, sizeof dalmo::kRegionMagic);
    r.layout_version = dalmo::kLayoutVersion;
    r.size = static_cast<std::uint32_t>(mem.size);
    r.editor_pid = static_cast<std::uint32_t>(getpid());
    // The screen code counts er3 + 2 rows and ec3 + 8 columns, here 25 by 80.
    r.er3 = 23;
    r.ec3 = 72;
    r.video.rows = 25;
    r.screen.rows = 25;
    r.screen.cols = dalmo::kScreenCols;
    copy_text(r.esysd, esysd);
    copy_text(r.header_title, "RUZIDI EDITOR   ");
    // One byte short, so that the zero at the end of blanks stays.
    std::memset(r.blanks, ' ', sizeof r.blanks - 1);
    r.msg_top = 1;
    r.msg_shadow = kShadowNormal;
    default_attributes();
    setenv(platform::kShmEnv, std::to_string(mem.fd).c_str(), 1);
    return true;
}

}  // namespace dm
