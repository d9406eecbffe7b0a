# Text files in and out of the field (LOADP, SAVEP) and the file list
# (FILE), as a user meets them in the terminal.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

printf '┌──┐ käyttö\n│ÄÖ│ ║█\n└──┘ end\n' > "$SYS/D/BOX.TXT"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"

# LOADP inserts the lines below the activated line and says what it read;
# the letters and the box drawing show as they are in the file.
command_on_first "LOADP box"
expect_row 25 "3 lines read" "LOADP's report"
expect_row 3 "     2 *┌──┐ käyttö" "LOADP, first line"
expect_row 4 "     3 *│ÄÖ│ ║█" "LOADP, second line"
expect_row 5 "     4 *└──┘ end" "LOADP, third line"
expect_row 6 "     5 *  Welcome to DM, the editor of the system." "the lines below moved down"

# SAVEP of the same lines gives the file's bytes back.
command_on_first "SAVEP out 2 4"
wait_for "3 lines written to" || fail "SAVEP gave no report"
cmp -s "$SYS/D/BOX.TXT" "$SYS/D/out.TXT" || fail "SAVEP wrote other bytes: $(od -c "$SYS/D/out.TXT" | head -5)"

# A failed write says why and keeps the old file.
ln -s /dev/full "$SYS/D/FULL.TXT"
command_on_first "SAVEP full 2 4"
wait_for "(No space left on device)  Press any key!" || fail "SAVEP to a full disk said nothing"
keys Space
wait_gone "Press any key!" || fail "the message did not go"

# FILE lists the data directory; Esc on an edit file's line loads it.
command_on_first "SAVE LISTED"
settled "SAVE LISTED did not end"
[ -s "$SYS/D/LISTED.EDT" ] || fail "SAVE LISTED wrote nothing"
command_on_first "FILE"
wait_for "*LOAD LISTED.EDT" || fail "FILE did not list the edit file"
wait_for "*LOADP BOX.TXT" || fail "FILE did not list the text file"
wait_for "files in C:" || fail "FILE gave no report"
n=$(screen_text | grep -nF "*LOAD LISTED.EDT" | head -1 | cut -d: -f1)
for ((i = 2; i < n; i++)); do keys Down; done
keys Escape
expect_row 2 "     1 *SAVE LISTED" "Esc on the LOAD line did not load the edit file"
expect_row 3 "     2 *┌──┐ käyttö" "the loaded field"
screen_text | grep -qF "*LOADP BOX.TXT" && fail "the list is still there after the LOAD"

# A CSV file goes into columns under a header line; a command written after
# the header's mark counts the records, and SAVEP writes them back as they
# were.
printf 'region,item,amount\nnorth,ink,3.5\nsouth,"pens, blue",12\nnorth,paper,4\n' > "$SYS/D/SALES.CSV"
command_on_first "LOADP sales.csv"
expect_row 25 "3 records and a header read" "LOADP's report on the CSV file"
expect_row 3 "     2 */ region 1-5, item 7-16, amount 18-20 ■" "the header line"
expect_row 4 "     3 *north ink        3.5" "the first record"
expect_row 5 "     4 *south pens, blue 12" "the quoted comma"
keys Down End
keys -l "TAB 1-5"
keys Escape
taken
wait_for "TAB 1-5: 3 lines, 2 values" || fail "TAB after the mark did not count the records"
expect_row 6 "     5 *north paper      4" "the last record"
expect_row 7 "     6 *" "a blank line ends the records' block"
expect_row 10 "     9 *north     2  66.7  66.7 *" "TAB's first row"
command_on_first "SAVEP back.csv"
wait_for "3 records and a header written to" || fail "SAVEP of the CSV block gave no report"
cmp -s "$SYS/D/SALES.CSV" "$SYS/D/back.csv" || fail "SAVEP wrote other records: $(cat "$SYS/D/back.csv")"

keys F8
wait_for "(Y/N)" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "DM did not end cleanly"

# DM started on a CSV file shows the records as LOADP lays them out; SAVEP
# written after the header's mark writes them back as records, and so does
# the Y to the question F8 asks about a changed field.
printf 'region,amount\nnorth,3.5\nsouth,12\n' > "$WORK/data.csv"
stop_tmux
rm -f "$WORK/status"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
    "cd '$WORK' && '$SYS/DM' data.csv; echo \$? > '$WORK/status'; sleep 30"
TMUX_PID=$(tmux -L "$SOCK" display-message -p '#{pid}')
tmux -L "$SOCK" set-option -g status off >/dev/null
wait_for "data.csv: 2 records and a header read" || fail "DM data.csv gave no report"
expect_row 2 "     1 */ region 1-5, amount 7-9 ■" "the header line of DM data.csv"
expect_row 3 "     2 *north 3.5" "the first record of DM data.csv"
expect_row 4 "     3 *south 12" "the second record of DM data.csv"
keys Down Down End
keys -l "0"
keys Up Up End
keys -l " SAVEP"
keys Escape
taken
wait_for "2 records and a header written to" || fail "SAVEP after the mark gave no report"
[ "$(cat "$WORK/data.csv")" = $'region,amount\nnorth,3.5\nsouth,120' ] ||
    fail "SAVEP wrote other records: $(cat "$WORK/data.csv")"
keys Down End
keys -l "1"
keys F8
wait_for "Write data.csv (Y/N/Esc)?" || fail "F8 on a changed field of records did not ask to write"
keys y
wait_for "(Y/N)" || fail "no exit question after the write"
keys y
[ "$(wait_exit)" = 0 ] || fail "DM on data.csv did not end cleanly"
[ "$(cat "$WORK/data.csv")" = $'region,amount\nnorth,3.51\nsouth,120' ] ||
    fail "the exit wrote other records: $(cat "$WORK/data.csv")"
echo "ok"
