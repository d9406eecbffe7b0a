// The PC side of the key decoder (key_sequences.cpp): the function keys
// and the PC scan codes that they give with Shift, Ctrl and Alt, the
// characters typed, Ctrl and Alt with a character key, and the kitty
// protocol's key numbers. What the parser makes of a sequence is a Token.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

namespace platform::key_codes {

// Modifier bits as xterm and kitty encode them (parameter minus one). Meta
// (xterm 8) and kitty's meta (32) count as Alt; caps and num lock are masked.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kAltLike = 2 | 8 | 32, kModMask = 0x3F;

enum class Fn : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, End, Up, Down, Left, Right, PgUp, PgDn, Ins, Del, Keypad5, Tab
};

inline Fn fkey(int index) { return static_cast<Fn>(static_cast<int>(Fn::F1) + index); }

struct Token {
    std::size_t length = 0;  // 0: the bytes so far may begin a longer sequence
    enum class Kind : std::uint8_t { Nothing, Key, Interrupt, Rejected } kind = Kind::Nothing;
    PcKey key{};
    bool sequence = false;  // a whole escape sequence: an ESC in front of it means Alt
    char32_t dropped = 0;   // Rejected: a typed character code page 437 has no place for
};

// The bytes so far may begin a longer sequence.
inline Token need_more() { return {}; }
// `len` bytes that are no key (an unknown sequence, a terminal's reply).
Token nothing(std::size_t len, bool sequence = true);
Token char_token(std::size_t len, std::uint8_t ch, bool sequence);
Token ext_token(std::size_t len, std::uint8_t scan_code, bool sequence);
// A function key with xterm's modifier bits.
Token fn_token(Fn f, unsigned mods, std::size_t len);
// ESC and a character: Alt with the character's key.
Token alt_char(unsigned char c, std::size_t len);
// A typed Unicode character.
Token codepoint_token(char32_t u, std::size_t len, bool sequence);
// A key in the kitty protocol's numbering (also xterm's modifyOtherKeys).
Token kitty_key(int code, int shifted, unsigned mods, int event, std::size_t len);

}  // namespace platform::key_codes
