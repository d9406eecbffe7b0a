# A DM killed without its exit (SIGKILL: nothing of its way out runs) is
# told at the next start in its place, with the LOAD of what it saved in
# DALMO.EDT after its start; a DM that left by its exit leaves nothing to
# tell.
source "$(dirname "$0")/lib.sh"

notice='The DM before ended without its exit'

# kill_dm: SIGKILL to DM, and its end seen.
kill_dm() {
    local pid
    pid=$(dm_pid)
    [ -n "$pid" ] || fail "no DM process"
    kill -KILL "$pid"
    [ "$(wait_exit)" = 137 ] || fail "DM did not end by SIGKILL"
}

# A run killed before it saved anything there.
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
[ -s "$SYS/DALMO.RUN" ] || fail "a running DM has no DALMO.RUN"
screen_text | grep -qF "$notice" && fail "a notice at the first start"
kill_dm
start_dm
wait_for "$notice; it saved no field to DALMO.EDT" || fail "no notice of the killed DM"

# A run that saved its field there, then was killed: the LOAD the notice
# names brings that field back.
keys Down Down
keys -l CRASHFIELD
wait_for CRASHFIELD || fail "typing did not show"
screen_text | grep -qF "$notice" && fail "the notice stayed after the first key"
keys Down
command 'SAVE .\DALMO'
settled
grep -q CRASHFIELD "$SYS/DALMO.EDT" || fail "SAVE .\\DALMO did not write DALMO.EDT"
kill_dm
start_dm
wait_for "$notice; its last autosave: LOAD .\\DALMO" || fail "no notice naming the LOAD"
screen_text | grep -q CRASHFIELD && fail "the field is there before the LOAD"
load=$(screen_text | grep -oF 'LOAD .\DALMO' | head -1)
command "$load"
wait_for CRASHFIELD || fail "'$load' did not bring the killed DM's field back"

# A DM that leaves by its exit takes its marker: the next start is quiet.
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "the exit did not end DM"
[ -e "$SYS/DALMO.RUN" ] && fail "DALMO.RUN stayed after the exit"
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
screen_text | grep -qF "$notice" && fail "a notice after a proper exit"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
