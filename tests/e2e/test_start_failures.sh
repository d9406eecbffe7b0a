# Start-up failures: each says why on the screen and on the terminal
# afterwards, and DM ends with a nonzero status. Without a terminal DM says
# so in one line; --help and --version answer as Unix programs do.
source "$(dirname "$0")/lib.sh"

# start_raw: DM in the session without waiting for its header.
start_raw() {
    stop_tmux
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
        "cd '$WORK' && '$SYS/DM' $*; echo \$? > '$WORK/status'; sleep 30"
}

mv "$SYS/DALMO.LAB" "$WORK/"
start_raw
wait_for "DALMO.LAB missing!" || fail "no message for the missing DALMO.LAB"
keys Space
[ "$(wait_exit)" = 1 ] || fail "missing DALMO.LAB did not end with status 1"
screen_text | grep -q "DALMO.LAB missing!" || fail "the message did not stay on the terminal"
mv "$WORK/DALMO.LAB" "$SYS/"

mv "$SYS/DALMO.APU" "$WORK/"
start_raw
wait_for "DALMO.APU missing!" || fail "no message for the missing DALMO.APU"
keys Space
[ "$(wait_exit)" = 1 ] || fail "missing DALMO.APU did not end with status 1"

head -c 1100 /dev/zero | tr '\0' 'x' > "$SYS/DALMO.APU"
start_raw
wait_for "File DALMO.APU is too large!" || fail "no message for the oversized DALMO.APU"
wait_for "Press any key!" || fail "no key asked for the oversized DALMO.APU"
keys Space
[ "$(wait_exit)" = 1 ] || fail "oversized DALMO.APU did not end with status 1"

out=$("$SYS/DM" </dev/null 2>&1 >/dev/null); st=$?
[ "$st" != 0 ] || fail "DM without a terminal ended with status 0"
echo "$out" | grep -q "terminal" || fail "DM without a terminal did not say so: $out"
help=$("$SYS/DM" --help) || fail "--help ended with an error"
for want in "Usage: DM" "--help" "--version" "A demac is" "F8" "(Y/N)?" "DALMO.EDT"; do
    grep -qF -- "$want" <<<"$help" || fail "--help does not say $want: $help"
done
"$SYS/DM" --version | grep -q "^DM " || fail "--version"
echo PASS
