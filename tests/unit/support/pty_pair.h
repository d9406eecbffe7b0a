// A pseudo-terminal for the tests: the master end the test writes keys to
// and reads output from, and the slave end a program under test uses.
#pragma once

namespace dmtest {

// Opens both ends; raw puts the slave in raw mode (no line editing, no
// echo, no signals). False, with both ends closed, when none can be had.
// The caller closes both.
bool open_pty(int& master, int& slave, bool raw);

}  // namespace dmtest
