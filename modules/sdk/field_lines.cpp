/*
 * Reads lines of a module's field into rows of cells and writes changed rows back, keeping the
 * shadow index and the pool of shadow slots in step with the text. The constructor takes the
 * pointers and dimensions from the module's slots, and the other methods rely on them without
 * checking again, so valid() must be asked first. insert opens a gap and hands the new lines to
 * commit, which checks everything before it writes; remove closes a gap. The object holds no copy
 * of the field, so its const methods still change the module's memory.
 */
#include "modules/sdk/field_lines.h"

#include <algorithm>
#include <cstring>

namespace dalmo_sdk {

// Cell 0 is skipped because it is the control column. Cells marked implicit let trailing blanks of
// a coloured line be dropped later, while cells with a character still count as holding something.
void Line::per_column() {
    if (!whole) return;
    for (std::size_t k = 1; k < cells.size(); ++k) {
        cells[k].sh = whole;
        cells[k].implicit = true;
    }
    whole = 0;
}

std::string Line::text() const {
    std::string t;
    for (std::size_t k = 1; k < cells.size(); ++k) t += static_cast<char>(cells[k].ch);
    return t;
}

bool Line::needs_shadow_line() const {
    if (whole) return true;
    // Every cell, without a branch on each: the loop runs in vector steps.
    unsigned shaded = 0;
    // The XOR gives 0 only for a blank shadow, and the OR keeps every bit that differs: one shadow
    // of 0x41 leaves 0x61, so the line needs a shadow line.
    for (std::size_t k = 1; k < cells.size(); ++k) shaded |= cells[k].sh ^ ' ';
    return shaded != 0;
}

FieldLines::FieldLines(const Module& m) {
    using namespace dalmo;
    field_ = m.field();
    index_ = m.shadow_index();
    const std::uint16_t* ed1 = m.slot<std::uint16_t>(SLOT_ED1);
    const std::uint16_t* ed2 = m.slot<std::uint16_t>(SLOT_ED2);
    const std::uint16_t* ed3 = m.slot<std::uint16_t>(SLOT_ED3);
    const std::uint16_t* smax = m.slot<std::uint16_t>(SLOT_SHADOW_MAX);
    // Each early return leaves valid_ false.
    if (!field_ || !index_ || !ed1 || !ed2 || !ed3 || !smax) return;
    ed1_ = *ed1;
    ed2_ = *ed2;
    shadow_max_ = *smax;
    // Computed as long, so that a product beyond 16 bits is seen and not cut: 253 * 259 = 65527
    // passes the limit below, 253 * 260 = 65780 does not.
    const long bytes = (static_cast<long>(*ed2) + *ed3) * *ed1;
    if (ed1_ < 2 || ed1_ > 253 || ed2_ < 1 || bytes > 65535) return;
    // Slots 1 to shadow_max are addressed as lines ed2 + 1 and up, so a maximum above ed3 would
    // reach past the end of the field.
    if (shadow_max_ > std::min(*ed2, *ed3)) return;
    // Both blocks must lie inside the region.
    auto& r = const_cast<Module&>(m).region();
    const auto* base = reinterpret_cast<const std::uint8_t*>(&r);
    const auto field_off = static_cast<std::size_t>(field_ - base);
    const auto index_off = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(index_) - base);
    if (field_off + static_cast<std::size_t>(bytes) > r.size) return;
    // The index has one 16-bit entry more than there are lines, since lines count from 1: 200
    // lines need 402 bytes.
    if (index_off + (static_cast<std::size_t>(ed2_) + 1) * 2 > r.size) return;
    valid_ = true;
}

std::uint8_t* FieldLines::line_ptr(std::uint16_t n) const {
    return field_ + static_cast<std::size_t>(n - 1) * ed1_;
}

// A slot is taken when the control byte of its shadow line is not 0. With ed2 200 and shadow_max
// 50, entry 203 gives slot 3 if that byte is set; entries up to 200 or above 250 give 0.
std::uint16_t FieldLines::slot_of(std::uint16_t j) const {
    const std::uint16_t e = index_[j];
    // An entry that names no taken slot is no shadow line.
    if (e <= ed2_ || e > ed2_ + shadow_max_) return 0;
    if (line_ptr(e)[0] == 0) return 0;
    return static_cast<std::uint16_t>(e - ed2_);
}

