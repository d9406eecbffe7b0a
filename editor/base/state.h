// The editor's global state. What the module pointer table reaches lives in
// the shared region (dalmo::Region); the rest is kept in one struct per
// owning area, each declared in the header of its owner. All of it lives for
// the whole run of DM.
#pragma once
#include <cstdint>

#include "modules/sdk/dalmo_region.h"
#include "platform/console.h"

namespace dm {

// The shared region, created at start-up before anything else.
extern dalmo::Region* shm;
// The renderer that shows shm->screen on the terminal (or headless).
extern platform::Console* console;
// Opens the terminal screen when it is first needed. DM opens it while the
// first module (CLEAR, for the key labels) runs, or at the first output or
// key wait before that; tests leave it null and set console themselves.
extern void (*open_screen)();
void ensure_screen();

// The edit field and the shadow index: pointers into the region's arena,
// set by alloc_field. Null before the first field exists.
extern std::uint8_t* field;
extern std::uint16_t* shadow_index;

// Copies a text into a fixed buffer, always terminated, never past it.
void copy_text(char* dst, std::size_t cap, const char* src);
template <std::size_t N>
inline void copy_text(char (&dst)[N], const char* src) { copy_text(dst, N, src); }
void append_text(char* dst, std::size_t cap, const char* src);
template <std::size_t N>
inline void append_text(char (&dst)[N], const char* src) { append_text(dst, N, src); }

}  // namespace dm
