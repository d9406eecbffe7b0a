// The key decoder: terminal input bytes become PC key events. Terminals
// disagree on almost every function key, and TERM often names a terminal
// other than the one at hand (screen inside xterm, a remote shell with a
// stale TERM), so terminfo's strings for TERM are tried first and every
// common form is recognised besides them: xterm (CSI and SS3, with modifier
// parameters), rxvt ('$', '^', '@' finals), the linux console (ESC [ [ A),
// the kitty keyboard protocol (CSI u) and ESC-prefixed keys as Alt. The
// PC keys that the sequences name are made in key_codes.cpp.
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

using namespace key_codes;

constexpr unsigned char kEsc = 27;
// A sequence that has not ended by this length is not one the keyboard sends.
constexpr std::size_t kMaxSequence = 64;

// Numeric parameters of a CSI sequence: ';' separates them, ':' their parts.
struct Params {
    static constexpr int kMax = 4, kParts = 3;
    int v[kMax][kParts];
    int count = 0;
    bool ok = true;

    int get(int i, int part, int def) const { return (i < count && v[i][part] >= 0) ? v[i][part] : def; }
};

Params parse_params(const unsigned char* p, const unsigned char* end) {
    Params r;
    for (auto& row : r.v)
        for (int& x : row) x = -1;
    if (p == end) return r;
    int i = 0, part = 0;
    r.count = 1;
    for (; p != end; ++p) {
        const unsigned char c = *p;
        if (c >= '0' && c <= '9') {
            if (i < Params::kMax && part < Params::kParts) {
                int& x = r.v[i][part];
                x = (x < 0 ? 0 : x) * 10 + (c - '0');
                if (x > 1000000) x = 1000000;
            }
        } else if (c == ';') {
            ++i;
            part = 0;
            if (i < Params::kMax) r.count = i + 1;
        } else if (c == ':') {
            ++part;
        } else {
            r.ok = false;
        }
    }
    return r;
}

unsigned xterm_mods(int param) { return param >= 2 ? static_cast<unsigned>(param - 1) & kModMask : 0; }

