# A parameter file named with /S: sets the field: 200 lines of 80 text
# columns show in the header after SETUP and when no START.EDT replaces the
# field, whether /S: names it as a DOS or as a host path; a field that breaks the limits is refused at start-up.
source "$(dirname "$0")/lib.sh"

printf 'ed1=81\ned2=200\n' > "$WORK/BIG.APU"
apu="/S:$(echo "C:$WORK/BIG.APU" | tr / '\\\\')"
start_dm "$apu"
# START.EDT brings its own dimensions; SETUP builds the field of the file.
row 1 | grep -q " 100 100 " || fail "START.EDT's dimensions expected: $(row 1)"
keys S E T U P Escape
wait_for " 200  80 " || fail "SETUP did not give 200 lines of 80 columns: $(row 1)"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

# The shell's own forms of the name reach the same file.
for host in "$WORK/BIG.APU" ./BIG.APU; do
    start_dm "/S:$host"
    keys S E T U P Escape
    wait_for " 200  80 " || fail "/S:$host: SETUP did not give 200 lines of 80 columns: $(row 1)"
    keys F8 y
    [ "$(wait_exit)" = 0 ] || fail "exit"
done
# A host path that no drive holds is refused with the reason.
stop_tmux
rm -f "$WORK/status"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
    "cd '$WORK' && DALMO_DRIVES='C=$SYS' '$SYS/DM' /S:./BIG.APU; echo \$? > '$WORK/status'; sleep 30"
[ "$(wait_exit)" = 1 ] || fail "an unreachable /S: file did not end with status 1"
screen_text | grep -qF "no drive holds the parameter file $WORK/BIG.APU" || fail "no reason for the unreachable /S: file"

rm "$SYS/START.EDT"
stop_tmux
rm -f "$WORK/status"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
    "cd '$WORK' && '$SYS/DM' '$apu'; echo \$? > '$WORK/status'; sleep 30"
wait_for "START.EDT not found!" || fail "no message for the missing START.EDT"
keys Space
wait_for " 200  80 " || fail "header does not show 200 and 80: $(row 1)"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

printf 'ed1=253\ned2=300\n' > "$WORK/HUGE.APU"
stop_tmux
rm -f "$WORK/status"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
    "cd '$WORK' && '$SYS/DM' '/S:$(echo "C:$WORK/HUGE.APU" | tr / '\\\\')'; echo \$? > '$WORK/status'; sleep 30"
wait_for "more than 65535" || fail "the oversized field was not refused"
keys Space
status=$(wait_exit)
[ "$status" != 0 ] || fail "refused start ended with status 0"
echo PASS
