/*
 * Converts between the bytes of a text file and lines of code page 437. decode first runs
 * valid_utf8 over the whole input, so one stray byte makes all of it code page 437, then takes one
 * character at a time and builds the lines while counting what it changed. append_line_utf8 goes
 * the other way for a single line and adds no line end.
 */
#include "modules/sdk/text_file.h"

#include <cstdint>

#include "platform/codepage.h"

namespace text_file {

namespace {

bool is_control(char32_t u) { return u < 32 || u == 127; }

}  // namespace

std::size_t utf8_at(std::string_view b, std::size_t i, char32_t& u) {
    const auto c0 = static_cast<unsigned char>(b[i]);
    if (c0 < 0x80) {
        u = c0;
        return 1;
    }
    // The lead byte sets the length, the first bits of u and the least value that length may
    // encode. E2 82 AC gives n = 3 and u = 2, then 0x82, then 0x20AC. C0 80 gives 0, below 0x80,
    // and is refused. u may be changed even when 0 is returned.
    std::size_t n;
    char32_t min;
    if ((c0 & 0xE0) == 0xC0) {
        n = 2, u = c0 & 0x1F, min = 0x80;
    } else if ((c0 & 0xF0) == 0xE0) {
        n = 3, u = c0 & 0x0F, min = 0x800;
    } else if ((c0 & 0xF8) == 0xF0) {
        n = 4, u = c0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > b.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(b[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        u = (u << 6) | (c & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
    return n;
}

bool valid_utf8(std::string_view bytes) {
    char32_t u;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_at(bytes, i, u);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

int cp437_of(char32_t u) {
    const int c = platform::unicode_to_cp437(u);
    if (c >= 0) return c;
    // Bytes 1 to 31 are tried only when the table has no byte for the character.
    for (int k = 1; k < 32; ++k)
        if (platform::cp437_to_unicode(static_cast<std::uint8_t>(k)) == u) return k;
    return -1;
}

Decoded decode(std::string_view bytes, std::size_t max_lines) {
    Decoded d;
    d.utf8 = valid_utf8(bytes);
    std::size_t i = 0;
    if (d.utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        i = 3;  // a byte order mark is no text
        d.byte_order_mark = true;
    }
    std::string line;
    bool keep = max_lines > 0;
    bool open = false;  // a line has begun and not ended
    auto end_line = [&] {
        ++d.line_count;
        if (keep) d.lines.push_back(line);
        line.clear();
        keep = d.lines.size() < max_lines;
        open = false;
    };
    while (i < bytes.size()) {
        char32_t u;
        if (d.utf8) {
            // This cannot be 0, which would stall the loop: valid_utf8 has accepted every
            // sequence, and the skipped mark is a whole one.
            i += utf8_at(bytes, i, u);
        } else {
            u = static_cast<unsigned char>(bytes[i++]);
        }
        if (u == '\n') {
            end_line();
            continue;
        }
        // Set before the test of keep, so that an unended last line is counted even when not kept:
        // "a\nb" has two lines, "a\n" one.
        open = true;
        if (!keep) continue;
        // i is already past the CR, so bytes[i] is the byte after it. A CR anywhere else falls
        // through to the control characters.
        if (u == '\r' && (i == bytes.size() || bytes[i] == '\n')) {  // CR LF, or a CR that ends the file
            ++d.cr_line_ends;
            continue;
        }
        if (u == '\t') {
            ++d.tabs;
            // Each character is one byte here, so the line's size is its column: at 3 a tab adds 5
            // blanks, at 8 it adds 8.
            line.append(8 - line.size() % 8, ' ');
        } else if (is_control(u)) {
            ++d.control;
            line += u == 0 ? ' ' : static_cast<char>(u);
        } else if (!d.utf8) {
            line += static_cast<char>(u);
        } else if (const int c = cp437_of(u); c >= 0) {
            line += static_cast<char>(c);
        } else {
            ++d.replaced;
            line += kReplacement;
        }
    }
    if (open) end_line();
    return d;
}

void append_line_utf8(std::string& out, std::string_view cp437) {
    for (const char ch : cp437) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127) out += ch;
        else platform::append_utf8(out, c == 0 ? U' ' : platform::cp437_to_unicode(c));
    }
}

}  // namespace text_file
