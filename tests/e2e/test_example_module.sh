# The example module in Python (examples/pydemo.py, !PYDEMO in the system
# directory): DM starts it like any module, it reads the activated line
# through the module pointer table, writes the field and the message line,
# and its result word redraws the line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

if ! type -P python3 >/dev/null; then
    echo "skipped: python3 is not installed (tools/deps.sh test installs it)"
    exit 0
fi

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

# The words after PYDEMO in capitals, up to the lone "/"; the code page 437
# letters too.
command_on_first "pydemo abc, däf xyZ / ghi"
expect_row 2 "     1 *pydemo ABC, DÄF XYZ / ghi" "the line PYDEMO raised"
wait_for "PYDEMO: 8 letters raised on line 1" || fail "no message from PYDEMO"

# The same through the command mark: only the part after it is the command.
command_on_first "note $(printf '\xfe' | iconv -f cp437 -t utf-8)pydemo one"
expect_row 2 "     1 *note ■pydemo ONE" "the command after the mark"
wait_for "PYDEMO: 3 letters raised on line 1" || fail "no message after the mark"

# PYDEMO alone counts the lines with text, wherever the text stands in them.
command_on_first "SCRATCH"
wait_gone "Welcome to DM" || fail "SCRATCH kept the welcome field"
command_on_first "PYDEMO"
wait_for "PYDEMO: 1 of " || fail "PYDEMO alone on an empty field: '$(row 25)'"
keys Home Home Home Home Down Down
keys -l "          far right"
command_on_first "PYDEMO"
wait_for "PYDEMO: 2 of " || fail "the count did not grow by the typed line: '$(row 25)'"
row 25 | grep -qE "PYDEMO: 2 of [0-9]+ lines hold text" || fail "the count's message: '$(row 25)'"

# PYDEMO activated while line 1's shadow is edited in line 2: line 2's own
# shadow line is held meanwhile and stays its own, also when line 5 gets a
# shadow line afterwards.
command_on_first "SCRATCH"
keys Home Home Home Home C-End
keys -l "PYDEMO x"
keys Home Down F2 s
wait_for "Shadow:" || fail "no shadow-line editing on line 2"
keys Down
keys -l "111"
keys F2 s
wait_gone "Shadow:" || fail "shadow-line editing did not end"
expect_attr 3 9 "97 41" "line 2's shadow"
keys Up Up F2 s
wait_for "Shadow:" || fail "no shadow-line editing on line 1"
keys Escape
wait_for "PYDEMO: 1 letter raised on line 1" || fail "no message from PYDEMO during shadow-line editing"
screen_text | grep -q "out of order" && fail "PYDEMO was reported as breaking the field"
keys F2 s
wait_gone "Shadow:" || fail "shadow-line editing on line 1 did not end"
keys Down Down Down Down F2 s
wait_for "Shadow:" || fail "no shadow-line editing on line 5"
keys Down
keys -l "22"
keys F2 s
wait_gone "Shadow:" || fail "shadow-line editing on line 5 did not end"
keys F2 b  # a whole redraw
expect_attr 6 12 "36 40" "line 5's shadow"
expect_attr 3 9 "97 41" "line 2 keeps its own shadow"
expect_attr 3 12 "37 40" "line 2 without line 5's shadow"

# Started by hand, outside DM, it says why it cannot run.
out=$("$SYS/!PYDEMO" 2>&1) && fail "PYDEMO outside DM ended with status 0"
echo "$out" | grep -q "runs only when DM starts it" || fail "PYDEMO outside DM said: $out"

keys F8
wait_for "(Y/N)" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "DM did not end cleanly"
echo "ok"
