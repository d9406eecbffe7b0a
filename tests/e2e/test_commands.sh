# Built-in commands from a newcomer's keystrokes: a command is typed on a
# line and Esc runs it.
source "$(dirname "$0")/lib.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

command "TIME"
wait_for "TIME $(date +%a) $(date +%b)" || fail "TIME did not write the date"

command ">echo hello-from-dos"
wait_for "hello-from-dos" || fail "the DOS line did not run"
wait_for "Press any key!" || fail "no 'Press any key!' after the DOS line"
keys Space
wait_for "Welcome to DM" || fail "the screen did not come back after the DOS line"

# Ctrl-C while a DOS line runs stops the command, not DM.
command ">sleep 30"
running_dos_line
keys C-c
wait_for "Press any key!" || fail "Ctrl-C did not stop the command"
screen_text | grep -q "Exit from DALMO" && fail "Ctrl-C in a command asked to leave DM"
keys Space
wait_for "Welcome to DM" || fail "the field did not come back after the stopped command"

# Ctrl-C at the DOS line's "Press any key!" asks on the editor's screen.
command ">echo again"
wait_for "Press any key!" || fail "no 'Press any key!' after the second DOS line"
keys C-c
wait_for "Exit from DALMO 62K (Y/N)?" || fail "Ctrl-C after a DOS line did not ask"
keys n
wait_for "Welcome to DM" || fail "'n' did not bring the field back"

command "SAVE E2E"
for ((i = 0; i < 50; i++)); do [ -s "$SYS/D/E2E.EDT" ] && break; sleep 0.1; done
[ -s "$SYS/D/E2E.EDT" ] || fail "SAVE E2E wrote no D/E2E.EDT"

command "GOTO END"
wait_for "    29 .═" || fail "GOTO END did not show the last line with text"
command "GOTO 1"
wait_for "     1 *GOTO END" || fail "GOTO 1 did not come back"

command "PATH C:\\TMP"
wait_for "C:\\TMP\\ 100 100" || fail "PATH did not change the data directory: $(row 1)"

command "LOAD C:$(echo "$SYS/D/E2E" | tr / '\\\\')"
wait_for "Welcome to DM" || fail "LOAD of the saved field failed"
cmp <(head -c 10504 "$SYS/D/E2E.EDT") "$SYS/D/E2E.EDT" >/dev/null || fail "saved file unreadable"

command "INIT 50 60"
wait_for " 50  60 " || fail "INIT did not make a field of 50 lines of 60 columns: $(row 1)"
wait_gone "Welcome to DM" || fail "INIT kept the old text"

command "CHILD"
wait_for "Welcome to DM" || fail "CHILD did not start a second DM"
keys F8 y
wait_gone "Welcome to DM" || fail "leaving the second DM did not come back"
row 1 | grep -q " 50  60 " || fail "the first DM's field is gone: $(row 1)"

command "SCRATCH"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
