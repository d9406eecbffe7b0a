// What the terminal can do, found out once when its screen opens and kept in
// one value: the colours it has, whether it takes the cursor-shape sequence
// (DECSCUSR) and the kitty keyboard mode, and the glyph that each code page
// 437 character shows as in the locale's encoding.
#pragma once
#include <array>
#include <string_view>

namespace platform::terminal {

enum class ColorMode { None, Eight, Sixteen };

struct Caps {
    ColorMode colors = ColorMode::None;
    bool decscusr = false;
    bool kitty = false;
    std::array<wchar_t, 256> glyphs{};
    // Save and restore cursor are DECSC and DECRC, which keep the
    // attributes with the position (a cursor excursion relies on it).
    bool decsc = false;
    // The terminfo strings a cursor excursion is made of (null: absent);
    // they belong to the terminal of the screen they were found on.
    const char* sc = nullptr;
    const char* rc = nullptr;
    const char* cup = nullptr;
    const char* hpa = nullptr;
    const char* cuf = nullptr;
    const char* cuf1 = nullptr;
    const char* sgr0 = nullptr;
    const char* setaf = nullptr;
    const char* setab = nullptr;
    const char* bold = nullptr;
    const char* rev = nullptr;
    const char* invis = nullptr;
};

// The locale ncursesw writes wide characters in; before the screen opens.
void choose_locale();
// The capabilities of the terminal whose screen is the current one, TERM
// being `term`; starts its colours.
Caps probe_caps(std::string_view term);
// A terminfo string capability of the current screen's terminal, or null
// when it lacks it.
const char* capability(const char* name);

}  // namespace platform::terminal
