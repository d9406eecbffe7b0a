/*
 * Keeps the tutstack, a single string in shared memory in which '@' ends each entry, and does the
 * arithmetic, comparisons and file transfers for its values. Changes are made on a copy that is
 * then put back whole; appending and setting check its length first, so an overflow leaves the old
 * text in place. Entries count from 1. Overflow and file errors both wait for a key, but only a
 * file error also ends all playback.
 */
#include "editor/demac/tutstack.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/activate/module_start.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/demac/levels.h"
#include "editor/demac/player.h"
#include "editor/edit/field_display.h"
#include "platform/dosfs.h"

namespace dm {

namespace {

std::string tut_text() { return std::string(shm->tutstack, strnlen(shm->tutstack, kTutstackMax)); }

void put_tut(const std::string& s) {
    // Cuts a longer text silently, so callers that must not lose any check the size first. The NUL
    // may land at index kTutstackMax, one past the longest text.
    std::size_t n = std::min(s.size(), kTutstackMax);
    std::memcpy(shm->tutstack, s.data(), n);
    shm->tutstack[n] = 0;
}

// The offset where entry n (1-based) begins, or npos when there are fewer
// than n - 1 complete entries before it.
std::size_t entry_start(const std::string& t, int n) {
    // In "x@yy@" entry 2 begins at 2 and entry 3 at 5, the end of the text: a valid place for a
    // new entry, not npos. Entry 4 gives npos.
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t e = t.find('@', at);
        if (e == std::string::npos) return std::string::npos;
        at = e + 1;
    }
    return at;
}

long leading_long(const char* s) {
    // A 32-bit signed integer as the system reads it: blanks, sign, digits.
    while (*s == ' ') ++s;
    bool neg = false;
    if (*s == '-' || *s == '+') neg = *s++ == '-';
    std::int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        v = v * 10 + (*s++ - '0');
        // Also keeps v from overflowing 64 bits on long digit strings. 2147483648 and 9999999999
        // both end as -2147483648.
        if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL + 1;  // clamps; wraps below
    }
    if (neg) v = -v;
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

void file_failure(const char* what, const char* path) {
    shm->msg_shadow = kShadowError;
    std::snprintf(screen.sbuf, sizeof screen.sbuf, "\nCannot %s tutstack %.63s!", what, path);
    player.last_message = screen.sbuf;
    show_message(screen.sbuf);
    press_any_key();
    shm->msg_shadow = kShadowNormal;
    end_all_playback();
}

}  // namespace

// Only reports: playback goes on, and the callers return -1 with the tutstack unchanged.
void tut_overflow() {
    shm->msg_shadow = kShadowError;
    player.last_message = "\nTutstack overflow!";
    show_message("\nTutstack overflow!");
    press_any_key();
    shm->msg_shadow = kShadowNormal;
}

std::string tut_entry(int n) {
    if (n < 1) n = 1;
    std::string t = tut_text();
    std::size_t at = entry_start(t, n);
    // A missing entry and an empty one both read as an empty string; tut_count tells them apart.
    if (at == std::string::npos || at >= t.size()) return {};
    std::size_t e = t.find('@', at);
    // A last piece without its '@' still counts as an entry here: entry 2 of "a@b" is "b", though
    // tut_count gives 1.
    return t.substr(at, e == std::string::npos ? std::string::npos : e - at);
}

int tut_count() {
    std::string t = tut_text();
    int n = 0;
    for (char c : t) n += c == '@';
    return n;
}

int tut_append(const std::string& text) {
    std::string t = tut_text();
    // The 1 is for the '@' that ends the new entry.
    if (t.size() + text.size() + 1 > kTutstackMax) {
        tut_overflow();
        return -1;
    }
    put_tut(t + text + '@');
    return 1;
}

int set_entry(const std::string& text, int n) {
    if (n < 1) n = 1;
    std::string t = tut_text();
    std::string out;
    std::size_t at = entry_start(t, n);
    if (at == std::string::npos) {
        // Too few entries: fill with empty ones up to n - 1.
        out = t;
        // An unfinished last piece is closed first, so that it counts as an entry in the filling
        // below. Setting entry 4 of "a@" to "x" gives "a@@@x@".
        if (!out.empty() && out.back() != '@') out += '@';
        int have = 0;
        for (char c : out) have += c == '@';
        while (have < n - 1) {
            out += '@';
            ++have;
        }
        out += text;
        out += '@';
    } else {
        std::size_t e = t.find('@', at);
        // Replaces the text up to the entry's '@' and keeps what follows: entry 2 of "a@b@c@" set
        // to "x" gives "a@x@c@". With at as the end of the text this appends.
        out = t.substr(0, at) + text + '@';
        if (e != std::string::npos) out += t.substr(e + 1);
    }
    if (out.size() > kTutstackMax) {
        tut_overflow();
        return -1;
    }
    put_tut(out);
    return 1;
}

