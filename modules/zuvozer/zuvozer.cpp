// ZUVOZER: the arithmetic of the demacs, in decimal (modules/sdk/decimal.h),
// to `accuracy` significant digits where a result is not exact. Started
// from the system directory with no file-name prefix; the module info
// string holds the request:
//   "ARIT:a&b&op"  one operation (the demac arithmetic of control word =);
//                  the result text replaces the request in the info string.
//   "n" or "EXPR:n" (n decimal; control word K sends its tut_index as "n")
//                  tutstack entry n (below 1: entry 1) is an expression;
//                  its value takes the entry's place, and the info string
//                  holds it too.
// A result that cannot be computed is the text "ERR", which a demac tests
// with I A. When the value does not fit into the tutstack (255
// characters), the tutstack is left as it was but for its first three
// bytes, which become 254: the running demac's error demac starts.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "modules/sdk/decimal.h"
#include "modules/sdk/module.h"
#include "modules/sdk/run_module.h"

namespace {

constexpr std::size_t kTutstackMax = 255;

int accuracy(const dalmo_sdk::Module& m) {
    return static_cast<std::int16_t>(m.var16(dalmo::SLOT_ACCURACY));
}

// "a&b&op": a up to the first '&', op after the last one, b between (a
// '&' inside an operand makes it no number, and so "ERR").
std::string arith(const dalmo_sdk::Module& m, std::string_view request) {
    const std::size_t first = request.find('&'), last = request.rfind('&');
    if (first == std::string_view::npos || first == last) return decimal::kError;
    return decimal::arith(request.substr(0, first), request.substr(first + 1, last - first - 1),
                          request.substr(last + 1), accuracy(m));
}

// A decimal entry number of at most four digits, blanks around allowed.
bool entry_number(std::string_view s, long& n) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty() || s.size() > 4) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    n = std::max(n, 1L);
    return true;
}

std::vector<std::string> entries(const char* tutstack) {
    std::vector<std::string> e;
    std::string_view t(tutstack, strnlen(tutstack, kTutstackMax));
    for (std::size_t at; (at = t.find('@')) != std::string_view::npos; t.remove_prefix(at + 1))
        e.emplace_back(t.substr(0, at));
    return e;  // text after the last '@' is no entry
}

// Entry n becomes the value; the entries before it are kept (or made,
// empty), those after it stay, as set_entry does in the editor.
std::string evaluate_entry(const dalmo_sdk::Module& m, long n) {
    char* tutstack = m.text(dalmo::SLOT_TUTSTACK);
    std::vector<std::string> e = entries(tutstack);
    const std::size_t i = static_cast<std::size_t>(n - 1);
    const std::string value =
        decimal::evaluate(i < e.size() ? std::string_view(e[i]) : std::string_view(), accuracy(m));
    if (e.size() <= i) e.resize(i + 1);
    e[i] = value;
    std::string out;
    for (const std::string& s : e) out += s + '@';
    if (out.size() > kTutstackMax) {
        const std::size_t len = strnlen(tutstack, kTutstackMax);
        std::memset(tutstack, 254, 3);
        if (len < 3) tutstack[3] = 0;
        return value;
    }
    std::memcpy(tutstack, out.c_str(), out.size() + 1);
    return value;
}

}  // namespace

static int module_main(dalmo_sdk::Module& m) {
    const char* info = m.module_info();
    const std::string request(info, strnlen(info, 253));
    std::string_view r(request);
    long n = 0;
    if (r.rfind("ARIT:", 0) == 0) {
        m.set_info(arith(m, r.substr(5)));
    } else {
        if (r.rfind("EXPR:", 0) == 0) r.remove_prefix(5);
        m.set_info(entry_number(r, n) ? evaluate_entry(m, n) : decimal::kError);
    }
    return 0;
}

int main(int argc, char** argv) {
    return dalmo_sdk::run_module(argc, argv, module_main);
}
