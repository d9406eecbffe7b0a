# Help, blocks and the commands that change the field's size and colours,
# from a newcomer's keystrokes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

# back_from_help: Esc leaves the help window for the field.
back_from_help() {
    keys Escape
    taken
    wait_gone "Help: " || fail "Esc did not leave the help window"
    wait_for "Welcome to DM" || fail "the field did not come back after the help"
}

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

command_on_first "HELP"
wait_for "Help: HELP" || fail "HELP did not show the help window"
wait_for "HELP - help on the system" || fail "HELP did not show its topic"
back_from_help
expect_row 2 "     1 *HELP" "the field after the help"

# F1 helps on the command activated last.
command_on_first "TIME"
wait_for "TIME $(date +%a) $(date +%b)" || fail "TIME did not write the date"
keys F1
wait_for "Help: TIME" || fail "F1 after TIME did not show help on TIME"
wait_for "TIME - write the date and time into the line" || fail "F1: not the TIME topic"
back_from_help

# Corner block: Alt-F4 starts, marks one corner, the opposite corner, and
# copies the rectangle wherever it is pressed next; it stays marked for
# further copies until Del.
keys Home PageDown PageDown
expect_row 2 "    47 *" "PgDn twice"
keys -l "abcdefgh"
keys Enter
keys -l "ijklmnop"
keys Enter Up Up Right Right
keys M-F4
wait_for "Mark corner 1 by" || fail "Alt-F4 did not ask for corner 1"
keys M-F4
wait_for "Mark corner 2 by" || fail "Alt-F4 did not ask for corner 2"
keys Down Right Right M-F4
wait_for "Select place and copy by" || fail "Alt-F4 did not ask for the target"
# The marked rectangle (columns 3-5 of lines 47-48) shows black on grey.
expect_attr 2 11 "30 47" "marked block, top left"
expect_attr 3 13 "30 47" "marked block, bottom right"
expect_attr 2 14 "37 40" "right of the marked block"
keys Down Down Down Right Right Right Right Right M-F4
expect_row 6 "    51 *         cde" "block copied, first line"
expect_row 7 "    52 *         klm" "block copied, second line"
wait_for "Select place and copy by" || fail "the block is no longer marked after a copy"
keys Down Down Down M-F4
expect_row 9 "    54 *         cde" "second copy, first line"
expect_row 10 "    55 *         klm" "second copy, second line"
keys DC
wait_gone "Select place and copy by" || fail "Del did not end the marking"
expect_attr 2 11 "37 40" "the block after Del"
expect_row 2 "    47 *abcdefgh" "Del deletes no character while a block is marked"

# Word block: Alt-F2 starts, marks the first and the last character, and
# moves the words to where it is pressed next; that ends the marking.
keys Down Down Down Home
keys -l "one two three"
keys Home Right Right Right Right M-F2
wait_for "Mark word 1 by" || fail "Alt-F2 did not ask for word 1"
keys M-F2
wait_for "Mark word 2 by" || fail "Alt-F2 did not ask for word 2"
keys Right Right Right M-F2
wait_for "Select place and move by" || fail "Alt-F2 did not ask for the target"
expect_attr 12 13 "97 44" "marked words"
expect_attr 12 17 "37 40" "after the marked words"
keys Right Right Right Right Right Right Right M-F2
expect_row 12 "    57 *one three two" "words moved"
wait_gone "Select place and move by" || fail "the word marking did not end"

# REDIM keeps the text in the new dimensions. The dotted line 29 reaches
# text column 93, so fewer columns are refused and the field stays.
command_on_first "REDIM 150 100"
wait_for " 150 100 " || fail "REDIM 150 100: $(row 1)"
keys PageDown PageDown PageDown PageDown PageDown PageDown
expect_row 24 "   150 *" "line 150 after REDIM"
command_on_first "REDIM 150 92"
wait_for "Line 29 has text beyond column 92!" || fail "REDIM to 92 columns was not refused"
# REDIM links no terminal library: the SDK's core shows the message line in
# the error colour (white on red) while it waits for the key.
expect_attr 25 1 "97 41" "REDIM's refusal"
keys Space
wait_gone "Line 29 has text beyond column 92!" || fail "the refusal did not go"
row 1 | grep -q " 150 100 " || fail "the refused REDIM changed the field: $(row 1)"
wait_for "Welcome to DM" || fail "the refused REDIM lost the text"
command_on_first "REDIM 150 93"
wait_for " 150  93 " || fail "REDIM 150 93: $(row 1)"

# SHADOW sets the colour of a shadow character: '2' (50) yellow on red
# (78 = 0x4E), which typing colour 2 then shows.
command_on_first "SHADOW 50 78"
wait_for "     1 *SHADOW 50 78" || fail "SHADOW did not run"
keys Down Down Home F5 F5
wait_for " 150  93 2" || fail "F5 F5 did not give typing colour 2: $(row 1)"
keys -l "hot"
expect_row 4 "     3 *hot" "typing after SHADOW"
expect_attr 4 9 "93 41" "typing colour 2 after SHADOW 50 78"
expect_attr 4 11 "93 41" "typing colour 2 after SHADOW 50 78"

keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
