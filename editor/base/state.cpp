/*
 * Defines the pointers the whole editor works through, opens the screen on first need and copies
 * text into fixed buffers, cutting what does not fit.
 */
#include "editor/base/state.h"

#include <cstring>

namespace dm {

dalmo::Region* shm = nullptr;
platform::Console* console = nullptr;
void (*open_screen)() = nullptr;

void ensure_screen() {
    if (!console && open_screen) open_screen();
}
std::uint8_t* field = nullptr;
std::uint16_t* shadow_index = nullptr;

void copy_text(char* dst, std::size_t cap, const char* src) {
    if (cap == 0) return;
    std::size_t n = src ? strnlen(src, cap - 1) : 0;
    std::memmove(dst, src, n);
    dst[n] = 0;
}

void append_text(char* dst, std::size_t cap, const char* src) {
    std::size_t used = strnlen(dst, cap);
    // No terminator within cap: the last byte becomes one and nothing is appended.
    if (used >= cap) { dst[cap - 1] = 0; return; }
    copy_text(dst + used, cap - used, src);
}

}  // namespace dm