bool all_digits(const unsigned char* p, const unsigned char* end) {
    if (p == end) return false;
    for (; p != end; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

int number(const unsigned char* p, const unsigned char* end) {
    int v = 0;
    for (; p != end && v < 1000000; ++p) v = v * 10 + (*p - '0');
    return v;
}

struct Sequence {
    std::string bytes;
    Fn fn;
    unsigned mods;
};

struct Grammar {
    std::vector<Sequence> terminfo;
    // rxvt and the linux console send Shift-F1/F2 where xterm sends F11/F12.
    bool shifted_f_at_23 = false;
};

// The final bytes of the CSI and SS3 sequences (and of the linux console's
// ESC [ [), in one table: what key each ends, and how the sequence's
// modifiers count. The PC scan codes of the keys are those of scans_of.
enum Intro : std::uint8_t { kCsi = 1, kSs3 = 2, kLinux = 4 };

enum class Action : std::uint8_t {
    Key,         // the key `fn`, with the sequence's modifiers and `mods`
    KeyOrReport, // the same; also the cursor position report "row;col R",
                 // so only row 1 can be the key
    Char,        // the character `ch`; modifiers do not count (the keypad)
    Numbered,    // the key that the first parameter numbers, `mods` added
    OtherKey,    // Numbered, or xterm's modifyOtherKeys "27;mods;code ~"
    Kitty,       // the kitty protocol's key "code:shifted;mods:event u"
};

struct Final {
    std::uint8_t intros;  // Intro bits
    unsigned char byte;
    Action action;
    Fn fn = Fn::F1;
    unsigned mods = 0;
    std::uint8_t ch = 0;
};

constexpr Final kFinals[] = {
    {kCsi, '~', Action::OtherKey},
    {kCsi, '^', Action::Numbered, Fn::F1, kCtrl},          // rxvt
    {kCsi, '@', Action::Numbered, Fn::F1, kCtrl | kShift},  // rxvt
    {kCsi | kSs3, 'A', Action::Key, Fn::Up},
    {kCsi | kSs3, 'B', Action::Key, Fn::Down},
    {kCsi | kSs3, 'C', Action::Key, Fn::Right},
    {kCsi | kSs3, 'D', Action::Key, Fn::Left},
    {kCsi | kSs3, 'H', Action::Key, Fn::Home},
    {kCsi | kSs3, 'F', Action::Key, Fn::End},
    {kCsi | kSs3, 'E', Action::Key, Fn::Keypad5},
    {kCsi, 'G', Action::Key, Fn::Keypad5},
    {kCsi | kSs3, 'P', Action::Key, Fn::F1},
    {kCsi | kSs3, 'Q', Action::Key, Fn::F2},
    {kCsi, 'R', Action::KeyOrReport, Fn::F3},
    {kSs3, 'R', Action::Key, Fn::F3},
    {kCsi | kSs3, 'S', Action::Key, Fn::F4},
    {kCsi, 'Z', Action::Key, Fn::Tab, kShift},
    // rxvt: Shift with the arrows after CSI, Ctrl with them after SS3.
    {kCsi, 'a', Action::Key, Fn::Up, kShift},
    {kCsi, 'b', Action::Key, Fn::Down, kShift},
    {kCsi, 'c', Action::Key, Fn::Right, kShift},
    {kCsi, 'd', Action::Key, Fn::Left, kShift},
    {kSs3, 'a', Action::Key, Fn::Up, kCtrl},
    {kSs3, 'b', Action::Key, Fn::Down, kCtrl},
    {kSs3, 'c', Action::Key, Fn::Right, kCtrl},
    {kSs3, 'd', Action::Key, Fn::Left, kCtrl},
    {kCsi, 'u', Action::Kitty},
    // The application keypad; the digit keys as with Num Lock off.
    {kSs3, 'I', Action::Char, Fn::F1, 0, 9},
    {kSs3, 'M', Action::Char, Fn::F1, 0, 13},
    {kSs3, 'X', Action::Char, Fn::F1, 0, '='},
    {kSs3, 'j', Action::Char, Fn::F1, 0, '*'},
    {kSs3, 'k', Action::Char, Fn::F1, 0, '+'},
    {kSs3, 'l', Action::Char, Fn::F1, 0, ','},
    {kSs3, 'm', Action::Char, Fn::F1, 0, '-'},
    {kSs3, 'o', Action::Char, Fn::F1, 0, '/'},
    {kSs3, 'n', Action::Key, Fn::Del},
    {kSs3, 'p', Action::Key, Fn::Ins},
    {kSs3, 'q', Action::Key, Fn::End},
    {kSs3, 'r', Action::Key, Fn::Down},
    {kSs3, 's', Action::Key, Fn::PgDn},
    {kSs3, 't', Action::Key, Fn::Left},
    {kSs3, 'u', Action::Key, Fn::Keypad5},
    {kSs3, 'v', Action::Key, Fn::Right},
    {kSs3, 'w', Action::Key, Fn::Home},
    {kSs3, 'x', Action::Key, Fn::Up},
    {kSs3, 'y', Action::Key, Fn::PgUp},
    // The linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
    {kLinux, 'A', Action::Key, Fn::F1},
    {kLinux, 'B', Action::Key, Fn::F2},
    {kLinux, 'C', Action::Key, Fn::F3},
    {kLinux, 'D', Action::Key, Fn::F4},
    {kLinux, 'E', Action::Key, Fn::F5},
};

const Final* find_final(Intro intro, unsigned char byte) {
    for (const Final& f : kFinals)
        if ((f.intros & intro) && f.byte == byte) return &f;
    return nullptr;
}

class Parser {
public:
    Parser(const Grammar& g, bool final) : g_(g), final_(final) {}

    Token next(const unsigned char* p, std::size_t n) const {
        return p[0] == kEsc ? escape(p, n, 0, false) : plain(p, n);
    }

private:
    const Grammar& g_;
    bool final_;  // no more bytes are coming for what is pending

    Token plain(const unsigned char* p, std::size_t n) const;
    Token escape(const unsigned char* p, std::size_t n, unsigned extra, bool prefixed) const;
    Token csi(const unsigned char* p, std::size_t n, unsigned extra) const;
    Token final_key(const Final& f, const Params& a, unsigned mods, std::size_t len) const;
    Token ss3(const unsigned char* p, std::size_t n, unsigned extra) const;
    Token linux_fkey(const unsigned char* p, std::size_t n, unsigned extra) const;
    Token tilde_key(int num, unsigned mods, std::size_t len) const;
};

Token Parser::plain(const unsigned char* p, std::size_t n) const {
    const unsigned char c = p[0];
    if (c < 0x80) return codepoint_token(c, 1, false);
    std::size_t need;
    char32_t u;
    if (c >= 0xC2 && c <= 0xDF) need = 2, u = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) need = 3, u = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) need = 4, u = c & 0x07;
    else return nothing(1, false);
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= n) return final_ ? nothing(n, false) : need_more();
        const unsigned char b = p[i];
        bool ok = (b & 0xC0) == 0x80;
        // Overlong forms, surrogates and values past U+10FFFF.
        if (i == 1 && ((c == 0xE0 && b < 0xA0) || (c == 0xED && b >= 0xA0) ||
                       (c == 0xF0 && b < 0x90) || (c == 0xF4 && b >= 0x90)))
            ok = false;
        if (!ok) return nothing(i, false);
        u = (u << 6) | (b & 0x3F);
    }
    return codepoint_token(u, need, false);
}

