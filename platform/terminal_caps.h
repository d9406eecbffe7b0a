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
    bool bracketed_paste = false;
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
// being `term`; starts its colours, unless NO_COLOR is set (to anything
// but the empty text): then the terminal gets no colour at all, as for one
// that has none.
Caps probe_caps(std::string_view term);
// A terminfo string capability of the current screen's terminal, or null
// when it lacks it.
const char* capability(const char* name);
// Whether a terminal of type `term` can show the editor's screen: not
// TERM=dumb, nor a terminfo entry without cursor addressing (cup). A TERM
// that terminfo does not know passes (its screen opens as xterm's, what
// such terminals speak). Looks at the terminfo entry only, never at the
// terminal; call it before any screen is open. (No std::string here: a
// module's link would take this file for a string function's copy and
// need the terminal libraries.)
bool cursor_addressing(const char* term);

}  // namespace platform::terminal
