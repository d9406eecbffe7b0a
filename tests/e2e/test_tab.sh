# The shipped data set and TAB on it: LOAD MEASURE brings the edit file of
# the data directory with its lines to try, and TAB of the station column
# writes its table of counts below the line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
command_on_first "LOAD MEASURE"
wait_for "MEASURE: weather at six Finnish stations" || fail "LOAD MEASURE showed no data set"
