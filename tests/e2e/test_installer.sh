# The installer in a terminal: build/dist mapped as drive A: and an empty
# target as C:. Yes to all installs a system that starts with its launcher;
# no to a question, the Finnish build, a diskette that is put in while
# the installer waits, '.' during the copying and a full disk (a target
# file that is /dev/full) each end as the installer says.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$SYSTEM_SRC/.." && pwd)
[ -x "$BUILD/dist/install" ] || { echo "FAIL: no $BUILD/dist/install"; exit 1; }
unset COMSPEC DALMO_DRIVES

inst_cleanup() {
    local p
    for p in $(tmux -L "$SOCK" list-panes -a -F '#{pane_pid}' 2>/dev/null); do pkill -KILL -P "$p"; done
    cleanup
}
trap inst_cleanup EXIT

# fresh: a new copy of the distribution in $DIST and an empty target $TGT.
n=0
fresh() {
    n=$((n + 1))
    DIST=$WORK/dist$n
    TGT=$WORK/target$n
    cp -r "$BUILD/dist" "$DIST"
    mkdir -p "$TGT"
}

# start_install PROGRAM [ARGS...]: the installer in the session, from A:
# (under the command $LIMIT when set).
start_install() {
    local prog=$1
    shift
    stop_tmux
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
        "cd '$DIST' && ${LIMIT:-:} && DALMO_DRIVES='A=$DIST;C=$TGT' ./$prog $*; echo \$? > '$WORK/status'; sleep 30"
    tmux -L "$SOCK" set-option -g status off >/dev/null
}

answer_yes() {
    wait_for "disk (Y/N)?" || fail "no first question"
    keys y
    wait_for "Press any key!" || fail "no key asked after the backup"
    keys x
    wait_for "Have you checked the C: disk (Y/N)?" || fail "no second question"
    keys y
    wait_for "Is this OK (Y/N)?" || fail "no third question"
    keys y
}

# Yes to all into an empty target.
fresh
start_install install 'C:\\E'
answer_yes
[ "$(wait_exit)" = 0 ] || fail "the installation did not end with 0"
for f in DM '!CLEAR' ZUVOZER DALMO.APU DALMO.LAB START.EDT Q/EDQ.HLP TUT/DALMOERR.TUT D/MEASURE.TXT D/MEASURE.EDT '!PYDEMO' FI/F; do
    [ -e "$TGT/E/$f" ] || fail "no $f installed"
done
[ -d "$TGT/E/D" ] && [ -d "$TGT/E/RESULTS" ] || fail "no data directories"
[ -x "$TGT/E/DM" ] && [ -x "$TGT/E/FI/F" ] || fail "DM or FI/F is not executable"
grep -qxF 'edisk=C:\E\D\' "$TGT/E/DALMO.APU" || fail "edisk not rewritten"
grep -qxF 'last_disk=C:' "$TGT/E/DALMO.APU" || fail "last_disk not rewritten"
cmp -s <(grep -v '^\(edisk\|qpath\|eout\|esysd\|last_disk\)=' "$DIST/DALMO.APU") \
       <(grep -v '^\(edisk\|qpath\|eout\|esysd\|last_disk\)=' "$TGT/E/DALMO.APU") ||
    fail "the other parameter lines changed"
[ "$(cat "$TGT/DALMO.BAT")" = "$(printf 'REM ... Loading Dalmo ...\nCD \\E\nDM %%1\nCD \\')" ] ||
    fail "DALMO.BAT: $(cat "$TGT/DALMO.BAT")"
[ -e "$TGT/DALMO.LST" ] || [ -e "$TGT/DALMO.TMP" ] && fail "the list copy or the output file stayed"
[ -x "$TGT/dalmo" ] || fail "no launcher"
screen_text | grep -qF "to directory C:\E\\" || fail "the copying was not announced"

# The installed system starts with its launcher and finds its files.
stop_tmux
rm -f "$WORK/status"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 "'$TGT/dalmo'; echo \$? > '$WORK/status'; sleep 30"
tmux -L "$SOCK" set-option -g status off >/dev/null
wait_for "Welcome to DM" || fail "the installed DM did not load its start field"
row 1 | grep -qF 'C:\E\D\' || fail "the installed DM has another data directory: $(row 1)"
# SAVE writes through the module CLEAR into the installed data directory.
keys Home C-End
keys -l "SAVE INSTALLED"
keys Escape
for ((i = 0; i < 50; i++)); do [ -s "$TGT/E/D/INSTALLED.EDT" ] && break; sleep 0.1; done
[ -s "$TGT/E/D/INSTALLED.EDT" ] || fail "SAVE in the installed DM wrote no E/D/INSTALLED.EDT"
# DALMO.BAT through the system's interpreter (a DOS line of DM): it
# changes to C:\E and starts the DM there, a second one.
keys Home C-End
keys -l '>C:\DALMO'
keys Escape
for ((i = 0; i < 50; i++)); do pgrep -f "^$TGT/E/DM" >/dev/null && break; sleep 0.1; done
pgrep -f "^$TGT/E/DM" >/dev/null || fail "DALMO.BAT did not start C:\E\DM"
# Its own screen: the line typed in the first one is not on it.
wait_gone '>C:\DALMO' || fail "the DM of DALMO.BAT did not take the screen"
wait_for "Welcome to DM" || fail "the DM of DALMO.BAT did not load its start field"
keys F8
wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask in the DM of DALMO.BAT"
keys y
for ((i = 0; i < 50; i++)); do pgrep -f "^$TGT/E/DM" >/dev/null || break; sleep 0.1; done
pgrep -f "^$TGT/E/DM" >/dev/null && fail "the DM of DALMO.BAT did not end"
wait_for "Press any key!" || fail "no key asked after DALMO.BAT"
keys x
keys F8
wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "the installed DM did not end with 0"

