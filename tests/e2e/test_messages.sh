# Messages longer than the message line: the editor's own and a module's
# complaint go on in the next row, on rows blanked for them, and
# "Press any key!" is on the screen whole before the key is waited for.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

# A tempdisk that does not exist: REPLACE cannot save the field first.
nowhere="C:$(echo "$WORK/nowhere/" | tr / '\\')"
printf 'tempdisk=%s\n' "$nowhere" >> "$SYS/DALMO.APU"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

# The editor: a demac name that makes the message 83 characters.
name=$(printf 'n%.0s' $(seq 66))
command_on_first "TUTOR $name"
wait_for "Press any key!" || fail "no prompt after the editor's message"
expect_row 3 "Demac $name not fou" "the message's first row"
expect_row 4 "nd!" "the rest of the message on a blanked row"
expect_row 5 "Press any key!" "the prompt on a row of its own"
keys x
expect_row 3 "     2 *  Welcome to DM, the editor of the system." "the window after the key"

# A module: the reason is longer than the line, and the prompt still shows.
command_on_first "REPLACE Welcome Hello"
wait_for "Press any key!" || fail "the module's complaint shows no prompt (DM looks frozen)"
said="$(row 24)$(row 25)"
case "$said" in
    "Not saved first, nothing replaced: $nowhere"DALMO.EDT*"directory)  Press any key!") ;;
    *) fail "the complaint's rows: '$said'" ;;
esac
expect_row 23 "    23 *  TUTOR TUTORIAL      / a guided tour of the editor, step by step" \
    "the rows below the activated line scrolled up by one"
expect_row 2 "     1 *REPLACE Welcome Hello" "the activated line stays"
keys x
wait_gone "Press any key!" || fail "the complaint did not go"
expect_row 3 "     2 *  Welcome to DM, the editor of the system." "nothing replaced"
echo PASS
