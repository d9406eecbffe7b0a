# A terminal wider than 80 columns: with the shipped ec3=0 the window has
# as many text columns as the field's lines, and with lines of 252 columns a
# 132x43 terminal shows 124 text columns, a line of 124 characters fits on
# one row and the header bar reaches column 132; a resize to 80 columns
# and back refits the window and keeps the cursor on its line and column.
source "$(dirname "$0")/lib.sh"

# header_bar: the header row's cells up to the first change of colour
# after its first (the bar), as characters.
header_bar() {
    screen_attrs | sed -n 1p | sed 's/^\(\x1b\[[0-9;]*m\)*//' | sed 's/\x1b.*//'
}

# The shipped ec3=0: the welcome field's lines have 100 columns, and so
# has the window.
DM_COLS=132 DM_ROWS=43 start_dm
wait_row 42 "    41 \*" || fail "132x43: line 41 expected on row 42: $(row 42)"
header=$(row 1)
[ "${#header}" = 108 ] || fail "lines of 100 columns: the header is ${#header} columns wide, not 108: $header"

# Lines of 252 columns: 124 text columns, the whole width.
keys -l "INIT 100 252"
keys Escape
wait_for " 100 252 " || fail "INIT did not give lines of 252 columns: $(row 1)"
header=$(row 1)
[ "${#header}" = 132 ] || fail "the header is ${#header} columns wide, not 132: $header"
[ "${header: -1}" = 0 ] || fail "the typing colour's digit is not in column 132: $header"
[ "$(echo "$header" | cut -c11-26)" = "RUZIDI EDITOR   " ] || fail "the title moved: $header"
bar=$(header_bar)
[ "${#bar}" = 131 ] || fail "the header bar ends at column ${#bar}, not 131: $(screen_attrs | sed -n 1p | cat -v)"

# A line of 124 characters on one row.
keys Down
line=$(printf 'x%.0s' $(seq 123))E
keys -l "$line"
wait_row 3 "     2 \*$line" || fail "a line of 124 characters does not fit on its row: $(row 3)"
# The header's column catches up after the typing.
for ((i = 0; i < 50; i++)); do [ "$(row 1 | cut -c4-9)" = "125  1" ] && break; sleep 0.1; done
[ "$(row 1 | cut -c4-9)" = "125  1" ] || fail "the cursor is not after the line, or the window moved: $(row 1)"

# Narrower: 72 text columns, the cursor still after the E of line 2.
resize_to 80 24
wait_row 23 "    22 \*" || fail "80x24: line 22 expected on row 23: $(row 23)"
for ((i = 0; i < 50; i++)); do [ "$(row 1 | cut -c4-6)" = 125 ] && [ "$(row 1 | wc -L)" -le 80 ] && break; sleep 0.1; done
[ "$(row 1 | cut -c4-6)" = 125 ] || fail "80x24: the cursor left its column: $(row 1)"
[ "$(row 1 | wc -L)" -le 80 ] || fail "80x24: the header is wider than the terminal: $(row 1)"
row 3 | grep -q "xxxE *$" || fail "80x24: the window does not show the end of line 2: $(row 3)"
keys -l y
wait_row 3 "     2 \*.*xxxEy" || fail "80x24: typing went elsewhere: $(row 3)"

# Wide again: 124 text columns; from the line's start it shows whole.
resize_to 132 43
wait_row 42 "    41 \*" || fail "132x43 again: line 41 expected on row 42: $(row 42)"
keys Home Home   # the window's first column, then the line's
# Its first 124 columns fill the row to the edge (the y stands in column 126).
wait_row 3 "     2 \*${line}\$" || fail "132x43 again: line 2 does not fill its row: $(row 3)"
header=$(row 1)
[ "${#header}" = 132 ] && [ "${header: -1}" = 0 ] || fail "132x43 again: the header: $header"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
