# A confirmed exit saves the field to DALMO.EDT in tempdisk and names the
# file on the terminal with the command that brings the text back in the
# next DM: LOAD .\DALMO.
# (The idle timers, autosave after idle minutes and the version banner, run
# on the test clock of the unit tests: see test_key_input.)
source "$(dirname "$0")/lib.sh"

start_dm
keys Down Down Down X Y Z
wait_for "XYZ" || fail "typing did not show"
keys F8
wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "a confirmed exit did not end with status 0"
[ -s "$SYS/DALMO.EDT" ] || fail "no DALMO.EDT after the exit"
grep -q "XYZ" "$SYS/DALMO.EDT" || fail "the typed text is not in the saved field"
wait_for "the edit field was saved to" || fail "no line naming the saved file"
# (joined where the terminal wrapped it)
tmux -L "$SOCK" capture-pane -p -J -t dm | grep -qF 'LOAD .\DALMO brings it back' ||
    fail "the line does not name the LOAD that brings it back"

stop_tmux
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
screen_text | grep -q "XYZ" && fail "the welcome field already shows the text"
keys 'LOAD .\DALMO' Escape
wait_for "XYZ" || fail "LOAD .\\DALMO did not bring the text back"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
