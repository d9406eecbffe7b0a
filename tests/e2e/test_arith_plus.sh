# Arithmetic on a line and down columns, typed as a user would: an
# expression with Esc after its "=", C+ above a column, L+ above lines, and
# C+ over the shipped data set when the build has it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

# Line 47 on the first row of the window, cursor in column 1.
keys Home PageDown PageDown
expect_row 2 "    47 *" "PgDn twice"

keys -l "1.5*(2+3)="
keys Escape
expect_row 2 "    47 *1.5*(2+3)=7.5" "the = rule writes the value after the ="
# F1 helps on what the "=" did.
keys F1
wait_for "ARI - arithmetic on a line" || fail "F1 after the = rule: no help on ARI"
keys Escape
taken
wait_gone "Help: " || fail "Esc did not leave the help window"
# "=?" asks for the same topic.
keys Down Home
keys -l "=?"
keys Escape
wait_for "ARI - arithmetic on a line" || fail "=? did not show help on ARI"
keys Escape
taken
wait_gone "Help: " || fail "Esc did not leave the help window"
keys Home C-End Up   # the "=?" goes; back to line 47, column 1
keys -l "1/0="
keys Escape
expect_row 2 "    47 *1/0=ERR" "a division by zero writes ERR over the word after the ="
wait_for "Division by zero at column 2!" || fail "no reason for the ERR"

# A column: C+ on line 48, numbers below; Esc with the cursor in column 4.
keys Down Home
keys -l "C+"
keys Enter
keys -l "  12,5"
keys Enter
keys -l "   3"
keys Enter
keys -l " 100"
keys Up Up Up Home Right Right Right
expect_col 4 "the cursor on the column"
keys Escape
taken
expect_row 7 "    52 * 115,5" "C+ writes the sum under the column"
wait_for "Sum of 3 numbers in column 3-6: 115,5" || fail "no notice of the sum"

# Lines: L+ on line 54 with two lines below, a blank line after them.
keys Down Down Down Down Down Down Home
keys -l "L+"
keys Enter
keys -l "12 30 4,5"
keys Enter
keys -l "1.5  2.5"
keys Up Up
keys Escape
taken
expect_row 10 "    55 *12 30 4,5 46,5" "L+ writes the sum of the first line"
expect_row 11 "    56 *1.5  2.5 4" "L+ writes the sum of the second line"
wait_for "Sums written on 2 lines" || fail "no notice of the sums"

# The shipped data set: the temperatures of MEASURE (columns 32-36) add up
# as awk adds them.
if [ -f "$SYS/D/MEASURE.EDT" ] && [ -f "$SYS/D/MEASURE.TXT" ]; then
    want=$(awk '{ t += substr($0, 32, 5) } END { printf "%.1f", t }' "$SYS/D/MEASURE.TXT")
    command_on_first "LOAD MEASURE"
    wait_for "MEASURE: weather" || fail "LOAD MEASURE did not load the data set"
    keys Home Home Home Home Down Down Down Down Down Down Down Down Down
    keys C-End
    keys -l "C+ M M+359"
    for ((i = 0; i < 25; i++)); do keys Right; done
    expect_col 36 "the cursor on the temperatures"
    keys Escape
    taken
    wait_for "Sum of 360 numbers in column 34-36: $want" || fail "C+ over MEASURE: expected $want"
fi
echo "PASS"
