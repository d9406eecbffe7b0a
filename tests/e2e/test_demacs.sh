# Demacs in the terminal: a recording made with F2 T S and F2 T E plays
# back with TUTOR to the same field; step mode asks for each key with
# "Press "; "/name 5 X" fills the tutstack; demacs call each other three
# deep and return; the seventh nested start is refused; F2 Esc runs a block
# of command lines up to the first empty one, and shows a run that goes on.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

# The work directory is drive W: (its host path has '-', which in a demac
# name would name a library member).
export DALMO_DRIVES="C=/;W=$WORK"
D="W:"

# demac FILE BYTES: a demac file written as printf bytes.
demac() { printf "$2" > "$WORK/$1"; }

window() { screen_text | sed -n '2,24p'; }

# --- Recording and playback --------------------------------------------------
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
keys Home PageDown PageDown
keys -l "TUTOR $D\\REC"
keys F2 T
wait_for "Demac functions: S=Start definition, R=Run ?" || fail "F2 T shows no start menu"
keys S
wait_for "Define a demac: Name of file ?" || fail "S asks no name"
keys -l "$D\\REC"
keys Enter
keys Enter
keys -l "recorded line"
keys Enter
keys -l "GOTO 80"
keys Escape
wait_for "    80 *" || fail "GOTO 80 while recording"
keys -l "at eighty"
keys F2 T
wait_for "E=End of definition" || fail "F2 T shows no recording menu"
keys E
wait_gone "E=End of definition" || fail "E did not end the menu"
expect_row 4 "    80 *       at eighty" "the recorded keys acted"
recorded=$(window)
[ -s "$WORK/REC.TUT" ] || fail "no REC.TUT"
# The file ends with F2 T and the end byte.
[ "$(tail -c 3 "$WORK/REC.TUT" | od -An -tu1 | tr -s ' ')" = " 1 84 255" ] || fail "REC.TUT does not end with 1 84 255"
keys F8
wait_for "(Y/N)?" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "DM did not end"
stop_tmux

start_dm
wait_for "Welcome to DM" || fail "no welcome field after the restart"
keys Home PageDown PageDown
keys -l "TUTOR $D\\REC"
keys Escape
expect_row 4 "    80 *       at eighty" "TUTOR played the recording"
played_back() { [ "$(window)" = "$recorded" ]; }
wait_until played_back || fail "playback left another field: $(diff <(echo "$recorded") <(window))"

# --- Step mode ---------------------------------------------------------------
# The key is announced on the message line, and the demac waits for it.
demac STEP.TUT '\001TD2@q'
keys Home PageDown C-End
keys -l "TUTOR $D\\STEP"
keys Escape
asks_for_q() { row 25 | grep -q "Press q *$"; }
wait_until asks_for_q || fail "step mode shows no 'Press q': $(row 25)"
settled "step mode did not wait"
asks_for_q || fail "step mode did not wait: $(row 25)"
keys q
wait_gone "Press q" || fail "the expected key did not end the step wait"
wait_for "TUTOR $D\\STEPq" || fail "the step's key was not played"

# --- "/name 5 X" fills the tutstack ------------------------------------------
demac NM.TUT '\001#1\001#2'
keys Enter
keys -l "/$D\\NM 5 X"
keys Escape
wait_for "/$D\\NM 5 X5X" || fail "'/name 5 X' did not give 5@X@"

# --- Three deep and back -----------------------------------------------------
demac A.TUT "a\\001!$(printf '%s' "$D" | sed 's/\\/\\\\/g')\\\\B\\015A"
demac B.TUT "b\\001!$(printf '%s' "$D" | sed 's/\\/\\\\/g')\\\\C\\015B"
demac C.TUT 'c'
keys Enter
keys -l "TUTOR $D\\A"
keys Escape
wait_for "TUTOR $D\\AabcBA" || fail "nesting did not return level by level"

# --- The seventh nested demac ------------------------------------------------
for i in 1 2 3 4 5 6 7; do
    demac "N$i.TUT" "$i\\001!$(printf '%s' "$D" | sed 's/\\/\\\\/g')\\\\N$((i + 1))\\015"
done
demac N8.TUT '8'
keys Enter
keys -l "TUTOR $D\\N1"
keys Escape
wait_for "Too many nested demacs!" || fail "the seventh start was not refused"
keys Space
wait_for "TUTOR $D\\N1123456" || fail "six levels did not play"

# --- A repeated recording plays until '.' -----------------------------------
keys Enter
keys F2 T
wait_for "S=Start definition" || fail "no start menu for the repeat"
keys S
wait_for "Define a demac: Name of file ?" || fail "S asks no name for the repeat"
keys -l "$D\\REP"
keys Enter
keys -l "r"
keys F2 T
wait_for "R=Repeat" || fail "no recording menu for the repeat"
keys R
wait_for "rrrrrrrrrr" || fail "the repeated recording does not repeat"
# The user's keys come in order: Z is typed once '.' has stopped the repeat,
# whichever played key the '.' arrives at; no r follows it later.
keys .
keys -l "Z"
wait_for "rZ" || fail "the keyboard does not type after the repeat"
settled "'.' did not stop the repeat"
screen_text | grep -qE 'rZ *$' || fail "'.' did not stop the repeat"

# --- Run mode ----------------------------------------------------------------
keys Home PageDown
keys -l "PATH C:\\"
keys Enter
keys -l "PATH C:\\TMP\\"
keys Enter Enter
keys -l "PATH C:\\USR\\"
keys Up Up Up Home
keys F2 Escape
in_tmp() { [ "$(header_dir)" = 'C:\TMP\' ]; }
wait_until in_tmp || fail "run mode: data directory $(header_dir)"

# --- '.' stops a demac that plays at full speed --------------------------------
# At the delay of 0 nothing waits between the keys (f, Home, the repeat), and
# the player looks at the keyboard only every millisecond or so: the '.'
# still stops it, and the Z typed after it stands at the column of the key
# the demac played last.
demac FAST.TUT '\001TtC0@f\013\001T\376'
keys Home PageDown
keys -l "TUTOR $D\\FAST"
keys Escape
wait_for "fUTOR $D\\FAST" || fail "the full-speed repeat does not play"
keys .
keys -l "Z"
stopped_fast() { screen_text | grep -qE "(fZTOR|ZUTOR) W:.FAST"; }
wait_until stopped_fast || fail "the keyboard does not type after the full-speed repeat"
settled "'.' did not stop the full-speed repeat"
stopped_fast || fail "'.' did not stop the full-speed repeat"

# --- A run mode that goes on ------------------------------------------------
# The run mode reads no key until it ends, yet the screen follows it: TIME
# again and again (GOTO CUR-1 goes back to it) shows its text while the run
# goes on, and '.' ends it.
keys Home PageDown PageDown C-End
keys -l "TIME"
keys Enter C-End
keys -l "GOTO CUR-1"
keys Up Home
keys F2 Escape
timed() { screen_text | grep -qE 'TIME [A-Z][a-z]{2} [A-Z][a-z]{2} '; }
wait_until timed || fail "the run mode shows nothing of its work while it runs"
keys .
settled "'.' did not end the run mode"
exit 0
