// The key tester's texts: what the terminal sent, as hex and as text, the
// PC key it became and DM's key code for it. Pure: the labels come from a
// function the caller gives (the key label table).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/codepage.h"
#include "platform/key_code_table.h"
#include "platform/keyboard.h"

namespace keytext {

// One piece of the terminal's input.
struct Entry {
    enum class Kind { Key, NoKey, Interrupt } kind = Kind::Key;
    std::string bytes;
    platform::PcKey key{};
};

inline std::string cut(std::string s, std::size_t width) {
    if (s.size() > width) s = width >= 3 ? s.substr(0, width - 3) + "..." : s.substr(0, width);
    return s;
}

// "1b 5b 31 35 7e"; a long sequence ends in "..." within the width.
inline std::string hex(const std::string& bytes, std::size_t width) {
    std::string out;
    for (unsigned char b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x", b);
        if (!out.empty()) out += ' ';
        out += h;
    }
    return cut(out, width);
}

// The length of the UTF-8 character at p (1 .. 4), and its code point, or
// 0 when the bytes there are no whole character.
inline std::size_t utf8_char(const std::string& s, std::size_t p, char32_t& u) {
    const auto c = static_cast<unsigned char>(s[p]);
    std::size_t need;
    if (c >= 0xC2 && c <= 0xDF) need = 2, u = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) need = 3, u = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) need = 4, u = c & 0x07;
    else return 0;
    if (p + need > s.size()) return 0;
    for (std::size_t i = 1; i < need; ++i) {
        const auto b = static_cast<unsigned char>(s[p + i]);
        if ((b & 0xC0) != 0x80) return 0;
        u = (u << 6) | (b & 0x3F);
    }
    if (u < 0x80 || (need == 3 && u < 0x800) || (need == 4 && u < 0x10000) || u > 0x10FFFF ||
        (u >= 0xD800 && u < 0xE000))
        return 0;
    return need;
}

// A character as the tester writes it: ^X for the control characters, the
// code page 437 character itself otherwise.
inline std::string glyph(std::uint8_t c) {
    if (c < 32) return std::string{'^', static_cast<char>('@' + c)};
    if (c == 127) return "^?";
    return std::string(1, static_cast<char>(c));
}

// The bytes as text (code page 437): printable ASCII as it is, control
// bytes as ^X (ESC is ^[), a UTF-8 character as its code page 437 form
// ('?' when it has none), any other byte as '.'.
inline std::string shown(const std::string& bytes, std::size_t width) {
    std::string out;
    for (std::size_t p = 0; p < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[p]);
        char32_t u = 0;
        if (c < 0x80) {
            out += glyph(c);
            ++p;
        } else if (const std::size_t n = utf8_char(bytes, p, u)) {
            const int cp = platform::unicode_to_cp437(u);
            out += cp >= 32 ? static_cast<char>(cp) : '?';
            p += n;
        } else {
            out += '.';
            ++p;
        }
    }
    return cut(out, width);
}

// The PC key: "97" for a character code, "0 63" for an extended key.
inline std::string pc_key(const Entry& e) {
    if (e.kind != Entry::Kind::Key) return "-";
    if (e.key.ch != 0) return std::to_string(e.key.ch);
    return "0 " + std::to_string(e.key.scan);
}

using LabelOf = std::function<std::string(std::uint8_t code)>;

// DM's key code and what it is: a special code with its label, a character
// with its glyph; or why there is no key code.
inline std::string key_code(const Entry& e, const LabelOf& label_of) {
    switch (e.kind) {
        case Entry::Kind::Interrupt: return "none: Ctrl-C is the interrupt";
        case Entry::Kind::NoKey: {
            char32_t u = 0;
            if (!e.bytes.empty() && utf8_char(e.bytes, 0, u) == e.bytes.size())
                return "none: no code page 437 form";
            return "none: no key DM knows";
        }
        case Entry::Kind::Key: break;
    }
    const platform::TranslatedKey t = platform::translate_key(e.key);
    std::string s = std::to_string(t.code);
    if (!t.special) return s + " char " + glyph(t.code);
    if (t.code == platform::CODE_NONE) return s + " special: no function";
    return s + " special " + label_of(t.code);
}

}  // namespace keytext
