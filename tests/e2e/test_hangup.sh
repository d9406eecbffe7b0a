# A vanished terminal (SIGHUP) saves the field as the autosave would.
source "$(dirname "$0")/lib.sh"

start_dm
keys Down Down Down X Y Z
wait_for "XYZ" || fail "typing did not show"
pid=$(pgrep -f "^$SYS/DM" | head -1)
[ -n "$pid" ] || fail "no DM process"
kill -HUP "$pid"
for ((i = 0; i < 50; i++)); do
    [ -s "$SYS/DALMO.EDT" ] && break
    sleep 0.1
done
[ -s "$SYS/DALMO.EDT" ] || fail "no DALMO.EDT after SIGHUP"
grep -q "XYZ" "$SYS/DALMO.EDT" || fail "the typed text is not in the saved field"
[ "$(wait_exit)" != 0 ] || fail "a hang-up ended with status 0"

# SIGTERM (a system shutdown) saves the same way.
rm -f "$SYS/DALMO.EDT"
stop_tmux
start_dm
keys Down Down Q W E
wait_for "QWE" || fail "typing did not show"
kill -TERM "$(pgrep -f "^$SYS/DM" | head -1)"
for ((i = 0; i < 50; i++)); do
    [ -s "$SYS/DALMO.EDT" ] && break
    sleep 0.1
done
grep -q "QWE" "$SYS/DALMO.EDT" 2>/dev/null || fail "SIGTERM did not save the field"
wait_for "the edit field was saved to" || fail "no line naming the saved file"
echo PASS
