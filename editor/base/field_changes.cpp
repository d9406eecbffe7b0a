/*
 * Hashes each edit line together with its shadow line and finds changes by comparing that list
 * with the one in field_changes.kept. mark_field_kept replaces the kept list, so field_changed
 * answers relative to its last call. A replacement is bracketed: before_replacing_field must run
 * while the old field still stands, and after_replacing_field needs its result.
 */
#include "editor/base/field_changes.h"

#include <cstring>

#include "editor/base/edit_field.h"
#include "editor/base/hooks.h"
#include "editor/base/screen.h"

namespace dm {

FieldChanges field_changes;

namespace {

// FNV-1a, 64 bits, over whole words where it can: a field of 65,535 bytes
// takes some tens of microseconds.
struct Hash {
    std::uint64_t h = 14695981039346656037ull;
    void word(std::uint64_t w) {
        h ^= w;
        h *= 1099511628211ull;
    }
    void bytes(const std::uint8_t* p, std::size_t n) {
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        // The count of left-over bytes goes into the top byte, so a short tail differs from the
        // same tail padded with zeros: 10 bytes give one full word, then 2 bytes with 2 << 56.
        std::uint64_t rest = 0;
        std::memcpy(&rest, p, n);
        word(rest ^ (static_cast<std::uint64_t>(n) << 56));
    }
};

// With besides 0 every line counts, since i + 1 starts at 1; differing dimensions are a change
// whatever besides is.
bool same(const FieldPrint& a, const FieldPrint& b, std::uint16_t besides) {
    if (a.dims != b.dims || a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (i + 1 != besides && a.lines[i] != b.lines[i]) return false;
    return true;
}

}  // namespace

FieldPrint field_print() {
    FieldPrint p;
    if (!field || !shadow_index || !shm) return p;
    p.dims = shm->ed1 | (static_cast<std::uint64_t>(shm->ed2) << 16) | (static_cast<std::uint64_t>(shm->ed3) << 32);
    p.lines.reserve(shm->ed2);
    const std::uint32_t last_slot = static_cast<std::uint32_t>(shm->ed2) + shm->ed3;
    for (std::uint32_t j = 1; j <= shm->ed2; ++j) {
        Hash h;
        h.bytes(line_ptr(static_cast<std::uint16_t>(j)), shm->ed1);
        // Which slot holds a shadow line is no change, only what it holds.
        const std::uint16_t s = shadow_index[j];
        // An entry outside the slots counts as no shadow line, so no bytes beyond the field are
        // read.
        if (s > shm->ed2 && s <= last_slot) {
            h.word(1);
            h.bytes(line_ptr(s), shm->ed1);
        }
        p.lines.push_back(h.h);
    }
    return p;
}

void mark_field_kept() { field_changes.kept = field_print(); }

bool field_changed(std::uint16_t besides) { return !same(field_print(), field_changes.kept, besides); }

FieldReplacement before_replacing_field(std::uint16_t activated_line) {
    FieldReplacement r{false, activated_line, field_print()};
    r.was_changed = !same(r.before, field_changes.kept, activated_line);
    return r;
}

void after_replacing_field(const FieldReplacement& r) {
    // An operation that left the field as it was, or changed the activated line alone, gives no
    // notice.
    if (!field_changes.undo_available || !r.was_changed || same(field_print(), r.before, r.line)) return;
    copy_text(screen.notice_buf, kFieldReplacedNotice);
    screen.notice_text = screen.notice_buf;
    screen.notice_shadow = kShadowError;
    screen.notice_until_key = true;
    if (hooks.draw_notice) hooks.draw_notice();
}

}  // namespace dm