Line FieldLines::read(std::uint16_t j) const {
    Line l;
    const std::uint16_t n = ed1_;
    l.cells.resize(n);
    // Through locals: a byte stored into a cell could otherwise be the
    // length or the pointer read again for the next one.
    Cell* const cells = l.cells.data();
    const std::uint8_t* const text = line_ptr(j);
    for (std::uint16_t k = 0; k < n; ++k) cells[k].ch = text[k];
    if (const std::uint16_t s = slot_of(j)) {
        const std::uint8_t* const sh = line_ptr(ed2_ + s);
        // A blank control byte marks a slot that is taken but coloured cell by cell; any other
        // value colours the whole line.
        if (sh[0] != ' ') l.whole = sh[0];
        for (std::uint16_t k = 1; k < n; ++k) cells[k].sh = sh[k];
    }
    return l;
}

Line FieldLines::fresh() const {
    Line l;
    l.cells.resize(ed1_);
    l.cells[0].ch = '*';
    return l;
}

// Works in passes: check the range and the widths, count the free slots and those needed, release
// the old slots, then write. Every refusal comes before the first write to the field.
Outcome FieldLines::commit(std::uint16_t first, std::vector<Line>& lines) const {
    if (lines.empty()) return Outcome::Done;
    if (first < 1 || first + lines.size() - 1 > ed2_) return Outcome::PastLine;
    for (Line& l : lines) {
        if (l.cells.size() > ed1_) {
            if (std::any_of(l.cells.begin() + ed1_, l.cells.end(), holds_something))
                return Outcome::PastColumn;
        }
        // This cuts or pads the caller's own lines to ed1 cells, and they stay so even when a
        // later check refuses the commit.
        l.cells.resize(ed1_);
    }

    // The lines give their shadow lines back before they take new ones, so
    // every slot they hold counts as free.
    std::vector<bool> free_slot(shadow_max_ + 1, false);
    int free_count = 0;
    for (std::uint16_t s = 1; s <= shadow_max_; ++s) {
        free_slot[s] = line_ptr(ed2_ + s)[0] == 0;
        free_count += free_slot[s];
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint16_t s = slot_of(static_cast<std::uint16_t>(first + i));
        // A slot that two lines name is counted as free only once.
        if (s && !free_slot[s]) {
            free_slot[s] = true;
            ++free_count;
        }
    }
    std::vector<bool> shadowed(lines.size());
    int needed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        shadowed[i] = lines[i].needs_shadow_line();
        needed += shadowed[i];
    }
    if (needed > free_count) return Outcome::NoShadowLines;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto j = static_cast<std::uint16_t>(first + i);
        // slot_of reads the index entry, so the slot must be released before the entry is cleared.
        if (const std::uint16_t s = slot_of(j)) line_ptr(ed2_ + s)[0] = 0;
        index_[j] = 0;
    }
    const std::uint16_t n = ed1_;
    // The search never has to go back, because every slot below next is taken. It cannot run past
    // the end either, since needed is at most free_count. With ed2 200 and slots 1 and 3 free, two
    // shaded lines get entries 201 and 203.
    std::uint16_t next = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto j = static_cast<std::uint16_t>(first + i);
        const Line& l = lines[i];
        std::uint8_t* const text = line_ptr(j);
        const Cell* const cells = l.cells.data();
        for (std::uint16_t k = 0; k < n; ++k) text[k] = cells[k].ch;
        if (!shadowed[i]) continue;
        // The lowest free slot, filled with blanks, as the editor's pool
        // takes them.
        while (!free_slot[next]) ++next;
        free_slot[next] = false;
        std::uint8_t* sh = line_ptr(ed2_ + next);
        std::memset(sh, ' ', ed1_);
        // Without a whole-line shadow the blank from the memset stays in the control byte; being
        // nonzero, it marks the slot as taken.
        if (l.whole) sh[0] = l.whole;
        for (std::uint16_t k = 1; k < ed1_; ++k) sh[k] = l.cells[k].sh;
        index_[j] = static_cast<std::uint16_t>(ed2_ + next);
    }
    return Outcome::Done;
}

Line FieldLines::text_line(const std::string& text, std::uint8_t control) const {
    Line l = fresh();
    l.cells[0].ch = control;
    for (std::size_t k = 0; k < text.size() && k + 1 < l.cells.size(); ++k)
        l.cells[k + 1].ch = static_cast<std::uint8_t>(text[k]);
    return l;
}

bool FieldLines::blank(std::uint16_t j) const {
    const std::uint8_t* p = line_ptr(j);
    for (std::uint16_t k = 1; k < ed1_; ++k)
        if (p[k] != ' ') return false;
    return true;
}

std::uint16_t FieldLines::last_text_line() const {
    for (std::uint16_t j = ed2_; j >= 1; --j)
        if (!blank(j)) return j;
    return 0;
}

