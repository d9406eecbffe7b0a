#include "editor/base/params.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/base/key_input.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "platform/bounded_int.h"
#include "platform/dosfs.h"

namespace dm {

Settings settings;

long parse_number(const char* text) {
    // The system's integers are 16 bits wide; a longer run of digits stays
    // at the end of that range rather than wrapping round into it.
    return static_cast<long>(platform::bounded_int(text, INT16_MIN, INT16_MAX));
}

void sys_path(char* destination, std::size_t cap, const char* name) {
    if (std::strchr(name, ':') || std::strchr(name, '\\') || shm->esysd[0] == 0) {
        copy_text(destination, cap, name);
    } else {
        copy_text(destination, cap, shm->esysd);
        append_text(destination, cap, name);
    }
}

int read_params(const char* path) {
    char* text = shm->apu_text;
    text[0] = 0;
    char full[128];
    sys_path(full, sizeof full, path);
    std::FILE* f = platform::DosFs::instance().open(full, "rb");
    // Modules learn from the environment which file the parameters in
    // apu_text came from (SYSTEM reports it): the region has no room for it.
    if (f) setenv(kParamFileEnv, full, 1);
    else unsetenv(kParamFileEnv);
    if (!f) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "\nFile %s missing!", full);
        dos_print(msg);
        direct_key();
        return -1;
    }
    std::size_t n = 0;
    int c;
    // A Ctrl-Z ends a DOS text file: nothing after it is read.
    bool at_eof = false;
    auto next = [&] {
        const int b = at_eof ? EOF : std::fgetc(f);
        if (b == 0x1a) at_eof = true;
        return at_eof ? EOF : b;
    };
    auto fail_large = [&] {
        text[kApuCapacity - 1] = 0;
        std::fclose(f);
        dos_print("\nFile DALMO.APU is too large!");
        press_any_key();
        return -1;
    };
    while ((c = next()) != EOF) {
        if (c == '\r') {
            // Text mode: a carriage return before a line feed is dropped.
            int d = next();
            if (d != '\n') {
                if (d != EOF) std::ungetc(d, f);
            } else {
                c = '\n';
            }
        }
        if (c == '/') {
            int d = next();
            if (d == ' ') {
                while (n > 0 && text[n - 1] == ' ') --n;
                while ((d = next()) != EOF && d != '\n') {
                }
                if (d == EOF) break;
                text[n++] = '\n';
            } else {
                text[n++] = '/';
                if (n >= kApuCapacity) return fail_large();
                if (d == EOF) break;
                if (d == '\r') {
                    int e = next();
                    if (e == '\n') d = '\n';
                    else if (e != EOF) std::ungetc(e, f);
                }
                text[n++] = static_cast<char>(d);
            }
        } else {
            text[n++] = static_cast<char>(c);
        }
        if (n >= kApuCapacity) return fail_large();
    }
    text[n] = 0;
    std::fclose(f);
    return 1;
}

int get_param(const char* name, char* value, std::size_t cap) {
    char key[16];
    if (std::strlen(name) > 14) return 0;
    std::snprintf(key, sizeof key, "%s=", name);
    const char* at = std::strstr(shm->apu_text, key);
    if (!at) return 0;
    at += std::strlen(key);
    const char* end = std::strchr(at, '\n');
    std::size_t len = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
    if (cap == 0) return 1;
    if (len > cap - 1) len = cap - 1;
    std::memcpy(value, at, len);
    value[len] = 0;
    return 1;
}

long param_size(const char* name, long def) {
    char v[kApuCapacity];
    if (!get_param(name, v, sizeof v)) return def;
    return static_cast<long>(platform::bounded_int(v, -99999, 99999));
}

std::int16_t param_number(const char* name, std::int16_t def) {
    char v[kApuCapacity];  // the whole value: a cut one could read as another number
    if (!get_param(name, v, sizeof v)) return def;
    return static_cast<std::int16_t>(parse_number(v));
}

}  // namespace dm
