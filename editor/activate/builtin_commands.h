// The built-in commands. Each reads its arguments from activation.words and
// activation.word_count and returns an activation result code.
#pragma once

namespace dm {

int cmd_scratch();
int cmd_save();
int cmd_load();
int cmd_goto();
int cmd_redim();
int cmd_time();
int cmd_wait();
int cmd_path();
int cmd_qpath();
int cmd_setup();
int cmd_shadow();
int cmd_copr();
int cmd_init();
int cmd_tutor();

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
