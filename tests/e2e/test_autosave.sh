# With autosave=1 an idle editor saves the field to DALMO.EDT in tempdisk
# after a minute; the file is the welcome field, byte for byte as written.
source "$(dirname "$0")/lib.sh"

sed -i 's/^autosave=0 /autosave=1 /' "$SYS/DALMO.APU"
grep -q '^autosave=1' "$SYS/DALMO.APU" || fail "could not set autosave"
start_dm
for ((i = 0; i < 90; i++)); do
    [ -s "$SYS/DALMO.EDT" ] && break
    sleep 1
done
[ -s "$SYS/DALMO.EDT" ] || fail "no DALMO.EDT after 90 seconds"
sleep 0.5
cmp "$SYS/START.EDT" "$SYS/DALMO.EDT" || fail "the autosave differs from the field loaded"
# A minute of idling also brings the version banner; a key ends it.
wait_for "RUZIDI Ver.6.2" 100 || fail "no version banner after a minute"
keys Space
wait_for "Welcome to DM" || fail "the banner did not give the screen back"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