// A line holds something when losing it would lose text, a control
// character other than the fresh line's or a shadow line.
bool FieldLines::holds_something_at(std::uint16_t j) const {
    return !blank(j) || line_ptr(j)[0] != '*' || slot_of(j) != 0;
}

std::uint16_t FieldLines::room_after(std::uint16_t after) const {
    if (after > ed2_) return 0;
    std::uint16_t n = 0;
    for (std::uint16_t j = ed2_; j > after && !holds_something_at(j); --j) ++n;
    return n;
}

Outcome FieldLines::insert(std::uint16_t after, std::vector<Line>& lines) const {
    if (lines.empty()) return Outcome::Done;
    if (after > ed2_ || lines.size() > room_after(after)) return Outcome::PastLine;
    const auto n = static_cast<std::uint16_t>(lines.size());
    // Check the new lines before anything moves: commit refuses only before
    // it writes, and the lines below must not have moved for nothing.
    for (const Line& l : lines)
        if (l.cells.size() > ed1_ &&
            std::any_of(l.cells.begin() + ed1_, l.cells.end(), holds_something))
            return Outcome::PastColumn;
    // No credit for slots held by the lines pushed off is needed: room_after has made sure they
    // have none, so commit will find the same count.
    int free_count = 0;
    for (std::uint16_t s = 1; s <= shadow_max_; ++s) free_count += line_ptr(ed2_ + s)[0] == 0;
    const auto needed = std::count_if(lines.begin(), lines.end(),
                                      [](const Line& l) { return l.needs_shadow_line(); });
    if (needed > free_count) return Outcome::NoShadowLines;

    // The lines that fall off the end hold nothing (room_after), so moving
    // down is a copy of the text and of the index entries.
    for (std::uint16_t j = ed2_; j > after + n; --j) {
        std::memcpy(line_ptr(j), line_ptr(static_cast<std::uint16_t>(j - n)), ed1_);
        index_[j] = index_[j - n];
    }
    for (std::uint16_t i = 0; i < n; ++i) {
        const auto j = static_cast<std::uint16_t>(after + 1 + i);
        // The old entry may name a slot that now belongs to the line moved down. Left in place, it
        // would make commit release that slot and the moved line would lose its colours.
        index_[j] = 0;
        std::uint8_t* p = line_ptr(j);
        p[0] = '*';
        std::memset(p + 1, ' ', ed1_ - 1u);
    }
    return commit(static_cast<std::uint16_t>(after + 1), lines);
}

void FieldLines::remove(std::uint16_t from, std::uint16_t to) const {
    if (from < 1 || to < from || to > ed2_) return;
    const auto n = static_cast<std::uint16_t>(to - from + 1);
    for (std::uint16_t j = from; j <= to; ++j) {
        // Released before the move, while the entries still belong to the removed lines.
        if (const std::uint16_t s = slot_of(j)) line_ptr(ed2_ + s)[0] = 0;
        index_[j] = 0;
    }
    for (std::uint32_t j = from; j + n <= ed2_; ++j) {
        std::memcpy(line_ptr(static_cast<std::uint16_t>(j)), line_ptr(static_cast<std::uint16_t>(j + n)), ed1_);
        index_[j] = index_[j + n];
    }
    for (std::uint32_t j = ed2_ - n + 1u; j <= ed2_; ++j) {
        std::uint8_t* p = line_ptr(static_cast<std::uint16_t>(j));
        p[0] = '*';
        std::memset(p + 1, ' ', ed1_ - 1u);
        // Only the entry is cleared, not the slot, which may by now belong to a line that moved
        // up.
        index_[j] = 0;
    }
}

void show_output(const Module& m, std::uint16_t first) {
    using namespace dalmo;
    const std::uint16_t* er3_slot = m.slot<std::uint16_t>(SLOT_ER3);
    std::uint16_t* top_slot = m.slot<std::uint16_t>(SLOT_FIRST_LINE);
    std::uint16_t* row_slot = m.slot<std::uint16_t>(SLOT_CUR_ROW);
    if (!er3_slot || !top_slot || !row_slot) return;
    const long er3 = std::max<long>(1, *er3_slot), ed2 = m.ed2();
    const long top = *top_slot;
    if (first < 1 || first > ed2 || (first >= top && first < top + er3)) return;
    // With 200 lines, a window of 20 and first 195, the top becomes min(195, 181) = 181 and the
    // cursor row 195 - 181 + 1 = 15.
    const long new_top = std::min<long>(first, std::max<long>(1, ed2 - er3 + 1));
    *top_slot = static_cast<std::uint16_t>(new_top);
    *row_slot = static_cast<std::uint16_t>(first - new_top + 1);
}

}  // namespace dalmo_sdk
