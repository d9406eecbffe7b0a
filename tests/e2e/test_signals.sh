# Whatever runs, Ctrl-C, Ctrl-\, SIGTERM and SIGHUP do what they promise:
# a batch file that loops inside DM stops at Ctrl-C, Ctrl-\ never ends DM,
# Ctrl-\ ends a module that hangs, and SIGTERM saves the field and ends DM
# while a batch file loops, a DOS line sleeps or a module hangs.
source "$(dirname "$0")/lib.sh"

# running_sleep: waits until DM's child (a module, or the shell of a DOS
# line) is or has started the program that sleeps.
running_sleep() {
    local c
    for ((i = 0; i < 100; i++)); do
        for c in $(pgrep -P "$(dm_pid)"); do
            [ "$(ps -o comm= -p "$c")" = sleep ] && return 0
            pgrep -x sleep -P "$c" >/dev/null && return 0
        done
        sleep 0.1
    done
    fail "DM did not start the program that sleeps"
}

# expect_saved TEXT WHAT: SIGTERM to DM saves the field holding TEXT and
# ends DM, whatever it was doing.
expect_saved() {
    local pid child
    pid=$(dm_pid)
    [ -n "$pid" ] || fail "no DM process ($2)"
    child=$(pgrep -P "$pid" | head -1)
    rm -f "$SYS/DALMO.EDT"
    kill -TERM "$pid"
    for ((i = 0; i < 100; i++)); do
        [ -s "$WORK/status" ] && break
        sleep 0.1
    done
    grep -q "$1" "$SYS/DALMO.EDT" 2>/dev/null || fail "SIGTERM $2 did not save the field"
    [ "$(wait_exit)" != 0 ] || fail "SIGTERM $2 ended with status 0"
    kill -0 "$pid" 2>/dev/null && fail "DM still runs after SIGTERM $2"
    [ -n "$child" ] && kill -0 "$child" 2>/dev/null && fail "the child outlived DM ($2)"
    stop_tmux
}

printf ':A\r\nGOTO A\r\n' > "$WORK/LOOP.BAT"
printf '#!/bin/sh\nexec sleep 600\n' > "$SYS/!HANG"
chmod +x "$SYS/!HANG"

# Ctrl-C at a looping batch file asks; N goes on, Y ends the batch job.
start_dm
command ">LOOP"
running_dos_line
keys C-c
wait_for "Terminate batch job (Y/N)?" || fail "Ctrl-C did not stop the batch loop"
keys n
wait_gone "Terminate batch job" || fail "N did not go on with the batch file"
keys C-c
wait_for "Terminate batch job (Y/N)?" || fail "a second Ctrl-C did not stop the loop"
keys y
wait_for "Press any key!" || fail "Y did not end the batch job"
keys Space
wait_for "Welcome to DM" || fail "the field did not come back after the batch job"
screen_text | grep -q "Exit from DALMO" && fail "Ctrl-C at the batch file asked to leave DM"

# Ctrl-\ in the loop leaves DM alive; SIGTERM then saves and ends it.
keys Down Down Down L O O P S Down
command ">LOOP"
running_dos_line
keys 'C-\'
taken
[ -n "$(dm_pid)" ] || fail "Ctrl-\\ ended DM"
expect_saved "LOOPS" "in a batch loop"

# Closing the terminal while the batch file loops: DM saves and ends.
start_dm
keys Down Down Down C L O S E D Down
command ">LOOP"
running_dos_line
pid=$(dm_pid)
rm -f "$SYS/DALMO.EDT"
tmux -L "$SOCK" kill-server
for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "DM spins on after its terminal closed"
grep -q "CLOSED" "$SYS/DALMO.EDT" 2>/dev/null || fail "closing the terminal did not save the field"

# A DOS line that sleeps: SIGTERM reaches it, then DM saves.
start_dm
keys Down Down Down S L E E P S Down
command ">sleep 600"
running_sleep
expect_saved "SLEEPS" "during a DOS line"

# A module that fails and says so on its standard error (as Python does
# with a traceback) has written over the screen: DM repaints it whole.
printf '#!/bin/sh\nprintf "CROAKED IN ITS TRACEBACK" >&2\nexit 1\n' > "$SYS/!CROAK"
chmod +x "$SYS/!CROAK"
start_dm
command "CROAK"
settled "DM did not come back from the failing module"
screen_text | grep -q "CROAKED" && fail "the failing module's text stayed on the screen"
wait_for "Welcome to DM" || fail "the field did not come back after the failing module"
stop_tmux

# A module that hangs: Ctrl-\ ends the module, DM reports it and lives on.
start_dm
command "HANG"
running_sleep
keys 'C-\'
wait_for "Module HANG ended abnormally" || fail "Ctrl-\\ did not end the hanging module"
keys Space
wait_for "Welcome to DM" || fail "the field did not come back after the module"
pgrep -f "^sleep 600" -P "$(dm_pid)" >/dev/null && fail "the module still runs"

# Ctrl-C inside a prompt, answered N: the prompt comes back with what was
# typed, and typing goes on in it (a demac name, a key code).
keys F2 T
wait_for "Demac functions:" || fail "no demac functions menu"
keys S
wait_for "Define a demac: Name of file ?" || fail "no name prompt"
keys R E C
keys C-c
wait_for "Exit from DALMO" || fail "Ctrl-C in the name prompt did not ask to leave"
# The question stands alone on its row, none of the prompt beside it.
row 25 | grep -qx "        Exit from DALMO 62K (Y/N)?" || fail "the question shares its row: '$(row 25)'"
keys n
wait_for "Define a demac: Name of file ? REC" || fail "the name prompt did not come back after N"
keys BSpace X Enter F2 T E
wait_gone "Demac functions:" || fail "the recording did not end"
[ -f "$SYS/D/REX.TUT" ] || fail "the name typed around Ctrl-C did not name the demac: $(ls "$SYS/D")"
keys Home C-End M-F7
wait_for "Enter key code:" || fail "no key code prompt"
keys 6
keys C-c
wait_for "Exit from DALMO" || fail "Ctrl-C in the key code prompt did not ask to leave"
keys n
wait_for "Enter key code:6" || fail "the key code prompt did not come back after N"
keys 5 Enter
wait_gone "Enter key code:" || fail "the key code prompt did not end"
row 2 | grep -q "^ *[0-9]* \*A" || fail "the code typed around Ctrl-C did not type A: $(row 2)"

# ... and SIGTERM while it hangs saves the field.
keys Down Down Down H A N G S Down
command "HANG"
running_sleep
expect_saved "HANGS" "while a module hangs"

# A file-size limit: SIGXFSZ ends nothing, the failing write is reported.
# Under a hard limit below the region DM cannot start, and says why ...
start_limited() {
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
        "cd '$WORK' && ulimit $1 -f 4 && '$SYS/DM'; echo \$? > '$WORK/status'; sleep 30"
}
start_limited ""
[ "$(wait_exit)" = 2 ] || fail "DM under ulimit -f 4 did not end with status 2"
wait_for "the file-size limit (ulimit -f) is below" || fail "no word on the file-size limit"
stop_tmux
# ... under a soft one it starts, and a SAVE that the limit stops says so.
start_limited -S
wait_for "RUZIDI EDITOR" || fail "DM did not start under a soft file-size limit"
command "SAVE BIG"
wait_for "Edit field cannot be loaded/saved! (File too large)" || fail "the failed SAVE was not reported"
echo PASS
