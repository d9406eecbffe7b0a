// A key as the key reader hands it on: one value from the terminal (or a
// playing demac) to the dispatcher or character entry.
#pragma once

namespace dm {

struct Key {
    int code = 0;
    // The code names an editing function (the special-key dispatcher's),
    // not a character to type. The same number can be both: 12 is Ctrl-L
    // as a character and Alt-F7 as a function.
    bool special = false;

    // The editing function `function`.
    constexpr bool is(int function) const { return special && code == function; }
    // The character `ch`, typed (or played) as a character.
    constexpr bool is_char(int ch) const { return !special && code == ch; }
};

// Where a key is read. Only at the main loop's wait for the next command
// may the window change its size under the user, and only there do the
// user's keys steer a playing demac: a command that takes further keys
// (F2 and its key, a prompt and its answer) gets them all from the demac.
enum class Wait { InCommand, BetweenCommands };

}  // namespace dm