# Installing again keeps DALMO.BAT and the launcher as they are.
echo mine > "$TGT/DALMO.BAT"
start_install install 'C:\\E'
answer_yes
[ "$(wait_exit)" = 0 ] || fail "the second installation did not end with 0"
[ "$(cat "$TGT/DALMO.BAT")" = mine ] || fail "an existing DALMO.BAT was overwritten"

# No to the second question: nothing is copied.
fresh
start_install install 'C:\\E'
wait_for "disk (Y/N)?" || fail "no first question"
keys y
wait_for "Press any key!" || fail "no key asked"
keys x
wait_for "Have you checked the C: disk (Y/N)?" || fail "no second question"
keys n
wait_for "Please, check the disk by a CHKDSK C: command" || fail "no advice after no"
keys x
[ "$(wait_exit)" = 1 ] || fail "no did not end with 1"
[ -z "$(ls -A "$TGT")" ] || fail "no to a question copied files"

# The Finnish build: its own texts, with the letters of code page 437.
fresh
start_install install_fi 'C:\\E'
wait_for "Dureru asennus alkaa..." || fail "no Finnish start"
wait_for "Onko levystä C: tehty ajan tasalla oleva varmuuskopio" || fail "no Finnish first question"
wait_for "(Y/N)?" || fail "no Finnish (Y/N)"
keys n
wait_for "ja aloita sen jälkeen Dureru asennus uudelleen." || fail "no Finnish advice"
wait_for "Paina jotain nappia!" || fail "no Finnish key request"
keys x
[ "$(wait_exit)" = 1 ] || fail "the Finnish no did not end with 1"

# A diskette whose marker is missing is waited for; it comes meanwhile,
# and its files after it: the key says that the diskette is in.
fresh
mv "$DIST/DISK2.TXT" "$DIST/Q" "$WORK/"
start_install install 'C:\\E'
answer_yes
wait_for "Insert disk DISK2 and press any key!" || fail "the missing diskette was not asked for"
keys x
wait_for "This is not the DISK2 disk!" || fail "a key without the diskette passed"
mv "$WORK/DISK2.TXT" "$DIST/disk2.txt"
mv "$WORK/Q" "$DIST/Q"
keys x
[ "$(wait_exit)" = 0 ] || fail "the installation did not go on with the diskette in"
[ -e "$TGT/E/Q/EDQ.HLP" ] || fail "the second diskette's files were not copied"

# '.' during the copying stops it: a step of the list holds the copying
# until the '.' has been typed.
fresh
hold="until [ -e $WORK/typed ]; do sleep 0.1; done"
sed -i "s|^MD %2\\\\D\$|$hold\nMD %2\\\\D|" "$DIST/DALMO.LST"
grep -qxF "$hold" "$DIST/DALMO.LST" || fail "the list was not prepared"
start_install install 'C:\\E'
answer_yes
wait_for "to directory C:\E\\" || fail "the copying did not start"
keys .
pane_tty_pid >/dev/null   # the server has written the '.' to the terminal
touch "$WORK/typed"
wait_for "Not all files are moved!" || fail "'.' did not stop the copying"
keys x
[ "$(wait_exit)" = 1 ] || fail "'.' did not end with 1"
[ -e "$TGT/E/DM" ] && fail "files were copied after '.'"
[ -e "$TGT/DALMO.BAT" ] && fail "DALMO.BAT written after '.'"

# A full disk: the target of DM is the full device.
fresh
mkdir -p "$TGT/E"
ln -s /dev/full "$TGT/E/DM"
start_install install 'C:\\E'
answer_yes
wait_for "Not enough space for Dalmo on the C: disk!" || fail "the full disk went unnoticed"
keys x
wait_for "Not all files are moved!" || fail "no word that files are missing"
keys x
[ "$(wait_exit)" = 1 ] || fail "the full disk did not end with 1"
[ -e "$TGT/DALMO.TMP" ] && fail "DALMO.TMP stayed"
[ -e "$TGT/E/START.EDT" ] && fail "the copying went on after the full disk"
[ -e "$TGT/E/DALMO.APU" ] || [ -e "$TGT/DALMO.BAT" ] && fail "parameters or DALMO.BAT written after a full disk"

# A file-size limit: the write that passes it fails, and the copying stops.
fresh
LIMIT="ulimit -f 64" start_install install 'C:\\E'
answer_yes
wait_for "Write failure" || fail "the failed write went unnoticed"
screen_text | grep -qF "Error in installation: COPY" || fail "the failed copy was not named"
keys x
wait_for "Not all files are moved!" || fail "no word that files are missing after the failed write"
keys x
[ "$(wait_exit)" = 1 ] || fail "the failed write did not end with 1"
[ -e "$TGT/DALMO.BAT" ] && fail "DALMO.BAT written after a failed write"
echo PASS
