# Undo and redo in the real DM: a prose line that is the command SCRATCH
# and its lines brought back with their colours; LOAD of a field of another
# size and the old field back with its dimensions; the modules T2 and
# REPLACE undone and redone; 250 steps of typing, the oldest dropped.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
settled
welcome="     2 *  Welcome to DM, the editor of the system."
expect_row 3 "$welcome" "the welcome line"
colour=$(cell_attr 3 12)
normal=$(cell_attr 5 12)
[ "$colour" != "$normal" ] || fail "the welcome line has no colour of its own: $colour"

# Words typed in colour 1 on line 3: work no file keeps.
keys Down Down F5
keys -l "red words"
keys Enter
settled
red=$(cell_attr 4 9)
[ "$red" != "$normal" ] || fail "the typed words have no colour: $red"

# Line 1: prose whose first word is SCRATCH. Esc clears the field from it.
keys Home Home Home Home
keys -l "Scratch the second sample, we chose the first."
keys Escape
taken
wait_for "Field replaced; Ctrl-Z brings the old one back" || fail "SCRATCH said nothing of undo"
expect_row 3 "     2 *" "SCRATCH cleared the lines below"
keys C-z
wait_for "Undone: SCRATCH (24 lines)" || fail "Ctrl-Z did not undo SCRATCH"
expect_row 2 "     1 *Scratch the second sample, we chose the first." "the prose line"
expect_row 3 "$welcome" "the welcome line came back"
expect_attr 3 12 "$colour" "the welcome line's colour came back"
expect_row 4 "     3 *red words" "the typed words came back"
expect_attr 4 9 "$red" "the typed words' colour came back"
keys PageDown
expect_row 5 "    27 _  This line is protected: typing leaves it alone." "the protected line came back"
keys PageUp
keys C-y
wait_for "Redone: SCRATCH (24 lines)" || fail "Ctrl-Y did not redo SCRATCH"
expect_row 3 "     2 *" "redone"
keys C-z
expect_row 3 "$welcome" "undone again"
settled

# A field of 30 lines of 60 columns saved as SMALL; undo back to the
# welcome field (header: 100 lines, 100 columns).
command_on_first "INIT 30 60"
wait_for " 30  60 " || fail "INIT did not make 30 x 60: $(row 1)"
keys Down
keys -l "the small field"
command_on_first "SAVE SMALL"
settled
keys C-z C-z C-z
wait_for "Undone: INIT (100 lines of 100 columns)" || fail "Ctrl-Z did not undo INIT"
wait_for " 100 100 " || fail "the welcome field's size did not come back: $(row 1)"
expect_row 3 "$welcome" "the welcome field came back"
command_on_first "LOAD SMALL"
wait_for " 30  60 " || fail "LOAD did not load the small field: $(row 1)"
expect_row 3 "     2 *the small field" "the loaded field"
keys C-z
wait_for "Undone: LOAD (100 lines of 100 columns)" || fail "Ctrl-Z did not undo LOAD"
wait_for " 100 100 " || fail "LOAD undone: the old size did not come back: $(row 1)"
expect_row 3 "$welcome" "LOAD undone: the old field"
expect_attr 3 12 "$colour" "LOAD undone: the old colours"
keys C-y
wait_for " 30  60 " || fail "Ctrl-Y did not redo LOAD: $(row 1)"
keys C-z
wait_for " 100 100 " || fail "LOAD undone again: $(row 1)"
settled

# T2 fills the paragraph below its line, REPLACE changes a word below it.
command_on_first "GOTO 40"
keys Down Home
keys -l "one two three four five six seven eight nine ten"
keys Up
expect_row 3 "    41 *one two three four five six seven eight nine ten" "the paragraph as typed"
command "T2 20"
expect_row 3 "    41 *one  two  three four" "T2 20 filled the paragraph"
keys C-z
wait_for "Undone: T2" || fail "Ctrl-Z did not undo T2"
expect_row 3 "    41 *one two three four five six seven eight nine ten" "T2 undone"
keys C-y
expect_row 3 "    41 *one  two  three four" "T2 redone"
command "REPLACE two TWO"
wait_for "1 replaced" || fail "REPLACE did not report"
expect_row 3 "    41 *one  TWO  three four" "REPLACE changed the word"
keys C-z
wait_for "Undone: REPLACE (1 line)" || fail "Ctrl-Z did not undo REPLACE"
expect_row 3 "    41 *one  two  three four" "REPLACE undone"
keys C-y
expect_row 3 "    41 *one  TWO  three four" "REPLACE redone"
settled

# 250 steps: ten rounds of a digit at the end of lines 1 to 25 of a new
# field. After 200 undos the 50 oldest steps stay: "01" on every line.
command_on_first "INIT 40 60"
wait_for " 40  60 " || fail "INIT 40 60: $(row 1)"
keys Home Home Home Home C-End
for round in 0 1 2 3 4 5 6 7 8 9; do
    batch=()
    for ((l = 0; l < 25; l++)); do batch+=(End "$round" Down); done
    keys "${batch[@]}"
    keys Home Home Home Home
    taken
done
expect_row 2 "     1 *0123456789" "ten rounds typed"
for ((i = 0; i < 10; i++)); do
    batch=()
    for ((k = 0; k < 20; k++)); do batch+=(C-z); done
    keys "${batch[@]}"
    taken
done
settled
expect_row 2 "     1 *01" "200 steps undone"
expect_row 24 "    23 *01" "200 steps undone, line 23"
keys C-z
wait_for "Nothing more to undo (older steps were dropped)" || fail "no notice of the dropped steps"
expect_row 2 "     1 *01" "nothing more was undone"
echo "PASS"
