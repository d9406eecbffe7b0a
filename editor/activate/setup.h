// The initialisation sequence that start-up and SETUP share: the parameter
// file, the key labels, the field of the parameters' dimensions, the
// directories and the values the editor takes over.
#pragma once

namespace dm {

// 1, or -1 when the parameter file, the key labels or the field failed
// (reported; SETUP keeps the field the editor had).
int init_editor(const char* path, bool first);
// "Not space enough for the edit field!": the field allocator refused.
void report_no_field_space();

}  // namespace dm
