# The window fits the terminal: 80x24 shows 22 edit lines with the shipped
# er3=0, a resize changes the window at once, a terminal too small for any
# window shows a notice and refuses what is typed meanwhile, and an er3 of
# the parameter file is the most the window shows.
source "$(dirname "$0")/lib.sh"

DM_ROWS=24 start_dm
screen_text | grep -q "too small" && fail "80x24 is too small for DM"
row_is 23 "    22 \*" || fail "80x24: line 22 expected on row 23: $(row 23)"
[ -z "$(row 24 | tr -d ' ')" ] || fail "80x24: row 24 is the message line: $(row 24)"
keys F8
wait_row 24 " *Exit from DALMO 62K" || fail "the exit question is not on row 24"
keys n
wait_gone "Exit from DALMO" || fail "the question stayed"

# Taller: the window follows; the cursor stays on its line.
keys Down Down
resize_to 80 40
wait_row 39 "    38 \*" || fail "80x40: line 38 expected on row 39: $(row 39)"
keys x
wait_row 4 "     3 \*x" || fail "typing after the resize went elsewhere: $(row 4)"

# Narrower: 60 columns give 52 text columns. End on line 4 (69 characters)
# moves the window right: the header's first column is no longer 1.
resize_to 60 20
wait_row 19 "    18 \*" || fail "60x20: line 18 expected on row 19: $(row 19)"
keys Down End
for ((i = 0; i < 30; i++)); do
    [ "$(row 1 | cut -c7-9)" != "  1" ] && break
    sleep 0.1
done
[ "$(row 1 | cut -c7-9)" != "  1" ] || fail "60x20: End did not move the window right: $(row 1)"
keys Home

# Too small for any window: a notice, and keys are refused.
resize_to 30 2
wait_for "too small" || fail "no notice on 30x2"
# The bell says DM has read and refused them (one write: one refusal).
rm -f "$WORK/bell"
tmux -L "$SOCK" set-hook -t dm alert-bell "run-shell 'touch $WORK/bell'"
keys -l abc
for ((i = 0; i < 100; i++)); do [ -e "$WORK/bell" ] && break; sleep 0.1; done
[ -e "$WORK/bell" ] || fail "no bell for the keys typed during the notice"
resize_to 80 25
wait_row 24 "    23 \*" || fail "80x25: line 23 expected on row 24: $(row 24)"
screen_text | grep -q "abc" && fail "keys typed during the notice were carried out"
screen_text | grep -q "too small" && fail "the notice stayed"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

# er3=10 in the parameter file: at most 10 lines, fewer on a low terminal.
stop_tmux
cp "$SYS/DALMO.APU" "$WORK/TEN.APU"
sed -i 's/^er3=.*/er3=10/' "$WORK/TEN.APU"
DM_ROWS=24 start_dm "/S:$(echo "C:$WORK/TEN.APU" | tr / '\\\\')"
row_is 11 "    10 \*" || fail "er3=10: line 10 expected on row 11: $(row 11)"
[ -z "$(row 13 | tr -d ' ')" ] || fail "er3=10: nothing below the message line: $(row 13)"
resize_to 80 8
wait_row 7 "     6 \*" || fail "er3=10 on 80x8: line 6 expected on row 7: $(row 7)"
resize_to 80 30
wait_row 11 "    10 \*" || fail "er3=10 on 80x30: line 10 expected on row 11: $(row 11)"
[ -z "$(row 13 | tr -d ' ')" ] || fail "er3=10 on 80x30: a stale row below the window: $(row 13)"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
