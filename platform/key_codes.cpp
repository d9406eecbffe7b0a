// Keys as the PC keyboard gave them: a function key's scan code with its
// modifiers, a typed character in code page 437, Ctrl and Alt with a
// character key, and the kitty protocol's key numbers.
#include "platform/key_codes.h"

#include <cstring>

#include "platform/codepage.h"

namespace platform::key_codes {

namespace {

struct FnScans {
    std::uint8_t plain, shift, ctrl, alt;
};

// The PC enhanced keyboard's codes; Shift changes nothing on the cursor keys.
FnScans scans_of(Fn f) {
    int i = static_cast<int>(f) - static_cast<int>(Fn::F1);
    if (i >= 0 && i < 10) {
        auto s = static_cast<std::uint8_t>(i);
        return {static_cast<std::uint8_t>(scan::F1 + s), static_cast<std::uint8_t>(scan::ShiftF1 + s),
                static_cast<std::uint8_t>(scan::CtrlF1 + s), static_cast<std::uint8_t>(scan::AltF1 + s)};
    }
    switch (f) {
        case Fn::Home: return {scan::Home, scan::Home, scan::CtrlHome, 151};
        case Fn::Up: return {scan::Up, scan::Up, 141, 152};
        case Fn::PgUp: return {scan::PgUp, scan::PgUp, scan::CtrlPgUp, 153};
        case Fn::Left: return {scan::Left, scan::Left, scan::CtrlLeft, 155};
        case Fn::Keypad5: return {scan::Keypad5, scan::Keypad5, 143, scan::Keypad5};
        case Fn::Right: return {scan::Right, scan::Right, scan::CtrlRight, 157};
        case Fn::End: return {scan::End, scan::End, scan::CtrlEnd, 159};
        case Fn::Down: return {scan::Down, scan::Down, 145, 160};
        case Fn::PgDn: return {scan::PgDn, scan::PgDn, scan::CtrlPgDn, 161};
        case Fn::Ins: return {scan::Ins, scan::Ins, 146, 162};
        case Fn::Del: return {scan::Del, scan::Del, 147, 163};
        default: return {0, 0, 0, 0};
    }
}

// The scan code that Alt with this character's key gives on a US PC
// keyboard (Alt-digits have their own codes), or 0.
std::uint8_t alt_scan(char32_t c) {
    static constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                            "\\zxcvbnm,./"};
    static constexpr const char* kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                               "|ZXCVBNM<>?"};
    static constexpr int kFirst[] = {2, 16, 30, 43};
    if (c <= 32 || c >= 127) return 0;
    for (int r = 0; r < 4; ++r) {
        for (const char* row : {kRows[r], kShifted[r]}) {
            const char* hit = std::strchr(row, static_cast<int>(c));
            if (!hit) continue;
            int make = kFirst[r] + static_cast<int>(hit - row);
            return static_cast<std::uint8_t>(r == 0 ? make + 118 : make);
        }
    }
    return 0;
}

}  // namespace

Token nothing(std::size_t len, bool sequence) {
    Token t;
    t.length = len;
    t.sequence = sequence;
    return t;
}

Token char_token(std::size_t len, std::uint8_t ch, bool sequence) {
    Token t = nothing(len, sequence);
    t.kind = Token::Kind::Key;
    t.key = PcKey{ch, 0};
    return t;
}

Token ext_token(std::size_t len, std::uint8_t scan_code, bool sequence) {
    Token t = nothing(len, sequence);
    t.kind = Token::Kind::Key;
    t.key = PcKey{0, scan_code};
    return t;
}

namespace {

Token special_token(std::size_t len, Token::Kind kind, bool sequence) {
    Token t = nothing(len, sequence);
    t.kind = kind;
    return t;
}

}  // namespace

// The PC gives Alt first, then Ctrl, then Shift their say.
Token fn_token(Fn f, unsigned mods, std::size_t len) {
    mods &= kModMask;
    if (f == Fn::F11 || f == Fn::F12) return nothing(len);
    if (f == Fn::Tab) {
        if (mods & kAltLike) return ext_token(len, 165, true);
        if (mods & kCtrl) return ext_token(len, 148, true);
        if (mods & kShift) return ext_token(len, scan::ShiftTab, true);
        return char_token(len, 9, true);
    }
    const FnScans s = scans_of(f);
    if (mods & kAltLike) return ext_token(len, s.alt, true);
    if (mods & kCtrl) return ext_token(len, s.ctrl, true);
    if (mods & kShift) return ext_token(len, s.shift, true);
    return ext_token(len, s.plain, true);
}

