/*
 * Parses decimal text and clamps it to the caller's bounds: read_int does the scanning, and the
 * other two functions pass on its value or add a digits-only check.
 */
#include "platform/bounded_int.h"

namespace platform {

namespace {

// Digits stop adding once the value passes this; every bound a caller can
// name is below it, so the sum never overflows.
constexpr std::uint64_t kCeiling = 1ull << 62;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

BoundedInt read_int(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t first = i;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
        if (magnitude <= kCeiling) magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    BoundedInt r;
    const bool digits = i > first;
    // A lone sign moves i but leaves length at 0.
    if (digits) r.length = i;
    const bool over = magnitude > kCeiling;
    if (over) magnitude = kCeiling;
    const std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Without digits v is 0 and is clamped too, so empty text with lo 5 gives 5.
    r.value = v < lo ? lo : v > hi ? hi : v;
    r.exact = digits && !over && r.value == v;
    return r;
}

std::int64_t bounded_int(std::string_view text, std::int64_t lo, std::int64_t hi) {
    return read_int(text, lo, hi).value;
}

bool read_count(std::string_view text, std::int64_t hi, std::int64_t& value) {
    if (text.empty() || !is_digit(text[0])) return false;
    const BoundedInt r = read_int(text, 0, hi);
    // "12a" stops at length 2 of 3 and fails, leaving value untouched.
    if (r.length != text.size()) return false;
    // Too large is not a failure: "500" with hi 99 returns true and 99.
    value = r.value;
    return true;
}

}  // namespace platform
