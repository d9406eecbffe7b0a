// A PC key as the keyboard delivered it: a character code (code page 437),
// or 0 and the PC scan code of an extended key (the codes of the key
// tables). The one definition: the platform's keyboard, the SDK's terminal
// part and the modules all use this type. The standard library only.
#pragma once
#include <cstdint>

namespace dalmo {

struct PcKey {
    std::uint8_t ch = 0;    // character code; 0 for an extended key
    std::uint8_t scan = 0;  // scan code when ch is 0
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

// PC scan codes of the extended keys the system knows.
namespace scan {
inline constexpr std::uint8_t ShiftTab = 15, F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63,
    F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75,
    Keypad5 = 76, Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83,
    ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104, AltF2 = 105, AltF3 = 106, AltF4 = 107,
    AltF5 = 108, AltF6 = 109, AltF7 = 110, AltF8 = 111, AltF9 = 112, AltF10 = 113,
    CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
    CtrlPgUp = 132;
}

}  // namespace dalmo
