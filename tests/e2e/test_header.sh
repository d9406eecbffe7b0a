# The header while a typist goes slowly, one key at a time: after every key
# the column field shows the cursor's column in the header's colours and
# the window shows what was typed, in plain text and in a typing colour.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
# Line 47 and on are empty.
keys Home PageDown PageDown
expect_row 2 "    47 *" "PgDn twice"
plain=$(cell_attr 2 9)

text="one key, then the next"
for ((i = 0; i < ${#text}; i++)); do
    keys -l "${text:i:1}"
    expect_col $((i + 2)) "the header after key $((i + 1))"
done
expect_row 2 "    47 *$text" "the typed text"
expect_attr 1 5 "97 44" "the header's tens digit"
expect_attr 1 6 "97 44" "the header's units digit"
expect_attr 2 9 "$plain" "the text's first character"
expect_attr 2 30 "$plain" "the text's last character"

# F5: typing colour 1 (white on red), shown in the header's last column.
keys Enter F5
wait_for "100 100 1" || fail "F5 did not show typing colour 1: $(row 1)"
for c in r e d; do
    keys -l "$c"
done
expect_row 3 "    48 *red" "text typed in colour"
expect_col 4 "the header after the coloured text"
expect_attr 3 9 "97 41" "the first character typed in colour"
expect_attr 3 11 "97 41" "the last character typed in colour"
expect_attr 1 80 "97 41" "the header's typing colour digit"
keys -l "!"
expect_col 5 "the header after one more key"
expect_row 3 "    48 *red!" "one more key in colour"
expect_attr 3 12 "97 41" "the key typed after a pause"
