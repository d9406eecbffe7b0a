#include "platform/terminal_caps.h"

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/codepage.h"
#include "platform/terminal_curses.h"

#include <term.h>

namespace platform::terminal {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// DECSCUSR is ignored by most terminals that lack it, but the linux console
// and a few others print it or misread it, so it is sent only where known.
bool supports_decscusr(std::string_view term) {
    if (term.empty() || starts_with(term, "linux") || term == "dumb" || starts_with(term, "vt") ||
        starts_with(term, "ansi"))
        return false;
    static constexpr std::string_view kKnown[] = {
        "xterm", "tmux", "screen", "rxvt", "kitty", "alacritty", "foot", "vte", "gnome",
        "konsole", "wezterm", "contour", "mintty", "iterm", "st-", "putty"};
    for (std::string_view k : kKnown)
        if (starts_with(term, k)) return true;
    if (term == "st") return true;
    return capability("Ss") != nullptr;
}

bool kitty_worth_sending(std::string_view term) {
    return !(starts_with(term, "linux") || term == "dumb");
}

wchar_t ascii_stand_in(char32_t u) {
    if (u >= 0x2500 && u <= 0x257F) {
        if (u == 0x2500 || u == 0x2501 || u == 0x2550) return L'-';
        if (u == 0x2502 || u == 0x2503 || u == 0x2551) return L'|';
        return L'+';
    }
    if (u >= 0x2580 && u <= 0x259F) return L'#';
    if (u == 0x25A0) return L'#';
    if (u == 0x00A0) return L' ';
    return L'?';
}

std::array<wchar_t, 256> make_glyphs() {
    std::array<wchar_t, 256> g{};
    for (int c = 0; c < 256; ++c) {
        const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(c));
        const wchar_t w = static_cast<wchar_t>(u);
        g[c] = wcwidth(w) == 1 ? w : ascii_stand_in(u);
    }
    return g;
}

// The NO_COLOR convention: set to anything but the empty text.
bool colours_wanted() {
    const char* no_color = std::getenv("NO_COLOR");
    return no_color == nullptr || *no_color == '\0';
}

}  // namespace

// ncursesw writes wide characters in the locale's encoding. Without any
// locale in the environment (C/POSIX, as in many containers and CI) the
// terminal is almost surely UTF-8 anyway; an explicit other locale is
// respected and the glyph table falls back to what it can show.
void choose_locale() {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0) return;
    const char* env = std::setlocale(LC_CTYPE, "");
    if (env && std::strcmp(env, "C") != 0 && std::strcmp(env, "POSIX") != 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

Caps probe_caps(std::string_view term) {
    Caps caps;
    // Without colours ncurses sends none: the attributes take their place.
    if (colours_wanted() && has_colors() && start_color() == OK) {
        caps.colors = COLORS >= 16 ? ColorMode::Sixteen : ColorMode::Eight;
    }
    caps.glyphs = make_glyphs();
    caps.decscusr = supports_decscusr(term);
    caps.kitty = kitty_worth_sending(term);
    // Terminals without it ignore the private mode (the linux console too).
    caps.bracketed_paste = term != "dumb";
    caps.sc = capability("sc");
    caps.rc = capability("rc");
    caps.decsc = caps.sc && caps.rc && std::strcmp(caps.sc, "\0337") == 0 && std::strcmp(caps.rc, "\0338") == 0;
    caps.cup = capability("cup");
    caps.hpa = capability("hpa");
    caps.cuf = capability("cuf");
    caps.cuf1 = capability("cuf1");
    caps.sgr0 = capability("sgr0");
    caps.setaf = capability("setaf");
    caps.setab = capability("setab");
    caps.bold = capability("bold");
    caps.rev = capability("rev");
    caps.invis = capability("invis");
    return caps;
}

const char* capability(const char* name) {
    const char* s = tigetstr(name);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

bool cursor_addressing(const char* term) {
    if (term == nullptr || *term == '\0') return true;
    if (std::strcmp(term, "dumb") == 0) return false;
    // The description alone, written to nowhere: the terminal is not touched.
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    TERMINAL* before = cur_term;
    int err = 0;
    bool addressable = true;
    if (setupterm(term, fd, &err) == OK && cur_term != nullptr && cur_term != before) {
        addressable = capability("cup") != nullptr;
        TERMINAL* mine = cur_term;
        set_curterm(before);
        del_curterm(mine);
    }
    if (fd >= 0) close(fd);
    return addressable;
}

}  // namespace platform::terminal
