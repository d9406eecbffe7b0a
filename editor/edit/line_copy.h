// Line copy (Alt-F3): the text of a referenced line is copied into the
// current line at the cursor; an empty answer fills the current line by
// repeating its own text.
#pragma once

namespace dm {

void line_copy();

}  // namespace dm
