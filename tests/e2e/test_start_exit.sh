# DM starts on the bundled system directory with the welcome field and a
# ticking clock, asks before it ends, and ends with status 0.
source "$(dirname "$0")/lib.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
header=$(row 1)
echo "$header" | grep -q " 100 100 " || fail "header without last_line and last_col: $header"
echo "$header" | grep -qF '\system\D\ 100 100' || fail "header without the end of the data directory: $header"
row 2 | grep -q "^     1 \*" || fail "line numbers and control column missing"
t1=$(row 1 | cut -c28-51)
for ((i = 0; i < 50; i++)); do
    t2=$(row 1 | cut -c28-51)
    [ "$t1" != "$t2" ] && break
    sleep 0.1
done
[ "$t1" != "$t2" ] || fail "the clock does not tick ($t1)"

keys F8
wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask"
keys n
wait_gone "Exit from DALMO 62K" || fail "'n' did not go back"
[ -s "$WORK/status" ] && fail "DM ended after 'n'"

keys C-c
wait_for "Exit from DALMO 62K (Y/N)?" || fail "Ctrl-C did not ask"
keys n
wait_gone "Exit from DALMO 62K" || fail "'n' after Ctrl-C did not go back"
# SIGINT from outside asks too.
kill -INT "$(pgrep -f "^$SYS/DM" | head -1)"
wait_for "Exit from DALMO 62K (Y/N)?" || fail "SIGINT did not ask"
keys n
wait_gone "Exit from DALMO 62K" || fail "'n' after SIGINT did not go back"
keys C-c
wait_for "Exit from DALMO 62K (Y/N)?" || fail "Ctrl-C did not ask a second time"
keys y
status=$(wait_exit)
[ "$status" = 0 ] || fail "exit status $status"
echo PASS
