// Whether the field holds work that no file keeps: "changed since it was
// last saved or loaded". The field is written by everybody (typing, the
// editing commands, demacs, modules in the shared region), so instead of a
// count that every writer would have to bump, the one owner here keeps a
// fingerprint of the field as a file last held it (the dimensions, and per
// edit line its bytes and those of its shadow line) and compares it with
// the field as it is. What is typed and taken back again is no change.
#pragma once
#include <cstdint>
#include <vector>

namespace dm {

// Said when LOAD, INIT, SCRATCH or SETUP replace a changed field, once undo
// can bring it back.
inline constexpr const char* kFieldReplacedNotice = "Field replaced; Ctrl-Z brings the old one back";

struct FieldPrint {
    std::uint64_t dims = 0;
    std::vector<std::uint64_t> lines;  // index 0 is edit line 1
};

struct FieldChanges {
    FieldPrint kept;              // the field as a file last held it
    bool undo_available = true;   // the notice names the undo key: only where undo exists
};
extern FieldChanges field_changes;

FieldPrint field_print();
// The field as it is was just saved or loaded (or created empty).
void mark_field_kept();
// Changed since it was last saved, loaded or created; edit line `besides`
// (1 or more) does not count: the command typed on the activated line is
// no work to keep.
bool field_changed(std::uint16_t besides = 0);

// Around an operation that replaces the field from the activated line:
// taken before it, told after it; shows kFieldReplacedNotice until the next
// key when the field held unkept work besides that line, the operation
// changed more than that line, and undo is available.
struct FieldReplacement {
    bool was_changed;
    std::uint16_t line;
    FieldPrint before;
};
FieldReplacement before_replacing_field(std::uint16_t activated_line);
void after_replacing_field(const FieldReplacement& r);

}  // namespace dm
