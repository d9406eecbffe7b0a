#include "editor/edit/undo_journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "editor/base/edit_field.h"
#include "editor/base/screen.h"
#include "editor/base/state.h"
#include "editor/edit/edit_state.h"
#include "editor/edit/field_display.h"
#include "editor/edit/shadow_pool.h"

namespace dm {

namespace {

struct Dims {
    std::uint16_t ed1 = 0, ed2 = 0, ed3 = 0;
    bool operator==(const Dims&) const = default;
};

// The window and the cursor.
struct Place {
    std::uint16_t first_line = 1, cur_row = 1, first_col = 1, cur_col = 1;
};

// Lines first .. first + n - 1 as they were and as they became. Each line
// is a record: its ed1 bytes, a flag byte (1: a shadow line follows), and
// then the shadow line's ed1 bytes.
struct Range {
    std::uint16_t first = 1;
    std::uint16_t before_lines = 0, after_lines = 0;
    std::vector<std::uint8_t> before, after;
};

struct Step {
    std::uint64_t id = 0;
    std::string name;
    Dims before_dims, after_dims;
    Place before_place, after_place;
    std::shared_ptr<const void> before_tie, after_tie;
    std::vector<Range> ranges;
    std::size_t bytes = 0;  // what it holds, counted against kUndoBytes
    std::size_t lines = 0;  // edit lines it changed
};

// The field as it stood at the last boundary.
struct FieldCopy {
    bool valid = false;
    Dims dims;
    std::vector<std::uint8_t> bytes;   // the arena: (ed2 + ed3) x ed1
    std::vector<std::uint16_t> index;  // shadow index entries 0 .. ed2
    Place place;
    std::shared_ptr<const void> tie;   // the field's text file
};

struct Journal {
    FieldCopy copy;
    std::deque<Step> undo, redo;
    // The steps to redo that the last new step dropped, kept until anything
    // else happens: a REDO typed on a line gets them back.
    std::deque<Step> stale_redo;
    std::uint64_t stale_tag = 0;
    std::string gathering = "Typing";
    std::uint64_t next_id = 1;
    std::size_t step_bytes = 0;
    bool dropped = false;
    // A demac run: the field at its start and the first step it made.
    bool in_run = false, run_split = false;
    FieldCopy run_start;
    std::uint64_t run_first_id = 0;
    std::size_t run_steps = 0;  // steps the run has made since its first
    std::string run_name;
};
Journal journal;
JournalTie tie_owner;

std::shared_ptr<const void> live_tie() { return tie_owner.current ? tie_owner.current() : nullptr; }

Dims live_dims() { return {shm->ed1, shm->ed2, shm->ed3}; }
Place live_place() { return {shm->first_line, shm->cur_row, shm->first_col, shm->cur_col}; }

// The shadow line of edit line n, or null: an entry that names no taken
// slot of the shadow area is no shadow line.
const std::uint8_t* shadow_in(const std::uint8_t* arena, const std::uint16_t* index, const Dims& d,
                              std::uint16_t n) {
    const std::uint16_t e = index[n];
    if (e <= d.ed2 || e > d.ed2 + d.ed3) return nullptr;
    const std::uint8_t* p = arena + static_cast<std::size_t>(e - 1) * d.ed1;
    return p[0] ? p : nullptr;
}
const std::uint8_t* live_shadow(std::uint16_t n) { return shadow_in(field, shadow_index, live_dims(), n); }
const std::uint8_t* copy_shadow(std::uint16_t n) {
    return shadow_in(journal.copy.bytes.data(), journal.copy.index.data(), journal.copy.dims, n);
}
const std::uint8_t* copy_line(std::uint16_t n) {
    return journal.copy.bytes.data() + static_cast<std::size_t>(n - 1) * journal.copy.dims.ed1;
}

std::size_t arena_bytes(const Dims& d) { return static_cast<std::size_t>(d.ed2 + d.ed3) * d.ed1; }

void take_copy() {
    FieldCopy& c = journal.copy;
    c.dims = live_dims();
    c.bytes.resize(arena_bytes(c.dims));
    std::memcpy(c.bytes.data(), field, c.bytes.size());
    c.index.resize(c.dims.ed2 + 1u);
    std::memcpy(c.index.data(), shadow_index, c.index.size() * sizeof(std::uint16_t));
    c.place = live_place();
    c.tie = live_tie();
    c.valid = true;
}

bool same_as_copy() {
    const FieldCopy& c = journal.copy;
    return c.dims == live_dims() && c.tie == live_tie() && std::memcmp(c.bytes.data(), field, c.bytes.size()) == 0 &&
           std::memcmp(c.index.data(), shadow_index, c.index.size() * sizeof(std::uint16_t)) == 0;
}

bool line_differs(std::uint16_t n) {
    const std::uint16_t ed1 = shm->ed1;
    if (std::memcmp(line_ptr(n), copy_line(n), ed1) != 0) return true;
    const std::uint8_t* a = live_shadow(n);
    const std::uint8_t* b = copy_shadow(n);
    if (!a || !b) return a != b;
    return std::memcmp(a, b, ed1) != 0;
}

void append_record(std::vector<std::uint8_t>& out, const std::uint8_t* text, const std::uint8_t* shadow,
                   std::uint16_t ed1) {
    out.insert(out.end(), text, text + ed1);
    out.push_back(shadow ? 1 : 0);
    if (shadow) out.insert(out.end(), shadow, shadow + ed1);
}

std::size_t copy_bytes(const FieldCopy& c) { return c.bytes.capacity() + c.index.capacity() * sizeof(std::uint16_t); }

std::size_t held_bytes() { return journal.step_bytes + copy_bytes(journal.copy) + copy_bytes(journal.run_start); }

void count(const Step& s, bool add) {
    if (add) journal.step_bytes += s.bytes;
    else journal.step_bytes -= s.bytes;
}

void clear_list(std::deque<Step>& list) {
    for (const Step& s : list) count(s, false);
    list.clear();
}

void drop_stale() {
    clear_list(journal.stale_redo);
    journal.stale_tag = 0;
}

// The oldest steps go first: the limits hold whatever the user does.
void keep_within_limits() {
    Journal& j = journal;
    // The steps of a demac run still to become one do not count yet.
    const std::size_t own = j.in_run && !j.run_split ? std::min(j.run_steps, j.undo.size()) : 0;
    while (j.undo.size() - std::min(own, j.undo.size()) > kUndoSteps) {
        count(j.undo.front(), false);
        j.undo.pop_front();
        j.dropped = true;
    }
    while (held_bytes() > kUndoBytes && !j.undo.empty()) {
        count(j.undo.front(), false);
        j.undo.pop_front();
        j.dropped = true;
    }
    if (held_bytes() > kUndoBytes) drop_stale();
    while (held_bytes() > kUndoBytes && !j.redo.empty()) {
        count(j.redo.front(), false);
        j.redo.pop_front();
    }
}

void merge_run();

void push(Step s) {
    Journal& j = journal;
    s.id = j.next_id++;
    s.bytes = sizeof(Step) + s.name.size();
    for (const Range& r : s.ranges) {
        s.bytes += sizeof(Range) + r.before.capacity() + r.after.capacity();
        s.lines += std::max(r.before_lines, r.after_lines);
    }
    drop_stale();
    // A new change after undo: the steps to redo are gone (kept aside until
    // the next thing happens, for REDO on a line).
    if (!j.redo.empty()) {
        j.stale_redo = std::move(j.redo);
        j.redo.clear();
        j.stale_tag = s.id;
    }
    count(s, true);
    j.undo.push_back(std::move(s));
    // A long demac run would push the steps before it out: what it did so
    // far becomes one step, as it will at its end.
    if (j.in_run && !j.run_split && ++j.run_steps > kUndoSteps / 2) merge_run();
    keep_within_limits();
}

// The steps of the run so far become one, from the field at its start.
void merge_run() {
    Journal& j = journal;
    while (!j.undo.empty() && j.undo.back().id >= j.run_first_id) {
        count(j.undo.back(), false);
        j.undo.pop_back();
    }
    j.copy = j.run_start;
    const std::string gathered = j.gathering;
    j.gathering = j.run_name;
    j.run_first_id = j.next_id;
    j.run_steps = 0;
    journal_boundary();
    j.gathering = gathered;
}

// The field as the step had it before (or after) it: the lines of its
// ranges written back, shadow lines freed first and then taken from the
// pool, so that a line that keeps one keeps its slot.
void apply(const Step& s, bool to_before) {
    const Dims& d = to_before ? s.before_dims : s.after_dims;
    if (!(d == live_dims())) {
        if (alloc_field(d.ed1, d.ed2, d.ed3) < 0) return;  // a size that was never refused before
        shm->ed1 = d.ed1;
        shm->ed2 = d.ed2;
        shm->ed3 = d.ed3;
        shm->last_line = d.ed2;
        shm->last_col = static_cast<std::uint16_t>(d.ed1 - 1);
        init_shadows();
    }
    const std::uint16_t ed1 = shm->ed1;
    auto each_line = [&](auto&& visit) {
        for (const Range& r : s.ranges) {
            const std::vector<std::uint8_t>& data = to_before ? r.before : r.after;
            const std::uint16_t lines = to_before ? r.before_lines : r.after_lines;
            std::size_t at = 0;
            for (std::uint16_t k = 0; k < lines; ++k) {
                const std::uint8_t* text = data.data() + at;
                at += ed1;
                const bool has = data[at++] != 0;
                const std::uint8_t* shadow = has ? data.data() + at : nullptr;
                if (has) at += ed1;
                visit(static_cast<std::uint16_t>(r.first + k), text, shadow);
            }
        }
    };
    each_line([&](std::uint16_t n, const std::uint8_t* text, const std::uint8_t* shadow) {
        std::memcpy(line_ptr(n), text, ed1);
        if (!shadow && shadow_index[n]) {
            free_shadow_slot(shadow_index[n]);
            shadow_index[n] = 0;
        }
    });
    each_line([&](std::uint16_t n, const std::uint8_t*, const std::uint8_t* shadow) {
        if (!shadow) return;
        if (!live_shadow(n)) {
            shadow_index[n] = 0;
            const std::uint16_t slot = lowest_free_slot();
            if (!slot) return;  // the state it restores held no more lines than slots
            shadow_index[n] = static_cast<std::uint16_t>(shm->ed2 + slot);
        }
        std::memcpy(line_ptr(shadow_index[n]), shadow, ed1);
    });
    const Place& p = to_before ? s.before_place : s.after_place;
    shm->first_line = p.first_line;
    shm->cur_row = p.cur_row;
    shm->first_col = p.first_col;
    shm->cur_col = p.cur_col;
    if (tie_owner.put_back) tie_owner.put_back(to_before ? s.before_tie : s.after_tie);
    // The window may have another size since (the terminal, er3): the
    // place is brought within it as after a module.
    restore_invariants(shm->ed1, shm->ed2, shm->ed3);
    take_copy();
}

std::string describe(const Step& s, bool undone) {
    char t[160];
    const Dims& d = undone ? s.before_dims : s.after_dims;
    if (!(s.before_dims == s.after_dims)) {
        std::snprintf(t, sizeof t, "%.60s (%u lines of %u columns)", s.name.c_str(), unsigned{d.ed2},
                      unsigned{d.ed1} - 1u);
    } else {
        std::snprintf(t, sizeof t, "%.60s (%zu line%s)", s.name.c_str(), s.lines, s.lines == 1 ? "" : "s");
    }
    return t;
}

void show_journal_notice(const std::string& text) {
    std::snprintf(screen.notice_buf, sizeof screen.notice_buf, "%s", text.c_str());
    screen.notice_text = screen.notice_buf;
    screen.notice_shadow = kShadowError;
    screen.notice_until_key = true;
}

// Before a step is undone or redone: what was going on ends.
void end_current_step() {
    if (edit.shadow_edit_line) shadow_edit();
    // A marking names lines and columns of the text it had.
    if (edit.block_state) {
        edit.block_state = 0;
        screen.notice_text = nullptr;
    }
    journal_boundary();
}

int move_steps(int n, bool undoing) {
    end_current_step();
    Journal& j = journal;
    j.run_split = true;
    drop_stale();
    std::deque<Step>& from = undoing ? j.undo : j.redo;
    std::deque<Step>& to = undoing ? j.redo : j.undo;
    int done = 0;
    std::string last;
    while (done < n && !from.empty()) {
        Step s = std::move(from.back());
        from.pop_back();
        apply(s, undoing);
        last = describe(s, undoing);
        to.push_back(std::move(s));
        ++done;
    }
    const char* verb = undoing ? "Undone" : "Redone";
    if (done == 0) {
        show_journal_notice(undoing ? (j.dropped ? "Nothing more to undo (older steps were dropped)"
                                                 : "Nothing more to undo")
                                    : "Nothing more to redo");
    } else if (done == 1) {
        show_journal_notice(std::string(verb) + ": " + last);
    } else {
        show_journal_notice(std::string(verb) + " " + std::to_string(done) + " steps, the last: " + last);
    }
    redraw();
    return done;
}

}  // namespace

void set_journal_tie(JournalTie tie) { tie_owner = tie; }

void journal_reset() { journal = Journal{}; }

void journal_gather(const std::string& name) { journal.gathering = name; }
const std::string& journal_gathering() { return journal.gathering; }

bool journal_boundary() {
    if (!shm || !field || !shadow_index) return false;
    if (edit.shadow_edit_line) return false;
    Journal& j = journal;
    if (!j.copy.valid) {
        take_copy();
        return false;
    }
    if (same_as_copy()) {
        j.copy.place = live_place();
        return false;
    }
    Step s;
    s.name = j.gathering;
    s.before_dims = j.copy.dims;
    s.after_dims = live_dims();
    s.before_place = j.copy.place;
    s.after_place = live_place();
    s.before_tie = j.copy.tie;
    s.after_tie = live_tie();
    if (s.before_dims == s.after_dims) {
        const std::uint16_t ed1 = shm->ed1;
        for (std::uint32_t n = 1; n <= shm->ed2;) {
            if (!line_differs(static_cast<std::uint16_t>(n))) {
                ++n;
                continue;
            }
            Range r;
            r.first = static_cast<std::uint16_t>(n);
            for (; n <= shm->ed2 && line_differs(static_cast<std::uint16_t>(n)); ++n) {
                const auto line = static_cast<std::uint16_t>(n);
                append_record(r.before, copy_line(line), copy_shadow(line), ed1);
                append_record(r.after, line_ptr(line), live_shadow(line), ed1);
                ++r.before_lines;
            }
            r.after_lines = r.before_lines;
            r.before.shrink_to_fit();
            r.after.shrink_to_fit();
            s.ranges.push_back(std::move(r));
        }
    } else {
        // Another size: the whole field before and after.
        Range r;
        r.before_lines = j.copy.dims.ed2;
        r.after_lines = shm->ed2;
        for (std::uint16_t n = 1; n <= r.before_lines; ++n)
            append_record(r.before, copy_line(n), copy_shadow(n), j.copy.dims.ed1);
        for (std::uint16_t n = 1; n <= r.after_lines; ++n)
            append_record(r.after, line_ptr(n), live_shadow(n), shm->ed1);
        r.before.shrink_to_fit();
        r.after.shrink_to_fit();
        s.ranges.push_back(std::move(r));
    }
    take_copy();
    // Only the slots moved (a module freed and took them): no change.
    if (s.ranges.empty() && s.before_tie == s.after_tie) return false;
    push(std::move(s));
    return true;
}

void journal_run_begin(const std::string& name) {
    Journal& j = journal;
    journal_boundary();
    j.in_run = j.copy.valid;
    j.run_split = false;
    j.run_start = j.copy;
    j.run_first_id = j.next_id;
    j.run_steps = 0;
    j.run_name = name;
}

void journal_run_end() {
    Journal& j = journal;
    journal_boundary();
    if (!j.in_run) return;
    // Shadow-line editing still on: the run's last step is still open.
    if (!j.run_split && !edit.shadow_edit_line) merge_run();
    j.in_run = false;
    j.run_start = FieldCopy{};
}

bool journal_in_run() { return journal.in_run; }

int undo_steps(int n) { return move_steps(n, true); }
int redo_steps(int n) { return move_steps(n, false); }

bool take_back_command_typing(std::uint16_t line) {
    Journal& j = journal;
    end_current_step();
    if (j.undo.empty()) return false;
    const Step& s = j.undo.back();
    if (!(s.before_dims == s.after_dims) || s.before_tie != s.after_tie || s.ranges.size() != 1 || s.ranges[0].first != line ||
        s.ranges[0].before_lines != 1)
        return false;
    const bool revive = j.stale_tag == s.id;
    apply(s, true);
    count(s, false);
    j.undo.pop_back();
    if (revive) {
        clear_list(j.redo);
        j.redo = std::move(j.stale_redo);
        j.stale_redo.clear();
        j.stale_tag = 0;
    }
    return true;
}

JournalFigures journal_figures() {
    JournalFigures f;
    f.undo_steps = journal.undo.size();
    f.redo_steps = journal.redo.size();
    f.bytes = held_bytes();
    f.dropped = journal.dropped;
    return f;
}

}  // namespace dm
