# Keys typed right after a key that starts a module reach the module, in
# order: Alt-F5 and Enter sent together, the Enter answers FIND's question;
# what FIND leaves of them comes back to DM and is typed where it found.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

# DM f.txt, in a session as start_dm makes one (its header names the file).
printf 'foo one\nbar\nfoo two\n' > "$WORK/f.txt"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
    "cd '$WORK' && '$SYS/DM' f.txt; echo \$? > '$WORK/status'; sleep 30"
tmux -L "$SOCK" set-option -g status off >/dev/null
wait_for "f.txt: 3 lines read" || fail "DM did not read f.txt"
settled "DM did not wait for a key"

# One write: FIND's question is answered by the Enter that came with Alt-F5.
# Nothing was searched for yet, so the empty answer is refused.
keys M-F5 Enter
wait_for "Nothing to find: the search text is empty!" || fail "the Enter did not answer the question"
wait_gone "Find ?" || fail "the question stayed open"
keys Space
wait_gone "Nothing to find" || fail "the complaint did not take its key"

keys M-F5
wait_for "Find ?" || fail "Alt-F5 did not ask"
keys -l foo
keys Enter
expect_cursor "3,8" "the next foo, on line 3"
settled "FIND did not end"

# Again in one write, with a key after the Enter: FIND takes the search
# offered (round to line 1), and the x goes back to DM, typed there (its
# key takes the notice of the wrap away).
keys M-F5 Enter x
expect_row 2 "     1 *xoo one" "the x typed where FIND went"
expect_cursor "1,9" "the cursor after the x"
expect_row 4 "     3 *foo two" "line 3 as it was"

keys F8
wait_for "Write f.txt (Y/N/Esc)?" || fail "no question for the changed file"
keys n
wait_for "Exit from DALMO 62K (Y/N)?" || fail "no exit question"
keys y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
