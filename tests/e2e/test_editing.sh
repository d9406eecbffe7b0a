# Editing keys as a newcomer meets them on the welcome field: typing, word
# wrap, Tab with number entry, Ins in both insert types, inserting and
# deleting lines, F6, typing colours, Alt-F3, F7 and F4.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

keys -l "Hello DM"
expect_row 2 "     1 *Hello DM" "typing on line 1"
expect_col 9 "cursor after the typed text"

# Two pages down: lines 47 and on are empty. Home first, while the window
# is at the top, so that it only goes back to column 1.
keys Home PageDown PageDown
expect_row 2 "    47 *" "PgDn twice"

# The word that runs past column 72 moves to the next line with the cursor.
keys -l "A newcomer types a long sentence here and watches the last word wrap onto the next line"
expect_row 2 "    47 *A newcomer types a long sentence here and watches the last word wrap" "word wrap"
expect_row 3 "    48 *onto the next line" "the carried word"
expect_col 19 "cursor after the carried word"

# Tab goes to column 11; digits pile up right-aligned before it and the
# cursor stays; a letter ends the number and is typed at the cursor.
keys Enter Tab
expect_col 11 "Tab from column 1"
keys -l "123"
expect_row 4 "    49 *       123" "number entry after Tab"
expect_col 11 "cursor during number entry"
keys -l "x"
keys Tab
expect_col 21 "Tab from column 12"
keys -l -- "-42"
expect_row 4 "    49 *       123x      -42" "a letter after the number, a signed number"

# insert_type=0: Ins inserts one blank and typing still overwrites.
keys Enter
keys -l "abcdef"
keys Home Right Right Right IC
expect_row 5 "    50 *abc def" "Ins inserts a blank"
expect_col 4 "Ins leaves the cursor"
keys -l "X"
expect_row 5 "    50 *abcXdef" "typing after Ins overwrites"

# Alt-F9 opens a line below and moves onto it; Alt-F10 deletes the current
# line and the lines below close up.
keys Enter
keys -l "first"
keys Enter
keys -l "second"
keys Up M-F9
expect_row 7 "    52 *" "Alt-F9 opens an empty line"
expect_row 8 "    53 *second" "Alt-F9 moves the lines below down"
keys Home
keys -l "inserted"
expect_row 7 "    52 *inserted" "typing on the new line"
keys M-F10
expect_row 7 "    52 *second" "Alt-F10 closes up the lines below"
expect_row 8 "    53 *" "Alt-F10 leaves an empty line at the end"
# The deleted line comes back with F2 Alt-F9, a prefix command; DM has no
# prefix commands yet (F2 does nothing), so this stays off until it has:
# keys F2 M-F9
# expect_row 8 "    53 *inserted" "F2 Alt-F9 brings back the deleted line"

# F6 in the middle of a line above an empty one splits it; F6 again on the
# now blank rest of the line joins the next line back.
keys Enter
keys -l "hello world"
keys Home Right Right Right Right Right Right F6
expect_row 8 "    53 *hello" "F6 splits"
expect_row 9 "    54 *world" "F6 moves the rest down"
keys F6
expect_row 8 "    53 *hello world" "F6 joins"
expect_row 9 "    54 *" "F6 empties the joined line"

# F5 steps the typing colour, shown in the last header column; the typed
# characters take the colour of their shadow ('1' white on red, '2' cyan).
keys Enter F5
wait_for "100 100 1" || fail "F5 did not show typing colour 1: $(row 1)"
keys -l "red"
keys F5
wait_for "100 100 2" || fail "F5 did not show typing colour 2: $(row 1)"
keys -l "cyan"
expect_row 9 "    54 *redcyan" "typing in colour"
normal=$(cell_attr 8 9)
expect_attr 9 9 "97 41" "text typed with colour 1"
expect_attr 9 11 "97 41" "text typed with colour 1"
expect_attr 9 12 "36 40" "text typed with colour 2"
[ "$normal" != "97 41" ] && [ "$normal" != "36 40" ] ||
    fail "normal text has a typing colour: $normal"
keys Enter
wait_for "100 100 0" || fail "Enter did not reset the typing colour: $(row 1)"

# Alt-F3 copies a line at the cursor: by label, line number, END and CUR.
# The label 'Q' goes into the control column, reached by four LEFTs; typing
# there moves the cursor down.
keys -l "labelled text"
keys Home Left Left Left Left
expect_col 0 "four LEFTs at column 1"
keys -l "Q"
expect_row 10 "    55 Qlabelled text" "label in the control column"
expect_col 0 "typing in the control column"
keys Right
keys -l "to:"
copy_line() {
    keys M-F3
    wait_for "Line to be copied ?" || fail "Alt-F3 did not ask"
    [ -n "$1" ] && keys -l "$1"
    keys Enter
    wait_gone "Line to be copied ?" || fail "the question stayed"
}
copy_line Q
expect_row 11 "    56 *to:labelled text" "copy of the line labelled Q"
keys Enter
copy_line 2
expect_row 12 "    57 *  Welcome to DM, the editor of the system." "copy of line 2"
keys Enter
copy_line END
expect_row 13 "    58 *  Welcome to DM, the editor of the system." "copy of END (line 57)"
keys Enter
copy_line CUR-3
expect_row 14 "    59 *to:labelled text" "copy of CUR-3 (line 56)"
# An empty answer repeats the line's own text to its end.
keys Enter
keys -l "ab"
copy_line ""
expect_row 15 "    60 *$(printf 'ab%.0s' {1..36})" "Alt-F3 with an empty answer"

# F7 remembers a place; pressed elsewhere it jumps back there.
keys Enter Right Right Right Right F7
expect_col 5
keys Up Up PageUp Right
expect_row 2 "    24 *  The header line shows the current column, the first column shown, the" "PgUp"
keys F7
expect_row 2 "    47 *A newcomer types a long sentence here and watches the last word wrap" "F7 back to the window of the point"
expect_col 5 "F7 back to the column of the point"
keys -l "R"
expect_row 16 "    61 *    R" "typing at the reference point"

# F4 steps the data directory through the drives D: .. Y:, A:, B: and
# brings the full directory back on the system drive C:.
dir=$(header_dir)
# The header shows the end of the long system path of the data directory.
case $dir in *\\system\\D\\) ;; *) fail "data directory not the system's D\\ ($dir)" ;; esac
keys F4
wait_for " D: 100 100" || fail "first F4: $(row 1)"
keys F4
wait_for " E: 100 100" || fail "second F4: $(row 1)"
for ((n = 0; n < 20; n++)); do keys F4; done
wait_for " Y: 100 100" || fail "F4 to last_disk Y: $(row 1)"
keys F4
wait_for " A: 100 100" || fail "F4 after Y: $(row 1)"
keys F4 F4
wait_for " $dir 100 100" || fail "F4 back on C: $(row 1)"

keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

# insert_type=1: Ins switches insert mode, in which typing pushes the text
# to the right; Ins again goes back to overwriting.
stop_tmux
sed -i 's/^insert_type=0/insert_type=1/' "$SYS/DALMO.APU"
grep -q "^insert_type=1" "$SYS/DALMO.APU" || fail "insert_type=1 not set in DALMO.APU"
start_dm
wait_for "Welcome to DM" || fail "no welcome field with insert_type=1"
keys -l "world"
keys Home IC
keys -l "hello "
expect_row 2 "     1 *hello world" "typing in insert mode"
keys IC
keys -l "J"
expect_row 2 "     1 *hello Jorld" "typing after insert mode is off"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
