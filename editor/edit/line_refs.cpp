#include "editor/edit/line_refs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/key_input.h"
#include "editor/base/params.h"
#include "editor/base/screen.h"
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
    reportf_and_wait(Kind::Info, "\nLine '%s' not found!", text);
}

std::uint16_t line_ref(const char* text, int lower_bound, bool report) {
    const long last = shm->last_line;
    const long low = std::max(1, lower_bound);
    if (is_line_number(text)) {
        const long n = parse_number(text);
        if (n >= low && n <= last) return static_cast<std::uint16_t>(n);
        report_line_not_found(text);
        return 0;
    }
    char key[4] = {};
    for (int i = 0; i < 3 && text[i]; ++i)
        key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    const bool end = std::strcmp(key, "END") == 0;
    const bool cur = std::strcmp(key, "CUR") == 0;
    const std::size_t word = end || cur ? 3 : 1;
    // An offset needs at least two characters after the word or label
    // ("A+" and "z5" have none); the label search and the result use the
    // same offset, so a label line found plus the offset is never below low.
    const bool has_offset = std::strlen(text) >= word + 2;
    const long offset = has_offset ? parse_number(text + word) : 0;
    long base = 0;
    bool found = true;
    if (end) {
        base = last_text_line();
        if (base == 0 && !has_offset) return 0;  // a field without text: no line, no message
    } else if (cur) {
        base = current_line();
    } else {
        const std::uint8_t label = static_cast<std::uint8_t>(text[0]);
        found = false;
        for (long j = std::max(1L, low - offset); j <= last; ++j) {
            if (line_ptr(static_cast<std::uint16_t>(j))[0] == label) {
                base = j;
                found = true;
                break;
            }
        }
    }
    // Whatever its form, a reference resolves within [low, last_line] or
    // not at all: callers such as GOTO take the order of their lines from it.
    const long result = base + offset;
    if (found && result >= low && result <= last) return static_cast<std::uint16_t>(result);
    if (report) report_line_not_found(text);
    return 0;
}

}  // namespace dm
