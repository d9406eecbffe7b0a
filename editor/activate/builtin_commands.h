// The built-in commands. Each gets the words of its command (the command
// word first; modules/sdk/words.h) and returns an activation result code.
#pragma once
#include "modules/sdk/words.h"

namespace dm {

using dalmo_sdk::Words;

int cmd_scratch(const Words& words);
int cmd_save(const Words& words);
int cmd_load(const Words& words);
// GOTO: the window to a line; the demac control word g runs it as well.
int goto_line(const Words& words);
int cmd_redim(const Words& words);
int cmd_time(const Words& words);
int cmd_wait(const Words& words);
int cmd_path(const Words& words);
int cmd_qpath(const Words& words);
int cmd_setup(const Words& words);
int cmd_shadow(const Words& words);
int cmd_copr(const Words& words);
int cmd_init(const Words& words);
int cmd_tutor(const Words& words);
// UNDO [n] and REDO [n]: n steps (1 without a number); the command just
// typed on the line is taken back first and is none of them.
int cmd_undo(const Words& words);
int cmd_redo(const Words& words);

// Insert mode, blocks, typing shadow, reference point, shadow-line editing,
// line insertion, return column and notice back to their start values.
void reset_editing_modes();
// "MODE CO80" through the command interpreter, after a module changed the
// video mode.
void video_reset();
// Video reset, screen output on again, and a redraw.
void screen_restore();

extern const char* const kMakerNoticeLine;

}  // namespace dm