Token alt_char(unsigned char c, std::size_t len) {
    const std::uint8_t s = alt_scan(c);
    return s ? ext_token(len, s, false) : char_token(len, c, false);
}

// A typed Unicode character. The code page's pictures for the codes that
// act as keys (Backspace, Tab, Enter, Esc, Ctrl-C) are refused rather than
// turned into those keys.
Token codepoint_token(char32_t u, std::size_t len, bool sequence) {
    if (u == 3) return special_token(len, Token::Kind::Interrupt, sequence);
    if (u == 0) return nothing(len, sequence);
    if (u == 127 || u == 8) return char_token(len, 8, sequence);
    if (u < 32) return char_token(len, static_cast<std::uint8_t>(u), sequence);
    if ((u >= 0x80 && u < 0xA0) || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF)
        return nothing(len, sequence);
    const int c = unicode_to_cp437(u);
    if (c <= 0) {
        Token t = special_token(len, Token::Kind::Rejected, sequence);
        if (!cp437_has_place(u)) t.dropped = u;
        return t;
    }
    if (c == 3 || c == 8 || c == 9 || c == 13 || c == 27) return special_token(len, Token::Kind::Rejected, sequence);
    return char_token(len, static_cast<std::uint8_t>(c), sequence);
}

namespace {

// Ctrl with a character key, as the PC's keyboard produces it.
Token control_token(char32_t c, std::size_t len) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c >= 'a' && c <= 'z') return codepoint_token(c - 'a' + 1, len, true);
    switch (c) {
        case '[': case '3': return char_token(len, 27, true);
        case '\\': case '4': return char_token(len, 28, true);
        case ']': case '5': return char_token(len, 29, true);
        case '^': case '6': case '~': return char_token(len, 30, true);
        case '_': case '-': case '7': case '/': return char_token(len, 31, true);
        case '?': case '8': return char_token(len, 127, true);
        default: return nothing(len);
    }
}

}  // namespace

// A key in the kitty protocol's numbering (also xterm's modifyOtherKeys).
Token kitty_key(int code, int shifted, unsigned mods, int event, std::size_t len) {
    mods &= kModMask;
    if (event == 3) return nothing(len);  // key release
    switch (code) {
        case 27: return char_token(len, 27, true);
        case 13: case 57414:
            if (mods & kAltLike) return ext_token(len, 28, true);
            return char_token(len, (mods & kCtrl) ? 10 : 13, true);
        case 9: return fn_token(Fn::Tab, mods, len);
        case 8: case 127:
            if (mods & kAltLike) return ext_token(len, 14, true);
            return char_token(len, (mods & kCtrl) ? 127 : 8, true);
        case 57409: return char_token(len, '.', true);
        case 57410: return char_token(len, '/', true);
        case 57411: return char_token(len, '*', true);
        case 57412: return char_token(len, '-', true);
        case 57413: return char_token(len, '+', true);
        case 57415: return char_token(len, '=', true);
        case 57416: return char_token(len, ',', true);
        case 57417: return fn_token(Fn::Left, mods, len);
        case 57418: return fn_token(Fn::Right, mods, len);
        case 57419: return fn_token(Fn::Up, mods, len);
        case 57420: return fn_token(Fn::Down, mods, len);
        case 57421: return fn_token(Fn::PgUp, mods, len);
        case 57422: return fn_token(Fn::PgDn, mods, len);
        case 57423: return fn_token(Fn::Home, mods, len);
        case 57424: return fn_token(Fn::End, mods, len);
        case 57425: return fn_token(Fn::Ins, mods, len);
        case 57426: return fn_token(Fn::Del, mods, len);
        case 57427: return fn_token(Fn::Keypad5, mods, len);
        default: break;
    }
    if (code >= 57399 && code <= 57408) return char_token(len, static_cast<std::uint8_t>('0' + code - 57399), true);
    // The rest of the private use area: lock, media and modifier keys, F13 on.
    if (code <= 0 || (code >= 57344 && code <= 63743)) return nothing(len);
    auto c = static_cast<char32_t>(code);
    if (mods & kShift) {
        if (shifted > 0) c = static_cast<char32_t>(shifted);
        else if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    }
    if (mods & kAltLike) {
        if (const std::uint8_t s = alt_scan(c)) return ext_token(len, s, true);
    }
    if (mods & kCtrl) return control_token(c, len);
    return codepoint_token(c, len, true);
}

}  // namespace platform::key_codes
