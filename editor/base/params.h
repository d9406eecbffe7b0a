// The system parameter file DALMO.APU: name=value lines, read once into
// apu_text (comments "/ " removed) and looked up by name when needed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dm {

// Values the editor takes over at start-up and SETUP that modules do not
// reach (those live in the shared region).
struct Settings {
    char apu_path[64] = "";      // the parameter file of the start (SETUP's default)
    char saved_edisk[64] = "";   // the data directory on the system drive (F4)
    char last_disk[8] = "Y:";
    char qpath[256] = "";
    std::int16_t insert_type = 0;
    std::int16_t insert_lines = 0;
    std::int16_t disp_wait = 1;
    std::int16_t child_wait = 0;
    std::int16_t autosave = 0;
    std::int16_t space_break = 1;
    char demacpath[64] = "";
    char break_demac[64] = "";
    // A shared (installed) system directory: the DOS paths of the user's own
    // data and temporary directories, the defaults of edisk and tempdisk in
    // place of the system directory's D\ and itself (platform/user_dirs.h).
    std::string user_edisk, user_tempdisk;
    // The directory of the user's own modules (DOS path, empty: none): the
    // parameter user_modules, by default the modules directory of a shared
    // system's user data directory (user_modules_default).
    char user_modules[64] = "";
    std::string user_modules_default;
};
extern Settings settings;

inline constexpr std::size_t kApuCapacity = 1024;

// The environment variable that names, for modules, the parameter file
// read last (the one in force); unset when it could not be opened.
inline constexpr const char* kParamFileEnv = "DALMO_APU";

int read_params(const char* path);
// Copies the value into value (cap bytes, always terminated; a longer value
// is cut). 1 found, 0 not found (value unchanged).
int get_param(const char* name, char* value, std::size_t cap);
// A parameter that sets a size, read wider than 16 bits (held within
// +-99999) so that its limits can refuse it; def when absent.
long param_size(const char* name, long def);
// A parameter as a 16-bit number, or def when absent.
std::int16_t param_number(const char* name, std::int16_t def);
// Decimal conversion as the system does it: spaces, sign, digits; the
// value held within the 16-bit range (platform/bounded_int.h).
long parse_number(const char* text);
void sys_path(char* destination, std::size_t cap, const char* name);

}  // namespace dm
