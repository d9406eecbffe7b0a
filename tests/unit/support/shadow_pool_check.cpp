/*
 * Checks the pool of shadow slots from both sides: the index entries are first gathered into a set
 * of owned slots, then the slots themselves are held against that set. It reads the editor's state
 * without changing it and stops at the first fault.
 */
#include "support/shadow_pool_check.h"

#include <cstdint>
#include <set>

#include "editor/base/edit_field.h"
#include "editor/base/state.h"
#include "editor/edit/edit_state.h"

namespace dmtest {

std::string shadow_pool_fault() {
    const dalmo::Region& r = *dm::shm;
    if (dm::shadow_index[0] != 0) return "entry 0";
    const std::uint16_t g = dm::edit.shadow_edit_line;
    if (g == 1 || g > r.ed2) return "shadow_edit_line " + std::to_string(g);
    std::set<std::uint16_t> owned;
    // An entry is a line number counted past the edit lines: with ed2 = 100 and shadow_max = 20,
    // slots 1 to 20 are entries 101 to 120. The range is tested before the line is read, and a
    // good entry joins `owned`.
    auto check_entry = [&](std::uint16_t e, const std::string& whose) -> std::string {
        if (e <= r.ed2 || e > r.ed2 + r.shadow_max) return whose + " names a slot outside the pool";
        if (dm::line_ptr(e)[0] == 0) return whose + " names a free slot";
        if (!owned.insert(e).second) return "slot " + std::to_string(e - r.ed2) + " owned twice";
        return {};
    };
    // Ending the mode gives the line below the entry held meanwhile.
    if (g && dm::edit.saved_shadow_entry) {
        std::string f = check_entry(dm::edit.saved_shadow_entry, "the entry held for line " + std::to_string(g));
        if (!f.empty()) return f;
    }
    for (std::uint32_t j = 1; j <= r.ed2; ++j) {
        const std::uint16_t e = dm::shadow_index[j];
        if (!e) continue;
        std::string f = check_entry(e, "line " + std::to_string(j));
        if (!f.empty()) return f;
    }
    // Needs `owned` complete, the held entry included, or a slot in use would be reported as lost.
    for (std::uint16_t s = 1; s <= r.shadow_max; ++s) {
        const std::uint16_t e = static_cast<std::uint16_t>(r.ed2 + s);
        if (dm::line_ptr(e)[0] != 0 && !owned.count(e)) return "slot " + std::to_string(s) + " taken but lost";
    }
    for (std::uint32_t s = r.shadow_max + 1u; s <= r.ed3; ++s) {
        const std::uint8_t* p = dm::line_ptr(static_cast<std::uint16_t>(r.ed2 + s));
        for (int i = 0; i < r.ed1; ++i)
            if (p[i] != 0) return "unusable slot " + std::to_string(s) + " written";
    }
    for (std::uint32_t j = 1; j <= r.ed2; ++j) {
        const std::uint8_t* p = dm::line_ptr(static_cast<std::uint16_t>(j));
        for (int i = 0; i < r.ed1; ++i)
            if (p[i] == 0) return "zero byte in line " + std::to_string(j);
    }
    return {};
}

}  // namespace dmtest
