// Where a step of undo ends (the journal is editor/edit/undo_journal): the
// main loop asks here before and after it dispatches a key.
//
// - A run of typing on one line is one step: characters, Backspace, Del,
//   Ins, the keys that move along the line and Alt-F7, until the cursor
//   leaves the line or a key comes after a pause of a second or more.
// - Every other key is a step of its own: an editing key (line insert or
//   delete, split or join, Ctrl-End, line copy), a block operation, an
//   activation (a built-in command or a module, named by its command word),
//   F2 and its command.
// - A demac run is one step, from its start to its end: its keys end steps
//   as typed keys do, and at its end the journal makes one of them, unless
//   the demac played an undo or a redo (editor/edit/undo_journal).
// - A paste (it comes at the main loop's key wait) is a step of its own.
#pragma once
#include <string>

#include "editor/base/key.h"

namespace platform {
struct Paste;
}

namespace dm {

void undo_steps_reset();
void step_before_key(Key key);
void step_after_key(Key key);
// The name a key's step gets.
std::string key_step_name(int code);
// The main loop's paste (hooks.paste): its lines go into the field as one
// step, "Paste".
void paste_step(const platform::Paste& paste);

}  // namespace dm
