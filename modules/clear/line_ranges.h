// The command words CLEAR and COPY: line ranges of the edit field, named by
// line references as the editor reads them (a number, END or CUR with an
// optional signed offset, or a control-column label with an optional
// offset).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "modules/sdk/line_refs.h"
#include "modules/sdk/module.h"

namespace clear_jobs {

using dalmo_sdk::field_sane;

// "CLEAR [from [to]]": the lines become '*' and blanks and give their shadow
// slots back; without a range, the activated line.
void clear_command(dalmo_sdk::Module& m, const std::vector<std::string>& words);
// "COPY from [to] target": lines from..to, shadow lines with them, overwrite
// the lines from target on; refused when they would run past the last line
// or their shadow lines find no free slots.
void copy_command(dalmo_sdk::Module& m, const std::vector<std::string>& words);

}  // namespace clear_jobs