void tut_cut(int n) {
    std::string t = tut_text();
    if (n <= 1) {
        put_tut("");
        return;
    }
    std::size_t at = entry_start(t, n);
    // Keeps the entries before n: "a@b@c@" cut at 2 leaves "a@". If there are fewer, nothing
    // changes.
    if (at != std::string::npos) put_tut(t.substr(0, at));
}

std::string arith(const std::string& a, const std::string& b, const std::string& op) {
    const char o = op.empty() ? 0 : op[0];
    if (o == '&') return a + b;
    const bool known = o == '+' || o == '-' || o == '*' || o == '%';
    // Whole numbers with + - * % are worked out here; a decimal point, a division or another
    // operator goes to the module, which gets its request and leaves its answer in module_info.
    if (a.find('.') != std::string::npos || b.find('.') != std::string::npos || o == '/' || !known) {
        std::snprintf(shm->module_info, sizeof shm->module_info, "ARIT:%.60s&%.60s&%.60s", a.c_str(), b.c_str(),
                      op.c_str());
        start_zuvozer();
        std::string r(shm->module_info, strnlen(shm->module_info, sizeof shm->module_info));
        // A module that did not answer leaves the request: that is no result.
        if (r.rfind("ARIT:", 0) == 0) r = "ERR";
        shm->module_info[0] = 0;
        return r;
    }
    const std::int64_t x = leading_long(a.c_str()), y = leading_long(b.c_str());
    // Two 32-bit operands cannot overflow 64 bits, so wrapping is left to the end: 1000000 * 5000
    // is 5000000000 and comes out as 705032704.
    std::int64_t r = 0;
    switch (o) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        default:
            if (y == 0) return "ERR";
            r = x % y;
            break;
    }
    // Results wrap to 32 bits as the system's long arithmetic does.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(r))));
    return buf;
}

void start_zuvozer() {
    set_module_name("ZUVOZER");
    if (start_module("") < 0 && last_module_end().reported) redraw();
}

// Returns 0 if a is less than b, 1 if equal, 2 if greater. Different signs decide at once; the
// sign of "-0.5" would be lost in its whole part, which is 0.
int compare_numbers(const char* a, const char* b) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    const bool na = *a == '-', nb = *b == '-';
    if (na && !nb) return 0;
    if (nb && !na) return 2;
    auto split = [](const char* s, long& ip, std::string& frac) {
        ip = leading_long(s);
        frac.clear();
        const char* dot = std::strchr(s, '.');
        if (dot) {
            for (const char* p = dot + 1; *p && frac.size() < 16; ++p) frac += *p;
        }
        // Padded to equal length, the fractions compare as text in numeric order: 1.5 equals 1.50.
        // Digits after the 16th are ignored.
        frac.resize(16, '0');
    };
    long ia, ib;
    std::string fa, fb;
    split(a, ia, fa);
    split(b, ib, fb);
    if (ia != ib) return ia < ib ? 0 : 2;
    int c = fa.compare(fb);
    int r = c < 0 ? 0 : c == 0 ? 1 : 2;
    // Between two negative numbers the larger fraction is the smaller number: -1.5 against -1.2
    // first gives 2, then 0.
    if (std::strchr(a, '-')) r = 2 - r;
    return r;
}

int save_tutstack(const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", shm->tempdisk, name);
    std::FILE* f = platform::DosFs::instance().open(path, "wb");
    bool ok = f != nullptr;
    if (f) {
        const std::size_t n = strnlen(shm->tutstack, kTutstackMax);
        ok = std::fwrite(shm->tutstack, 1, n, f) == n;
        // fclose stands first so that it runs even after a failed write; its result counts because
        // buffered bytes may reach the disk only now.
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        file_failure("save", path);
        return -1;
    }
    return 1;
}

int load_tutstack(const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", shm->tempdisk, name);
    std::FILE* f = platform::DosFs::instance().open(path, "rb");
    if (!f) {
        file_failure("load", path);
        return -1;
    }
    char buf[kTutstackMax + 1];
    // One byte of buf stays free for the NUL; a longer file is cut at kTutstackMax.
    std::size_t n = std::fread(buf, 1, kTutstackMax, f);
    std::fclose(f);
    // A NUL inside the file ends the text as it ends the region's string.
    buf[n] = 0;
    put_tut(std::string(buf, strnlen(buf, n)));
    return 1;
}

}  // namespace dm