Token Parser::escape(const unsigned char* p, std::size_t n, unsigned extra, bool prefixed) const {
    if (n == 1) return final_ ? char_token(1, 27, false) : need_more();
    const Sequence* best = nullptr;
    bool longer = false;
    for (const Sequence& s : g_.terminfo) {
        if (s.bytes.size() <= n) {
            if (std::memcmp(s.bytes.data(), p, s.bytes.size()) == 0 &&
                (!best || s.bytes.size() > best->bytes.size()))
                best = &s;
        } else if (std::memcmp(s.bytes.data(), p, n) == 0) {
            longer = true;
        }
    }
    if (best) return fn_token(best->fn, best->mods | extra, best->bytes.size());
    if (longer && !final_) return need_more();

    const unsigned char b = p[1];
    if (b == '[') return csi(p, n, extra);
    if (b == 'O') return ss3(p, n, extra);
    if (b == kEsc) {
        // ESC before a function key's sequence is Alt (screen, older tmux);
        // before anything else the first ESC is the Esc key.
        if (!prefixed) {
            Token t = escape(p + 1, n - 1, extra | kAlt, true);
            if (t.length == 0) return t;
            if (t.sequence) {
                ++t.length;
                return t;
            }
        }
        return char_token(1, 27, false);
    }
    if (b >= 0x20 && b < 0x7F) return alt_char(b, 2);
    if (b == 127 || b == 8) return ext_token(2, 14, false);
    if (b == 13) return ext_token(2, 28, false);
    if (b == 9) return ext_token(2, 165, false);
    return char_token(1, 27, false);
}

Token Parser::csi(const unsigned char* p, std::size_t n, unsigned extra) const {
    if (n == 2) return final_ ? alt_char('[', 2) : need_more();
    if (p[2] == '[') return linux_fkey(p, n, extra);
    std::size_t i = 2;
    const unsigned char marker = (p[i] >= '<' && p[i] <= '?') ? p[i++] : 0;
    const std::size_t params_begin = i;
    while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) ++i;
    const std::size_t params_end = i;
    // rxvt ends Shift-modified keys with '$', elsewhere an intermediate byte.
    if (i < n && p[i] == '$' && marker == 0 && all_digits(p + params_begin, p + params_end))
        return tilde_key(number(p + params_begin, p + params_end), kShift | extra, i + 1);
    while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) ++i;
    if (i == n) return (final_ || n >= kMaxSequence) ? nothing(n) : need_more();
    if (p[i] < 0x40 || p[i] > 0x7E) return nothing(i);  // broken off: the rest is input again
    const std::size_t len = i + 1;
    if (marker != 0 || i != params_end) return nothing(len);  // replies, not keys
    const Params a = parse_params(p + params_begin, p + params_end);
    if (!a.ok) return nothing(len);
    const Final* f = find_final(kCsi, p[i]);
    return f ? final_key(*f, a, xterm_mods(a.get(1, 0, 1)) | extra, len) : nothing(len);
}

