#include "platform/cursor_excursion.h"

// From term.h, which would also bring a macro for every capability name.
extern "C" int tputs(const char*, int, int (*)(int));
extern "C" char* tiparm(const char*, ...);

namespace platform::terminal {
namespace {

std::string* g_into = nullptr;
int append_char(int c) {
    g_into->push_back(static_cast<char>(c));
    return c;
}

// A capability as the terminal receives it (padding taken out).
std::string expand(const char* s) {
    std::string out;
    if (!s) return out;
    g_into = &out;
    tputs(s, 1, append_char);
    g_into = nullptr;
    return out;
}

// The parameters of an ECMA-48 SGR sequence ("ESC [ 97 m" gives "97"), or
// nothing when the text is no such sequence.
std::string sgr_parameters(const std::string& s) {
    if (s.size() < 4 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return {};
    for (std::size_t i = 2; i + 1 < s.size(); ++i)
        if ((s[i] < '0' || s[i] > '9') && s[i] != ';') return {};
    return s.substr(2, s.size() - 3);
}

}  // namespace

bool Excursion::possible(const Caps& caps) {
    return caps.decsc && caps.cup && (caps.colors == ColorMode::None || (caps.setaf && caps.setab));
}

void Excursion::begin() {
    out_.clear();
    started_ = false;
    row_ = col_ = -1;
    pen_ = Pen{};
    colours_known_ = false;
}

bool Excursion::append(const char* cap) {
    if (!cap) return false;
    out_ += expand(cap);
    return true;
}

bool Excursion::move_to(int row, int col) {
    if (row == row_ && col == col_) return true;
    if (!caps_.cup) return false;
    std::string best = expand(tiparm(caps_.cup, row, col));
    auto consider = [&best](const char* cap, int n) {
        if (!cap) return;
        std::string s = expand(n < 0 ? cap : tiparm(cap, n));
        if (!s.empty() && s.size() < best.size()) best = std::move(s);
    };
    if (row == row_ && col_ >= 0) {
        consider(caps_.hpa, col);
        if (col == col_ + 1) consider(caps_.cuf1, -1);
        if (col > col_) consider(caps_.cuf, col - col_);
    }
    out_ += best;
    row_ = row;
    col_ = col;
    return true;
}

bool Excursion::set_pen(const Pen& pen) {
    if (pen.attrs == pen_.attrs && (pen.fg < 0 || (colours_known_ && pen.fg == pen_.fg && pen.bg == pen_.bg)))
        return true;
    if (pen_.attrs & ~pen.attrs) {
        // No capability takes back one attribute alone everywhere.
        if (!append(caps_.sgr0)) return false;
        pen_.attrs = A_NORMAL;
        colours_known_ = false;
    }
    const attr_t add = pen.attrs & ~pen_.attrs;
    if ((add & A_BOLD) && !append(caps_.bold)) return false;
    if ((add & A_REVERSE) && !append(caps_.rev)) return false;
    if ((add & A_INVIS) && !append(caps_.invis)) return false;
    if (add & ~(A_BOLD | A_REVERSE | A_INVIS)) return false;
    if (pen.fg >= 0) {
        if (!caps_.setaf || !caps_.setab) return false;
        const std::string fg = !colours_known_ || pen.fg != pen_.fg ? expand(tiparm(caps_.setaf, pen.fg)) : "";
        const std::string bg = !colours_known_ || pen.bg != pen_.bg ? expand(tiparm(caps_.setab, pen.bg)) : "";
        // Where the terminal's own colour capabilities are SGR sequences,
        // both go as one: an SGR sequence takes several parameters.
        const std::string pf = sgr_parameters(fg), pb = sgr_parameters(bg);
        if (!pf.empty() && !pb.empty()) out_ += "\x1b[" + pf + ";" + pb + "m";
        else out_ += fg + bg;
        colours_known_ = true;
    }
    pen_ = pen;
    return true;
}

bool Excursion::put(int row, int col, std::string_view bytes, const Pen& pen) {
    if (!started_) {
        if (!possible(caps_)) return false;
        out_ = expand(caps_.sc);
        started_ = true;
    }
    if (!move_to(row, col) || !set_pen(pen)) return false;
    out_.append(bytes);
    // In the last column the cursor waits to wrap (or has wrapped): where
    // it stands is then not worth guessing.
    if (++col_ >= COLS) row_ = col_ = -1;
    return true;
}

std::string Excursion::finish() {
    if (!started_) return {};
    out_ += expand(caps_.rc);
    started_ = false;
    return std::move(out_);
}

}  // namespace platform::terminal
