# Two DMs on one system directory keep their fields in files of their own
# and say which: the second one at start-up and both at the exit. An exit
# that replaces the field of an earlier run keeps it as DALMO.BAK, and the
# LOAD the exit line names brings a field back as it is typed.
source "$(dirname "$0")/lib.sh"

# The second DM runs in a session of its own, dm2; its status lands in
# $WORK/status2. Screens are read with wrapped lines joined (the exit line
# is longer than the terminal).
start_second_dm() {
    rm -f "$WORK/status2"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm2 -x 80 -y 25 \
        "cd '$WORK' && '$SYS/DM'; echo \$? > '$WORK/status2'; sleep 30"
}
joined() { tmux -L "$SOCK" capture-pane -p -J -t "$1"; }
wait_in() {
    for ((i = 0; i < 100; i++)); do
        joined "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    return 1
}
wait_status() {
    for ((i = 0; i < 100; i++)); do
        [ -s "$1" ] && { cat "$1"; return 0; }
        sleep 0.1
    done
    echo timeout
}
# farewell SESSION: the line DM left on the terminal.
farewell() { joined "$1" | grep -F "DM: the edit field was saved to"; }

start_dm
keys Down Down Down
keys -l FIRSTFIELD
wait_for FIRSTFIELD || fail "typing in the first DM did not show"

start_second_dm
wait_in dm2 "RUZIDI EDITOR" || fail "the second DM did not start"
wait_in dm2 "DALMO.EDT is in use by another DM: this one keeps its field in DALMO1.EDT" ||
    fail "the second DM does not say which file it keeps: $(joined dm2)"
tmux -L "$SOCK" send-keys -t dm2 Down Down Down
tmux -L "$SOCK" send-keys -t dm2 -l SECONDFIELD
wait_in dm2 SECONDFIELD || fail "typing in the second DM did not show"
joined dm2 | grep -qF "keeps its field in" && fail "the notice stayed after the first key"

keys F8 y
[ "$(wait_exit)" = 0 ] || fail "the first DM did not end"
tmux -L "$SOCK" send-keys -t dm2 F8 y
[ "$(wait_status "$WORK/status2")" = 0 ] || fail "the second DM did not end"
first=$(farewell dm) || fail "no exit line of the first DM: $(joined dm)"
second=$(farewell dm2) || fail "no exit line of the second DM: $(joined dm2)"
echo "$first" | grep -qF 'DALMO.EDT; LOAD .\DALMO brings it back' || fail "first: $first"
echo "$second" | grep -qF 'DALMO1.EDT; LOAD .\DALMO1 brings it back' || fail "second: $second"
grep -q FIRSTFIELD "$SYS/DALMO.EDT" || fail "DALMO.EDT does not hold the first DM's field"
grep -q SECONDFIELD "$SYS/DALMO1.EDT" || fail "DALMO1.EDT does not hold the second DM's field"
grep -q SECONDFIELD "$SYS/DALMO.EDT" && fail "the second DM wrote into DALMO.EDT"
[ -e "$SYS/DALMO.BAK" ] && fail "a backup with no field before"
echo "$first$second" | grep -q "BAK" && fail "an exit line names a backup that was not made"

# The next DM takes DALMO.EDT again; its exit keeps the first field. (The
# session dm2 keeps the tmux server while dm is made anew.)
tmux -L "$SOCK" kill-session -t dm
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
screen_text | grep -q "in use by another DM" && fail "a notice while no other DM runs"
keys Down Down Down
keys -l THIRDFIELD
wait_for THIRDFIELD || fail "typing in the third DM did not show"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "the third DM did not end"
third=$(farewell dm) || fail "no exit line of the third DM: $(joined dm)"
echo "$third" | grep -qF 'DALMO.EDT; LOAD .\DALMO brings it back; the field it replaced is in ' || fail "third: $third"
echo "$third" | grep -qF 'DALMO.BAK (LOAD .\DALMO.BAK)' || fail "third names no backup and its LOAD: $third"
grep -q THIRDFIELD "$SYS/DALMO.EDT" || fail "DALMO.EDT does not hold the third field"
grep -q FIRSTFIELD "$SYS/DALMO.BAK" || fail "DALMO.BAK does not hold the field the exit replaced"

# The LOADs the exit lines name (the second DM's field, the backup the
# third kept), typed as they stand, bring those fields back.
load=$(echo "$second" | grep -o 'LOAD [^ ]*')
bak_load=$(echo "$third" | grep -oE '\(LOAD [^)]*\)' | tr -d '()')
tmux -L "$SOCK" kill-session -t dm
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
command "$load"
wait_for SECONDFIELD || fail "'$load' did not bring the second field back"
command "$bak_load"
wait_for FIRSTFIELD || fail "'$bak_load' did not bring the first field back"
command 'LOAD .\DALMO1'
wait_for SECONDFIELD || fail "LOAD .\\DALMO1 did not bring the second field back"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
