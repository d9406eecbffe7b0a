/*
 * Blanks or copies ranges of field lines while keeping the shadow index and the shadow pool in
 * step. A slot is free when its first byte is 0, and an index entry of 0 means the line has no
 * shadow. Both commands resolve their line references before changing anything. The copy also
 * checks room and free slots first, so a refusal leaves the field as it was.
 */
#include "modules/clear/line_ranges.h"

#include <algorithm>
#include <cstring>

#include "modules/sdk/activated_line.h"
#include "modules/sdk/line_refs.h"

namespace clear_jobs {

namespace {

using dalmo_sdk::resolve_line_ref;
using module_line::refuse;

// The slots of the shadow pool are field lines ed2 + 1 .. ed2 + pool_size.
long pool_size(const dalmo_sdk::Module& m) {
    return std::min<long>(m.var16(dalmo::SLOT_SHADOW_MAX), m.ed3());
}

// The shadow slot of edit line j as a field line number, or 0 when the
// index names no taken slot of the pool.
std::uint16_t shadow_of(const dalmo_sdk::Module& m, std::uint16_t j) {
    // With ed2 = 100 and a pool of 20, only 101..120 can pass; 100, 121 or a slot whose first byte
    // is 0 gives 0.
    const long s = m.shadow_index()[j];
    if (s <= m.ed2() || s > m.ed2() + pool_size(m) || m.line(static_cast<std::uint16_t>(s))[0] == 0)
        return 0;
    return static_cast<std::uint16_t>(s);
}

void release_shadow(const dalmo_sdk::Module& m, std::uint16_t j) {
    // The slot is looked up through the index, so it must be freed before the entry is cleared. An
    // entry that names no taken slot is still reset to 0.
    if (const std::uint16_t s = shadow_of(m, j)) m.line(s)[0] = 0;
    m.shadow_index()[j] = 0;
}

void blank_line(const dalmo_sdk::Module& m, std::uint16_t j) {
    std::uint8_t* p = m.line(j);
    p[0] = '*';
    std::memset(p + 1, ' ', m.ed1() - 1u);
}

}  // namespace

void clear_command(dalmo_sdk::Module& m, const std::vector<std::string>& words) {
    std::uint16_t from = module_line::activated_line_number(m), to = from;
    if (words.size() >= 2 && !resolve_line_ref(m, words[1], 1, from)) return;
    to = from;
    if (words.size() >= 3 && !resolve_line_ref(m, words[2], from, to)) return;
    if (from == 0) {
        m.set_result(-1);
        return;
    }
    // The counter is wider than the line numbers, so a range ending at 65535 would still
    // terminate.
    for (long j = from; j <= to; ++j) {
        release_shadow(m, static_cast<std::uint16_t>(j));
        blank_line(m, static_cast<std::uint16_t>(j));
    }
    m.set_result(1);
}

void copy_command(dalmo_sdk::Module& m, const std::vector<std::string>& words) {
    if (words.size() < 3) {
        refuse(m, "Use: COPY from [to] target");
        return;
    }
    std::uint16_t from = 0, to = 0, target = 0;
    if (!resolve_line_ref(m, words[1], 1, from)) return;
    to = from;
    if (words.size() >= 4 && !resolve_line_ref(m, words[2], from, to)) return;
    // The target is the third word, or the fourth when a range end is given: "COPY 5 40" copies
    // one line, "COPY 5 8 40" fills 40..43.
    if (!resolve_line_ref(m, words[words.size() >= 4 ? 3 : 2], 1, target)) return;
    const long count = to - from + 1;
    if (target + count - 1 > m.ed2()) {
        refuse(m, "COPY would run past the last line " + std::to_string(m.ed2()) + "!");
        return;
    }

    // Take the source lines and their shadow lines first: the ranges may
    // overlap.
    const std::size_t len = m.ed1();
    std::vector<std::string> text, shadow;
    for (long j = from; j <= to; ++j) {
        const std::uint16_t s = shadow_of(m, static_cast<std::uint16_t>(j));
        text.emplace_back(reinterpret_cast<const char*>(m.line(static_cast<std::uint16_t>(j))), len);
        // An empty string stands for a line without a shadow.
        shadow.emplace_back(s ? std::string(reinterpret_cast<const char*>(m.line(s)), len) : std::string());
    }

    // The slots free once the target lines have given theirs back.
    const long pool = pool_size(m);
    // Indexed by slot number from 1; element 0 is unused and left out of the count below.
    std::vector<bool> taken(static_cast<std::size_t>(pool) + 1, false);
    for (long s = 1; s <= pool; ++s)
        taken[s] = m.line(static_cast<std::uint16_t>(m.ed2() + s))[0] != 0;
    // Slots held by target lines count as free, even if a source line uses them too, because their
    // contents are already saved above.
    for (long j = target; j < target + count; ++j)
        if (const std::uint16_t s = shadow_of(m, static_cast<std::uint16_t>(j))) taken[s - m.ed2()] = false;
    const long needed = std::count_if(shadow.begin(), shadow.end(), [](const std::string& s) { return !s.empty(); });
    if (needed > std::count(taken.begin() + 1, taken.end(), false)) {
        refuse(m, "Not space for the shadow lines! (Use REDIM, please!)");
        return;
    }

    // All target slots are released before the first write, so the search below can hand them out
    // again.
    for (long j = target; j < target + count; ++j) release_shadow(m, static_cast<std::uint16_t>(j));
    // The search only moves forward. A slot just filled has a nonzero first byte, as shadow_of
    // accepted its source, so the next search steps past it.
    long slot = 1;
    for (long i = 0; i < count; ++i) {
        const std::uint16_t j = static_cast<std::uint16_t>(target + i);
        std::memcpy(m.line(j), text[i].data(), len);
        if (shadow[i].empty()) continue;
        while (slot <= pool && m.line(static_cast<std::uint16_t>(m.ed2() + slot))[0] != 0) ++slot;
        if (slot > pool) break;
        const std::uint16_t s = static_cast<std::uint16_t>(m.ed2() + slot);
        std::memcpy(m.line(s), shadow[i].data(), len);
        m.shadow_index()[j] = s;
    }
    m.set_result(1);
}

}  // namespace clear_jobs