Token Parser::final_key(const Final& f, const Params& a, unsigned mods, std::size_t len) const {
    mods |= f.mods;
    switch (f.action) {
        case Action::Key: return fn_token(f.fn, mods, len);
        case Action::KeyOrReport: return a.get(0, 0, 1) == 1 ? fn_token(f.fn, mods, len) : nothing(len);
        case Action::Char: return char_token(len, f.ch, true);
        case Action::OtherKey:
            if (a.get(0, 0, 0) == 27) return kitty_key(a.get(2, 0, 0), 0, mods, 1, len);
            [[fallthrough]];
        case Action::Numbered: return tilde_key(a.get(0, 0, 0), mods, len);
        case Action::Kitty: return kitty_key(a.get(0, 0, 0), a.get(0, 1, 0), mods, a.get(1, 1, 1), len);
    }
    return nothing(len);
}

Token Parser::tilde_key(int num, unsigned mods, std::size_t len) const {
    switch (num) {
        case 1: case 7: return fn_token(Fn::Home, mods, len);
        case 2: return fn_token(Fn::Ins, mods, len);
        case 3: return fn_token(Fn::Del, mods, len);
        case 4: case 8: return fn_token(Fn::End, mods, len);
        case 5: return fn_token(Fn::PgUp, mods, len);
        case 6: return fn_token(Fn::PgDn, mods, len);
        case 23: case 24:
            if (g_.shifted_f_at_23) return fn_token(fkey(num - 23), mods | kShift, len);
            return fn_token(fkey(num - 13), mods, len);
        case 25: case 26: return fn_token(fkey(num - 23), mods | kShift, len);
        case 28: case 29: return fn_token(fkey(num - 24), mods | kShift, len);
        default: break;
    }
    if (num >= 11 && num <= 15) return fn_token(fkey(num - 11), mods, len);
    if (num >= 17 && num <= 21) return fn_token(fkey(num - 12), mods, len);
    if (num >= 31 && num <= 34) return fn_token(fkey(num - 25), mods | kShift, len);
    return nothing(len);
}

Token Parser::linux_fkey(const unsigned char* p, std::size_t n, unsigned extra) const {
    if (n == 3) return final_ ? nothing(3) : need_more();
    const unsigned char c = p[3];
    if (const Final* f = find_final(kLinux, c)) return final_key(*f, Params{}, extra, 4);
    return (c >= 0x40 && c <= 0x7E) ? nothing(4) : nothing(3);
}

