# The search module: Alt-F5 finds a word three screens down and again the
# next one; REPLACE changes a word on every line below it, and LOAD of the
# autosave file it wrote first brings the field back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

# Two words far below the window: line 72 and line 74 (the window shows 23).
command_on_first "GOTO 72"
expect_row 2 "    72 *" "GOTO 72"
keys Home
keys -l "zebra one"
keys Down Down
keys -l "zebra two"
expect_row 4 "    74 *         zebra two" "the second word"
keys PageUp PageUp PageUp PageUp
expect_row 2 "     1 *GOTO 72" "back at the top"

keys M-F5
wait_for "Find ?" || fail "Alt-F5 did not ask"
keys -l "ZEBRA"
keys Enter
expect_row 2 "    72 *zebra one" "the window at the first word"
expect_cursor "1,8" "the cursor on the first word"

# Enter on the question takes the last search again: the next word.
keys M-F5
wait_for "Find ? ZEBRA" || fail "Alt-F5 did not offer the last search"
keys Enter
expect_cursor "3,17" "the cursor on the second word"
expect_row 2 "    72 *zebra one" "the window stays when the word is in it"

# Past the last one the search goes round from the top.
keys M-F5
wait_for "Find ? ZEBRA" || fail "Alt-F5 did not offer the last search again"
keys Enter
wait_for "Search wrapped to the top of the field" || fail "no notice of the wrap"
expect_cursor "1,8" "round to the first word"

keys M-F5
wait_for "Find ? ZEBRA" || fail "Alt-F5 did not ask a fourth time"
keys -l "quagga"
keys Enter
wait_for "Not found: quagga" || fail "no notice for a word that is nowhere"
expect_cursor "1,8" "the cursor stays when nothing is found"

# REPLACE on line 78: every line below it holds the word.
command_on_first "GOTO 78"
expect_row 2 "    78 *" "GOTO 78"
keys Home
keys -l 'REPLACE cat "big dog"'
keys Down Home
keys -l "cat 1"
keys Down Home
keys -l "a cat and a cat"
keys Down Home
keys -l "Cat 3"
keys Up Up Up Escape
wait_for "4 replaced, 0 refused" || fail "REPLACE did not report its counts"
expect_row 3 "    79 *big dog 1" "REPLACE, first line"
expect_row 4 "    80 *a big dog and a big dog" "REPLACE, two on a line"
expect_row 5 "    81 *big dog 3" "REPLACE, the case of letters"
[ -s "$SYS/DALMO.EDT" ] || fail "REPLACE did not write the autosave file"

# Line 82: LOAD of the autosave file brings the field as it was.
keys Down Down Down Down Home
keys -l 'LOAD .\DALMO'
keys Escape
wait_gone "big dog" || fail "LOAD did not bring the field back"
command_on_first "GOTO 78"
expect_row 3 "    79 *cat 1" "the field before REPLACE, first line"
expect_row 4 "    80 *a cat and a cat" "the field before REPLACE, second line"
expect_row 6 "    82 *" "the LOAD line was not yet written when the field was saved"

keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
