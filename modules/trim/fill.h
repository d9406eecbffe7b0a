// The line work of TRIM, on cells, so that every shadow character goes where
// its character goes. Nothing here touches the field: the module writes the
// result with FieldLines once it is known to fit.
#pragma once
#include <vector>

#include "modules/sdk/field_lines.h"

namespace trim {

// Fills the paragraph's words into lines of at most `width` columns (column
// 1 to `width`, the indent included). The first line keeps the indent of
// the paragraph's first line, the others take the indent of its second line
// (the first line's when it has one line), each indent with the cells it had.
// One blank stands between two words; it carries the shadow of the blank that
// followed the first word in the paragraph when both stood on one line. A
// word that does not fit beside the indent stands alone on its line, further
// left when it would otherwise pass the last column. With `justify` every
// line but the last, and but a line of one word, is filled up to `width` by
// spreading blanks evenly over its gaps, the left gaps taking one more when
// they do not divide. Line k of the result keeps the control column of line
// k of the paragraph; further lines get '*'.
std::vector<dalmo_sdk::Line> fill(const dalmo_sdk::FieldLines& f, std::vector<dalmo_sdk::Line> paragraph,
                                  unsigned width, bool justify);

// The line without its leading blanks: the text moves left with its shadows,
// blanks come in at the end. A line coloured whole keeps its colour.
dalmo_sdk::Line trim_leading(dalmo_sdk::Line line);

}  // namespace trim
