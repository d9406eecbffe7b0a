# A data directory whose path holds a dot, as ~/.local or /tmp/x.y do: SAVE
# and LOAD of a plain name still add ".EDT".
source "$(dirname "$0")/lib.sh"

DATA=$WORK/my.data
mkdir -p "$DATA"
start_dm
wait_for "Welcome to DM" || fail "no welcome field"

command "PATH C:$(echo "$DATA" | tr / '\\\\')"
command "SAVE NOTES"
for ((i = 0; i < 50; i++)); do [ -s "$DATA/NOTES.EDT" ] && break; sleep 0.1; done
[ -s "$DATA/NOTES.EDT" ] || fail "SAVE NOTES wrote no NOTES.EDT: $(ls "$DATA")"
[ -e "$DATA/NOTES" ] && fail "SAVE NOTES wrote NOTES without its extension"

mv "$DATA/NOTES.EDT" "$DATA/PLAN.EDT"
command "SCRATCH"
wait_gone "Welcome to DM" || fail "SCRATCH kept the welcome field"
command "LOAD PLAN"
wait_for "Welcome to DM" || fail "LOAD PLAN did not find PLAN.EDT"
screen_text | grep -q "not found" && fail "LOAD PLAN reported a missing file"

command "SCRATCH"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
