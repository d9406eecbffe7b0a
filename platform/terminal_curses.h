// ncursesw with its wide-character calls, for the terminal renderer's files
// (console_terminal, cell_diff, terminal_session, terminal_caps) only: its
// macros (erase, refresh, timeout ...) must not reach other code.
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
