# The modules TRIM and INS in the real DM: T fills a paragraph, INSERT makes
# room above it and DELETE, after its question, takes the room back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

# Line 47 at the top of the window; the paragraph on lines 48 and 49.
keys Home PageDown PageDown
expect_row 2 "    47 *" "PgDn twice"
keys Down
keys -l "The quick brown fox jumps over"
keys Enter
keys -l "the lazy dog."
keys Up Up
expect_row 4 "    49 *the lazy dog." "the paragraph as typed"

command "T 20"
expect_row 3 "    48 *The quick brown fox" "T 20, first line"
expect_row 4 "    49 *jumps over the lazy" "T 20, second line"
expect_row 5 "    50 *dog." "T 20, the line the paragraph took"
expect_row 6 "    51 *" "the blank line after the paragraph"

command "INSERT 2"
expect_row 3 "    48 *" "INSERT 2, first new line"
expect_row 4 "    49 *" "INSERT 2, second new line"
expect_row 5 "    50 *The quick brown fox" "INSERT 2 moved the paragraph down"

command "DELETE 48 49"
wait_for "Delete 2 lines (Y/N)?" || fail "DELETE did not ask"
keys n
wait_for "Nothing deleted" || fail "N did not leave the lines"
expect_row 5 "    50 *The quick brown fox" "N deleted nothing"

command "DELETE 48 49"
wait_for "Delete 2 lines (Y/N)?" || fail "DELETE did not ask again"
keys y
expect_row 3 "    48 *The quick brown fox" "Y deleted the two lines"
expect_row 5 "    50 *dog." "the rest moved up"
expect_row 2 "    47 *DELETE 48 49" "the command's own line stays"

# A refusal waits for its key and changes nothing.
command "DELETE 47"
wait_for "DELETE does not delete its own line!" || fail "DELETE deleted its own line"
keys Space
taken   # the wait would take the start of the next key sequence with it
expect_row 3 "    48 *The quick brown fox" "the refused DELETE changed nothing"
# SYSTEM reports what DM runs with, the parameter file it read included.
command "SYSTEM"
expect_row 3 "    48 *Version: DM 6.2" "SYSTEM, the version"
wait_for "Parameter file C:" || fail "SYSTEM did not name the parameter file"
screen_text | grep -qF '\system\DALMO.APU = /' || fail "SYSTEM: not the DALMO.APU DM read"
screen_text | grep -qF "esysd     C:" || fail "SYSTEM did not name esysd"
echo "PASS"
