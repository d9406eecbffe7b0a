// Undo and redo over everything that changes the field. The field has many
// writers (typing, the editing keys, the built-in commands, demacs, modules
// in the shared region), and none of them tells the journal anything: it
// keeps one copy of the field as it stood at the last step boundary (the
// bytes of the arena, the shadow index, the dimensions) and at the next
// boundary compares the field with it. The edit lines that differ, by their
// text or by the shadow characters they have (whatever slot holds them), are
// the step: their contents before and after, in ranges of lines. A step that
// changed the dimensions keeps the whole field before and after it.
//
// Where a step ends is decided by the main loop (editor/app/undo_steps).
// Undo writes a step's lines back and takes and frees shadow slots through
// the pool's own functions, so the pool stays sound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dm {

// The journal keeps at most this many steps and this many bytes (its copy
// of the field, the steps to undo and the steps to redo), dropping the
// oldest steps first.
inline constexpr std::size_t kUndoSteps = 200;
inline constexpr std::size_t kUndoBytes = std::size_t{4} << 20;

struct JournalFigures {
    std::size_t undo_steps = 0, redo_steps = 0;
    std::size_t bytes = 0;     // all the journal holds, the copy of the field too
    bool dropped = false;      // older steps went to keep within the limits
};

// Forgets every step; the next boundary takes the field as it stands.
void journal_reset();
// The name of what changes from now until the next boundary ("Typing",
// "SCRATCH", "Demac LESSON").
void journal_gather(const std::string& name);
const std::string& journal_gathering();
// A step boundary: what changed since the last one becomes a step under the
// gathered name. True when it recorded a step. While shadow-line editing is
// on no step ends: the line below then shows a shadow line as its text.
bool journal_boundary();
// Undo or redo up to n steps, ending the current one first (shadow-line
// editing and a block marking end too): the field, its shadow lines and
// dimensions are as they were, the window and cursor where the step
// happened, the screen is redrawn and the notice line says what was undone
// or that nothing is left. Returns the number of steps.
int undo_steps(int n = 1);
int redo_steps(int n = 1);
// When the step on top of the journal changed only edit line `line` (the
// command typed on the activated line), it is forgotten, as the typing of a
// command is no work: the line stays as it is, and the steps to redo that
// the typing dropped come back. UNDO and REDO on a line call it first.
bool forget_command_typing(std::uint16_t line);
JournalFigures journal_figures();

}  // namespace dm
