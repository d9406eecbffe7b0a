# ACT from the user's keys: Alt-F6, the key tester, shows what the
# terminal sends for F5 and its key code with the label; a MASK form takes
# typed fields with Tab and Shift-Tab, and Esc leaves them in the field.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

keys M-F6
wait_for "Key tester" || fail "Alt-F6 did not start the key tester"
keys F5
wait_for "181 special F5" || fail "F5: no key code 181 with its label"
screen_text | grep -F "181 special F5" | grep -qE "1b 5b 31 35 7e +\^\[\[15~ +0 63 " ||
    fail "F5: not the bytes, the text and the PC key tmux sends"
keys -l "ä"
wait_for "132 char ä" || fail "a typed a-umlaut is not code page 437's 132"
keys Escape
wait_for "Esc once more ends the key tester." || fail "no word after the first Esc"
keys a
wait_gone "Esc once more" || fail "a key between the two Esc did not count"
keys Escape
taken
keys Escape
wait_gone "Key tester" || fail "Esc twice did not end the key tester"
wait_for "Welcome to DM" || fail "the field did not come back after the key tester"

# A form on the empty lines from 47 on.
keys Home PageDown PageDown
expect_row 2 "    47 *" "PgDn twice"
keys -l "MASK"
keys Enter
keys -l "Name: ________  Age: ___"
keys Enter
keys -l "Town: ______"
keys Enter Enter
keys -l "Left alone: ____"
keys Up Up Up Up
keys Escape
wait_for "Tab, Enter: next field" || fail "MASK did not start the form"
keys -l "Ada"
keys Tab
keys -l "42"
keys Tab
keys -l "Ämmä"
keys BTab BTab
keys -l "Z"
taken
keys Escape
wait_gone "Tab, Enter: next field" || fail "Esc did not end the form"
expect_row 2 "    47 *MASK" "the MASK line"
expect_row 3 "    48 *Name: Zda_____  Age: 42_" "the filled first line"
expect_row 4 "    49 *Town: Ämmä__" "the filled second line"
expect_row 6 "    51 *Left alone: ____" "the line below the form"

# A MASK line with nothing to fill says so.
keys Down Down Down Down Down Down Home
keys -l "MASK"
keys Escape
wait_for "No fields below the MASK line!" || fail "no message for a form without fields"
keys Escape
wait_gone "No fields below" || fail "the message did not end at a key"
expect_row 8 "    53 *MASK" "the lone MASK line"
expect_row 6 "    51 *Left alone: ____" "the line below the form"
echo "PASS"
