# The shipped data set and TAB on it: LOAD MEASURE brings the edit file of
# the data directory with its lines to try, and TAB of the station column
# writes its table of counts below the line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
command_on_first "LOAD MEASURE"
wait_for "MEASURE: weather at six Finnish stations" || fail "LOAD MEASURE showed no data set"

# The first line to try: TAB of the station column over the data.
keys Home Home Home Home Down Down Down Down
keys Escape
expect_row 7 "     6 *TAB 23-30: 360 lines, 6 values" "the table's title below the command"
expect_row 8 "     7 *value    count     % cum %"
expect_row 9 "     8 *HELSINKI    86  23.9  23.9 *"
expect_row 14 "    13 *KUOPIO      38  10.5 100.0"
expect_row 15 "    14 *total      360 100.0"
expect_row 17 "    16 *" "a blank line after the table"
expect_row 18 "    17 *TAB 23-30 17-21 M M+359      / stations by time of day, a cross table"
wait_for "TAB 23-30: 6 values in 360 lines" || fail "no notice of the counts: '$(row 25)'"
# The data moved down with the label: the cross table still finds it.
keys Down Down Down Down Down Down Down Down Down Down Down Down
keys Escape
wait_for "TAB 23-30 x 17-21: 360 lines, 6 x 6 values" || fail "no cross table"
row 21 | grep -qE "^ +20 \*HELSINKI( +[0-9]+){6} +86$" || fail "the cross table's first row: '$(row 21)'"
