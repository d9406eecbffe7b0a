#include "editor/edit/line_refs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "editor/core/edit_field.h"
#include "editor/core/key_input.h"
#include "editor/core/params.h"
#include "editor/core/screen.h"
#include "editor/edit/line_editing.h"

namespace dm {

bool is_line_number(const char* text) {
    if (text[0] == '0') return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

std::uint16_t last_text_line() {
    for (std::uint16_t j = shm->last_line; j >= 1; --j)
        if (!columns_blank(line_ptr(j), 1, shm->last_col)) return j;
    return 0;
}

void report_line_not_found(const char* text) {
    shm->msg_shadow = '7';
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nLine '%s' not found!", text);
    show_message(screen.sbuf);
    show_message("\nPress any key!");
    direct_key();
}

std::uint16_t line_ref(const char* text, int lower_bound, bool report) {
    const long last = shm->last_line;
    if (is_line_number(text)) {
        const long n = parse_number(text);
        if (n >= lower_bound && n <= last) return static_cast<std::uint16_t>(n);
        report_line_not_found(text);
        return 0;
    }
    char key[4] = {};
    for (int i = 0; i < 3 && text[i]; ++i)
        key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    long base = 0;
    std::size_t word = 3;
    bool found = true;
    if (std::strcmp(key, "END") == 0) {
        base = last_text_line();
    } else if (std::strcmp(key, "CUR") == 0) {
        base = current_line();
    } else {
        // A label: search from where the label line plus the offset is not
        // below the lower bound.
        word = 1;
        const std::uint8_t label = static_cast<std::uint8_t>(text[0]);
        const long offset = text[1] ? parse_number(text + 1) : 0;
        long from = std::max<long>(1, lower_bound - offset);
        found = false;
        for (long j = from; j <= last; ++j) {
            if (line_ptr(static_cast<std::uint16_t>(j))[0] == label) {
                base = j;
                found = true;
                break;
            }
        }
    }
    if (found) {
        if (std::strlen(text) < word + 2) return static_cast<std::uint16_t>(base);
        const long result = base + parse_number(text + word);
        if (result >= lower_bound && result <= last) return static_cast<std::uint16_t>(result);
    }
    if (report) report_line_not_found(text);
    return 0;
}

}  // namespace dm
