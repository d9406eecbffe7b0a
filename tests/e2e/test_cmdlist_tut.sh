# The command list and demacs in the field, in the terminal: F3 shows the
# command list, typing narrows it, Backspace widens it, Enter writes the
# word on the line; a demac recorded with F2 T S ... F2 T E, shown with
# TUT SHOW and made again with TUT MAKE is the same file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

title() { row 2 | sed -E 's/ +$//'; }

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
expect_row 2 "     1 *" "line 1 is empty"

# --- F3 ----------------------------------------------------------------------
keys F3
wait_for " Commands: " || fail "F3 shows no command list"
wait_for "Enter: write the word" || fail "the command list shows no keys"
all=$(title)
[[ "$all" =~ ^" Commands: "([0-9]+)" of "([0-9]+)$ ]] || fail "title: $all"
[ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] || fail "the whole list is not shown: $all"
keys -l "tu"
wait_for " TUTOR " || fail "typing tu does not keep TUTOR"
wait_gone " SAVE " || fail "typing tu does not narrow the list"
screen_text | grep -qE "^ TUT +demacs in the field" || fail "TUT is not listed with its help"
screen_text | grep -qF " /TUTORIAL " || fail "the shipped demac TUTORIAL is not listed"
screen_text | grep -qF "typed: tu" || fail "the title does not show what was typed"
keys BSpace BSpace
for ((i = 0; i < 50; i++)); do [ "$(title)" = "$all" ] && break; sleep 0.1; done
[ "$(title)" = "$all" ] || fail "Backspace did not widen the list: $(title)"
keys -l "sav"
wait_for "typed: sav" || fail "sav is not shown as typed"
for ((i = 0; i < 50; i++)); do row 3 | grep -qE "^ SAVE +save" && break; sleep 0.1; done
row 3 | grep -qE "^ SAVE +save the edit field in a file" || fail "sav does not put SAVE first, with its help: $(row 3)"
keys Enter
expect_row 2 "     1 *SAVE" "Enter wrote the word"
expect_col 6 "the cursor after the word"
# Esc leaves the line as it was.
keys F3
wait_for " Commands: " || fail "F3 again"
keys -l "loa"
wait_for "typed: loa" || fail "loa is not shown as typed"
keys Escape
wait_gone " Commands: " || fail "Esc did not leave the list"
expect_row 2 "     1 *SAVE" "Esc changed the line"

# --- A recorded demac, shown and made again ---------------------------------
keys Home PageDown PageDown
keys F2 T
wait_for "S=Start definition" || fail "F2 T shows no start menu"
keys S
wait_for "Define a demac: Name of file ?" || fail "S asks no name"
keys -l "REC"
keys Enter
keys -l "recorded "
keys Enter
keys -l "x{y}"
keys Up End Left BSpace
keys F2 T
wait_for "E=End of definition" || fail "no recording menu"
keys C
wait_for "Control word ?" || fail "C asks no control word"
keys -l 'pa "note"@'
keys Enter
keys F2 T
wait_for "E=End of definition" || fail "no recording menu at the end"
keys E
wait_gone "E=End of definition" || fail "E did not end the recording"
[ -s "$SYS/D/REC.TUT" ] || fail "no REC.TUT in the data directory"

keys PageDown
keys Home C-End
keys -l "TUT SHOW REC"
keys Escape
wait_for '{T Notice text="a ""note"""}' || fail "TUT SHOW shows no control word"
wait_for "REC.TUT: " || fail "TUT SHOW says nothing"
keys Home C-End
keys -l "TUT MAKE BACK"
keys Escape
wait_for "BACK.TUT: " || fail "TUT MAKE says nothing"
cmp -s "$SYS/D/REC.TUT" "$SYS/D/BACK.TUT" || fail "shown and made again, the demac differs: $(od -c "$SYS/D/REC.TUT") / $(od -c "$SYS/D/BACK.TUT")"

# A line that is not in the text form: its line and column, no file.
keys Down Home C-End
keys -l "ab{Nokey}"
keys Up Home C-End
keys -l "TUT MAKE BAD"
keys Escape
wait_for "column 3: unknown key label {Nokey}!" || fail "no line and column for a bad line"
[ ! -e "$SYS/D/BAD.TUT" ] || fail "a bad text made a file"
keys Space
exit 0
