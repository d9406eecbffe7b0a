/*
 * Translates between code page 437 bytes and Unicode with one 256-entry table, which is indexed
 * directly in one direction and searched through a hash map built from it in the other. The string
 * converters work a character at a time on top of these lookups: one widens each byte to a code
 * point and encodes it, the other decodes and checks UTF-8 before asking for a byte. Both pass
 * control codes below 32 through unchanged, so line feeds and tabs survive although the table
 * holds pictures at those positions.
 */
#include "platform/codepage.h"

#include <array>
#include <unordered_map>

namespace platform {
namespace {

// Code page 437 as the PC's character generator draws it.
constexpr char32_t kTable[256] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Built on the first call and kept for the rest of the run. The look-alikes make it many-to-one:
// Greek beta gives 225, which converts back as the German sharp s, so a round trip may change the
// character.
const std::unordered_map<char32_t, int>& reverse_table() {
    static const std::unordered_map<char32_t, int> map = [] {
        std::unordered_map<char32_t, int> m;
        // Starts at 128 because ASCII is answered without the map, and the pictures of 1 to 31
        // must stay out of it, or a typed arrow would turn into a control code.
        for (int c = 255; c >= 128; --c) m[kTable[c]] = c;
        // Look-alikes that keyboards and other code pages produce.
        m[U'\u03B2'] = 225;  // Greek beta for the German sharp s
        m[U'\u2208'] = 238;  // element of, drawn as epsilon
        m[U'\u00D8'] = 237;  // O with stroke, drawn as phi
        m[U'\u2205'] = 237;
        m[U'\u2126'] = 234;  // ohm sign
        m[U'\u00F8'] = 237;
        // The house lies below the loop's range, so it needs its own entry.
        m[U'\u2302'] = 127;
        return m;
    }();
    return map;
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t c) { return kTable[c]; }

// A raw 127 (DEL) fails the range test and is not in the map, so it gives -1; only U+2302 yields
// byte 127.
int unicode_to_cp437(char32_t u) {
    if (u >= 32 && u < 127) return static_cast<int>(u);
    const auto& m = reverse_table();
    auto it = m.find(u);
    return it == m.end() ? -1 : it->second;
}

bool cp437_has_place(char32_t u) {
    if (unicode_to_cp437(u) > 0) return true;
    // The pictures are missing from the reverse map, so they are looked for here: U+263A gets -1
    // above but matches entry 1. Entry 0 is a space, which the first test has already accepted.
    for (int c = 1; c < 32; ++c)
        if (kTable[c] == u) return true;
    return false;
}

// Does not check its argument: surrogates and values above U+10FFFF must be kept out by the
// caller. U+00E9, for example, becomes C3 A9, and U+2502 becomes E2 94 82.
void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: as a signed char, bytes from 128 up would be negative, pass the
    // control code test and never reach the table.
    for (unsigned char c : text) {
        if (c < 32) out += static_cast<char>(c);
        else append_utf8(out, kTable[c]);
    }
    return out;
}

std::string utf8_to_cp437(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t u;
        int len;
        if (c < 0x80) { u = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { u = c & 0x07; len = 4; }
        else { out += '?'; ++i; continue; }
        // A sequence cut short by the end of the text gives a single '?' for all that is left.
        if (i + len > text.size()) { out += '?'; break; }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) { ok = false; break; }
            u = (u << 6) | (d & 0x3F);
        }
        // Overlong forms and surrogates are not characters: a NUL must not
        // sneak into the text as "\xC0\x80".
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (u < kMin[len] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)) ok = false;
        if (!ok) { out += '?'; ++i; continue; }
        i += len;
        // Must come before the lookup, which has no entry for control codes and would turn a line
        // feed into '?'.
        if (u < 32) { out += static_cast<char>(u); continue; }
        int b = unicode_to_cp437(u);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

}  // namespace platform