Token Parser::ss3(const unsigned char* p, std::size_t n, unsigned extra) const {
    if (n == 2) return final_ ? alt_char('O', 2) : need_more();
    std::size_t i = 2;
    while (i < n && i < kMaxSequence && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;
    if (i == n) return final_ ? nothing(n) : need_more();
    const unsigned char f = p[i];
    if (f < 0x40 || f > 0x7E) return i == 2 ? alt_char('O', 2) : nothing(i);
    // Older xterms put the modifier right after the O: ESC O 5 P.
    std::size_t last = i;
    while (last > 2 && p[last - 1] != ';') --last;
    const unsigned mods = xterm_mods(last < i ? number(p + last, p + i) : 1) | extra;
    const std::size_t len = i + 1;
    const Final* row = find_final(kSs3, f);
    return row ? final_key(*row, Params{}, mods, len) : nothing(len);
}

// --- terminfo ---

void add_sequence(std::vector<Sequence>& out, const char* cap, Fn fn, unsigned mods) {
    const char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
    const std::size_t len = std::strlen(s);
    // Only escape sequences: a terminal whose cursor key is ^H must not
    // take Backspace away.
    if (len < 2 || len > 16 || static_cast<unsigned char>(s[0]) != kEsc) return;
    out.push_back(Sequence{std::string(s, len), fn, mods});
}

void collect_sequences(std::vector<Sequence>& out) {
    static const struct {
        const char* cap;
        Fn fn;
        unsigned mods;
    } kCaps[] = {
        {"kf1", Fn::F1, 0}, {"kf2", Fn::F2, 0}, {"kf3", Fn::F3, 0}, {"kf4", Fn::F4, 0},
        {"kf5", Fn::F5, 0}, {"kf6", Fn::F6, 0}, {"kf7", Fn::F7, 0}, {"kf8", Fn::F8, 0},
        {"kf9", Fn::F9, 0}, {"kf10", Fn::F10, 0}, {"khome", Fn::Home, 0}, {"kend", Fn::End, 0},
        {"kpp", Fn::PgUp, 0}, {"knp", Fn::PgDn, 0}, {"kich1", Fn::Ins, 0}, {"kdch1", Fn::Del, 0},
        {"kcbt", Fn::Tab, kShift}, {"kcuu1", Fn::Up, 0}, {"kcud1", Fn::Down, 0},
        {"kcub1", Fn::Left, 0}, {"kcuf1", Fn::Right, 0}, {"kb2", Fn::Keypad5, 0},
    };
    for (const auto& c : kCaps) add_sequence(out, c.cap, c.fn, c.mods);
    // The shifted keys (kHOM ...) and ncurses' extended names with the xterm
    // modifier digit (kHOM3 Alt-Home, kEND5 Ctrl-End ...).
    static const struct {
        const char* cap;
        Fn fn;
    } kModified[] = {
        {"kHOM", Fn::Home}, {"kEND", Fn::End}, {"kPRV", Fn::PgUp}, {"kNXT", Fn::PgDn},
        {"kIC", Fn::Ins}, {"kDC", Fn::Del}, {"kLFT", Fn::Left}, {"kRIT", Fn::Right},
        {"kUP", Fn::Up}, {"kDN", Fn::Down},
    };
    for (const auto& c : kModified) {
        add_sequence(out, c.cap, c.fn, kShift);
        for (unsigned digit = 2; digit <= 8; ++digit) {
            const std::string name = c.cap + std::to_string(digit);
            add_sequence(out, name.c_str(), c.fn, digit - 1);
        }
    }
}

bool names_term(const TERMINAL* t, const char* term) {
    const char* names = t->type.term_names;
    if (names == nullptr) return false;
    const std::size_t len = std::strlen(term);
    return std::strncmp(names, term, len) == 0 && (names[len] == '|' || names[len] == '\0');
}

// When the renderer already runs on the terminal its description is read
// in place: loading another one would reset the screen size ncurses keeps.
std::vector<Sequence> terminfo_sequences(const char* term) {
    std::vector<Sequence> out;
    if (term == nullptr || *term == '\0') return out;
    if (cur_term != nullptr) {
        if (names_term(cur_term, term)) collect_sequences(out);
        return out;
    }
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int err = 0;
    const bool loaded = setupterm(term, fd, &err) == 0 && cur_term != nullptr;
    if (loaded) {
        TERMINAL* mine = cur_term;
        collect_sequences(out);
        set_curterm(nullptr);
        del_curterm(mine);
    }
    if (fd >= 0) close(fd);
    return out;
}

bool starts_with(const char* s, const char* prefix) {
    return s != nullptr && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int escape_delay_from(const char* value) {
    if (value == nullptr || *value == '\0') return -1;
    long v = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        if (v < kMaxEscDelayMs) v = v * 10 + (*p - '0');
    }
    return static_cast<int>(std::min<long>(v, kMaxEscDelayMs));
}

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

struct KeyDecoder::Impl {
    struct Out {
        PcKey key;
        bool interrupt;
        std::string bytes;  // only while bytes are kept
        std::shared_ptr<Paste> paste = nullptr;
    };

    Grammar grammar;
    std::string pending;  // bytes of an unfinished sequence
    std::uint64_t last_ms = 0;
    int delay_ms = kEscTimeoutMs;
    bool trailing_esc_waits = false;
    std::deque<Out> out;
    int rejected = 0;
    std::string dropped;  // UTF-8 of the rejected characters without a code page 437 form
    bool keep_bytes = false;
    // Between the paste marks: the bytes go to the paste, not to the
    // parser; `pending` keeps only what may be the start of the end mark.
    std::unique_ptr<Paste> paste;

    void add_to_paste(std::string_view bytes) {
        const std::size_t room = kPasteCap - std::min(kPasteCap, paste->text.size());
        const std::size_t kept = std::min(room, bytes.size());
        paste->text.append(bytes.data(), kept);
        paste->lost += bytes.size() - kept;
    }

    void end_paste(bool ended) {
        paste->ended = ended;
        out.push_back({PcKey{}, false, {}, std::shared_ptr<Paste>(std::move(paste))});
    }

    // The paste's bytes from pos; the position after them (and the end
    // mark), or the end of pending while the paste goes on.
    std::size_t collect_paste(std::size_t pos) {
        const std::string_view rest = std::string_view(pending).substr(pos);
        if (const std::size_t e = rest.find(kPasteEnd); e != std::string_view::npos) {
            add_to_paste(rest.substr(0, e));
            end_paste(true);
            return pos + e + kPasteEnd.size();
        }
        // A tail that may begin the end mark waits for the next bytes.
        std::size_t tail = std::min(rest.size(), kPasteEnd.size() - 1);
        while (tail > 0 && rest.substr(rest.size() - tail) != kPasteEnd.substr(0, tail)) --tail;
        add_to_paste(rest.substr(0, rest.size() - tail));
        return pending.size() - tail;
    }

    void run(bool final) {
        const Parser parser(grammar, final);
        const auto* data = reinterpret_cast<const unsigned char*>(pending.data());
        std::size_t pos = 0;
        while (pos < pending.size()) {
            if (paste) {
                const std::size_t next = collect_paste(pos);
                if (paste) {
                    pos = next;
                    break;
                }
                pos = next;
                continue;
            }
            if (std::string_view(pending).substr(pos, kPasteStart.size()) == kPasteStart) {
                paste = std::make_unique<Paste>();
                pos += kPasteStart.size();
                continue;
            }
            Token t = parser.next(data + pos, pending.size() - pos);
            if (t.length == 0) {
                if (!final) break;
                t = nothing(1);  // cannot happen; never stall
            }
            take(t, pending.data() + pos);
            pos += t.length;
        }
        pending.erase(0, pos);
    }

    void take(const Token& t, const char* bytes) {
        std::string kept;
        if (keep_bytes) kept.assign(bytes, t.length);
        switch (t.kind) {
            case Token::Kind::Key: out.push_back({t.key, false, std::move(kept)}); break;
            case Token::Kind::Interrupt:
                // Ctrl-C pressed twice before anybody looked is one interrupt
                // (a key tester sees each).
                if (keep_bytes || out.empty() || !out.back().interrupt)
                    out.push_back({PcKey{}, true, std::move(kept)});
                break;
            case Token::Kind::Rejected:
                ++rejected;
                if (t.dropped && dropped.size() < kDroppedTextCap) append_utf8(dropped, t.dropped);
                if (keep_bytes) out.push_back({PcKey{}, false, std::move(kept)});
                break;
            case Token::Kind::Nothing:
                if (keep_bytes && t.length > 0) out.push_back({PcKey{}, false, std::move(kept)});
                break;
        }
    }
};

KeyDecoder::KeyDecoder(const char* term) : impl_(std::make_unique<Impl>()) {
    impl_->grammar.terminfo = terminfo_sequences(term);
    impl_->grammar.shifted_f_at_23 = starts_with(term, "rxvt") || starts_with(term, "linux");
}

KeyDecoder::~KeyDecoder() = default;

void KeyDecoder::feed(const unsigned char* bytes, std::size_t n, std::uint64_t now_ms) {
    if (n == 0) return;
    // What waited past the timeout is resolved before the new bytes join
    // it: Esc pressed, then Up a moment later, is Esc and Up, not Alt-Up.
    resolve_timeouts(now_ms);
    impl_->pending.append(reinterpret_cast<const char*>(bytes), n);
    impl_->last_ms = now_ms;
    impl_->run(false);
}

void KeyDecoder::input_drained() {
    const std::string& p = impl_->pending;
    if (p.empty() || impl_->trailing_esc_waits || impl_->paste) return;
    if (p.find_first_not_of(static_cast<char>(kEsc)) != std::string::npos) return;
    impl_->run(true);
}

void KeyDecoder::set_escape_delay(int ms) {
    impl_->trailing_esc_waits = ms >= 0;
    impl_->delay_ms = ms >= 0 ? std::min(ms, kMaxEscDelayMs) : kEscTimeoutMs;
}

void KeyDecoder::resolve_timeouts(std::uint64_t now_ms) {
    if (impl_->paste) {
        // A paste ends with its end mark; without one, once the terminal
        // has been quiet for a while (or its input has ended).
        if (now_ms < impl_->last_ms + static_cast<std::uint64_t>(kPasteTimeoutMs)) return;
        impl_->add_to_paste(impl_->pending);
        impl_->pending.clear();
        impl_->end_paste(false);
        return;
    }
    if (impl_->pending.empty()) return;
    if (now_ms < impl_->last_ms + static_cast<std::uint64_t>(impl_->delay_ms)) return;
    impl_->run(true);
}

std::uint64_t KeyDecoder::pending_deadline() const {
    if (impl_->paste) return impl_->last_ms + static_cast<std::uint64_t>(kPasteTimeoutMs);
    if (impl_->pending.empty()) return 0;
    return impl_->last_ms + static_cast<std::uint64_t>(impl_->delay_ms);
}

bool KeyDecoder::next(PcKey& key, std::string* bytes) {
    if (impl_->out.empty() || impl_->out.front().interrupt || impl_->out.front().paste) return false;
    key = impl_->out.front().key;
    if (bytes) *bytes = std::move(impl_->out.front().bytes);
    impl_->out.pop_front();
    return true;
}

bool KeyDecoder::take_interrupt(std::string* bytes) {
    if (impl_->out.empty() || !impl_->out.front().interrupt) return false;
    if (bytes) *bytes = std::move(impl_->out.front().bytes);
    impl_->out.pop_front();
    return true;
}

bool KeyDecoder::take_paste(Paste& paste) {
    if (impl_->out.empty() || !impl_->out.front().paste) return false;
    paste = std::move(*impl_->out.front().paste);
    impl_->out.pop_front();
    return true;
}

void KeyDecoder::keep_bytes(bool on) { impl_->keep_bytes = on; }

bool KeyDecoder::take_undecoded(std::string& bytes, std::size_t most) {
    Impl& d = *impl_;
    const std::size_t n = (d.paste ? kPasteStart.size() + d.paste->text.size() : 0) + d.pending.size();
    if (n > most || (d.paste && d.paste->lost)) return false;
    bytes.clear();
    if (d.paste) {
        bytes.append(kPasteStart);
        bytes += d.paste->text;
        d.paste.reset();
    }
    bytes += d.pending;
    d.pending.clear();
    return true;
}

int KeyDecoder::take_rejected(std::string* dropped) {
    const int n = impl_->rejected;
    impl_->rejected = 0;
    if (dropped) *dropped = std::move(impl_->dropped);
    impl_->dropped.clear();
    return n;
}

}  // namespace platform
