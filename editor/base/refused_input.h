// Typed characters the field cannot take are never dropped in silence: what
// the keyboard refused since the key reader last looked sounds the bell
// once (a key, or a paste read in one go), and a character that code page
// 437 has no place for is named on the notice line until the next key.
#pragma once
#include <string>

namespace dm {

// The notice for characters without a code page 437 form, given as UTF-8:
// "U+20AC cannot be stored: the field holds code page 437", with "and N
// more" after the first when there were several. The cells hold code page
// 437 too, so the character is named by its number.
std::string dropped_characters_notice(const std::string& utf8);

// Takes what the keyboard refused: the bell, and the notice (over whatever
// the notice line showed) when characters had no form.
void say_refused_input();
// A key was taken: the notice of dropped characters gives the notice line
// back to what it showed before, unless something else took it meanwhile.
void end_dropped_notice();

}  // namespace dm
