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
#include <memory>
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

// Beside the field, a step takes back the tie of the field to a text file
// (editor/activate/field_file, a layer above): LOAD, SETUP and INIT end it,
// and their undo must bring it back with the text. Its owner registers how
// to read it (the same object for as long as the tie stands, null when
// there is none) and how to put one back.
struct JournalTie {
    std::shared_ptr<const void> (*current)() = nullptr;
    void (*put_back)(const std::shared_ptr<const void>& tie) = nullptr;
};
void set_journal_tie(JournalTie tie);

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
// A demac run is one step: its keys end steps as typed ones do (so that an
// undo it plays takes back what the same keys typed would), and at its end
// the steps it made become one, named as given, unless it played an undo
// or a redo (then they stay as played).
void journal_run_begin(const std::string& name);
void journal_run_end();
bool journal_in_run();
// When the step on top of the journal changed only edit line `line` (the
// command just typed on the activated line), it is taken back and
// forgotten: the line is as before the typing, and the steps to redo that
// the typing dropped come back. UNDO and REDO on a line call it first, so
// that the typing of the command is none of the steps they move.
bool take_back_command_typing(std::uint16_t line);
JournalFigures journal_figures();

}  // namespace dm
