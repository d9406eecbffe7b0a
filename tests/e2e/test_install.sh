# The install: the rules of the build tree (the system directory holds
# build/system) put DM, the modules and the system files under a prefix or a
# DESTDIR; the installed DM, started through its link in bin, keeps what the
# user saves and its exit file in the user's own directories, and so does a
# system directory the user cannot write. A new user of an installed DM
# gets the shipped data set and goes through the README's walkthrough on it,
# leaves, and brings the field back with the command the exit names; his
# own modules run from his modules directory, which is not used while
# others may write it. A first start beside another DM names its own exit
# file first. A per-user directory that DOS paths cannot reach is
# refused with a message.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"
type -P python3 >/dev/null || { echo "FAIL: python3 is missing (bash tools/deps.sh test)"; exit 1; }
BUILD=$(cd "$SYSTEM_SRC/.." && pwd)
[ -f "$BUILD/cmake_install.cmake" ] || { echo "FAIL: no cmake_install.cmake in $BUILD"; exit 1; }
unset DALMO_DRIVES XDG_DATA_HOME XDG_STATE_HOME

install_cleanup() {
    # DM runs under a wrapper here, so it is found as the child of its pane.
    local p
    for p in $(tmux -L "$SOCK" list-panes -a -F '#{pane_pid}' 2>/dev/null); do pkill -KILL -P "$p"; done
    chmod -R u+w "$WORK" 2>/dev/null
    cleanup
}
trap install_cleanup EXIT

# What cmake --install runs, with the manifest it leaves written here
# instead of into the build tree.
sed "s|file(WRITE \"$BUILD/\${CMAKE_INSTALL_MANIFEST}\"|file(WRITE \"$WORK/\${CMAKE_INSTALL_MANIFEST}\"|" \
    "$BUILD/cmake_install.cmake" > "$WORK/install.cmake"
grep -q "file(WRITE \"$WORK/" "$WORK/install.cmake" || fail "the install script writes its manifest elsewhere"
install_to() {  # install_to PREFIX [DESTDIR]
    (cd "$BUILD" && DESTDIR=${2:-} cmake -DCMAKE_INSTALL_PREFIX="$1" -P "$WORK/install.cmake") \
        > "$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "the install failed"; }
}

# A staged install: everything lands below DESTDIR, the link is relative.
STAGE=$WORK/stage
install_to /usr/local "$STAGE"
LIB=$STAGE/usr/local/lib/dalmo
for f in DM '!CLEAR' CBLOCK ZUVOZER tutconv DALMO.APU DALMO.LAB START.EDT Q/EDQ.HLP TUT/DALMOERR.TUT INSTALLED D; do
    [ -e "$LIB/$f" ] || fail "the install has no $f"
done
[ -x "$LIB/DM" ] && [ -x "$LIB/!CLEAR" ] || fail "the programs were installed without execute rights"
[ "$(readlink "$STAGE/usr/local/bin/DM")" = ../lib/dalmo/DM ] || fail "bin/DM is not a relative link to lib/dalmo/DM"
[ -s "$STAGE/usr/local/share/man/man1/DM.1" ] || fail "no manual page"
# D holds the data set as built from its sources, nothing a run left there.
[ "$(cd "$LIB/D" && echo *)" = "MEASURE.EDT MEASURE.TXT" ] && [ ! -e "$LIB/DALMO.EDT" ] ||
    fail "files of a run were installed: D holds $(cd "$LIB/D" && echo *)"
SOURCE=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD/CMakeCache.txt")
"$BUILD/mkedt" "$SOURCE/system/D/MEASURE.src" "$WORK/MEASURE.EDT" || fail "mkedt could not make the data set"
cmp -s "$WORK/MEASURE.EDT" "$LIB/D/MEASURE.EDT" || fail "the installed MEASURE.EDT is not the one its source makes"
"$STAGE/usr/local/bin/DM" --version | grep -q "^DM " || fail "the staged DM does not run through its link"

# run_as DIR PROGRAM ENV...: a wrapper DIR/DM that starts PROGRAM with that
# environment only, so that start_dm (which runs $SYS/DM) starts it.
run_as() {
    local dir=$1 prog=$2 line a
    shift 2
    line="exec ${AS_USER:-} env -i TERM=$(printf %q "$TERM")"
    for a in "$@"; do line+=" $(printf %q "$a")"; done
    mkdir -p "$dir"
    printf '#!/bin/sh\n%s %q "$@"\n' "$line" "$prog" > "$dir/DM"
    chmod +x "$dir/DM"
    SYS=$dir
}

# type_save_exit: a line typed, saved as NOTE, then F8 y.
type_save_exit() {
    keys Home C-End
    keys -l 'KEPT BY THE USER'
    wait_for "KEPT BY THE USER" || fail "typing did not show"
    keys Down Home C-End
    keys -l 'SAVE NOTE'
    keys Escape
    taken
    keys F8
    wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask"
    keys y
    [ "$(wait_exit)" = 0 ] || fail "a confirmed exit did not end with status 0"
    # The line DM leaves, joined where the terminal wrapped it.
    tmux -L "$SOCK" capture-pane -p -J -t dm > "$WORK/farewell"
    stop_tmux
}

# expect_user_files DATA STATE SYSTEM: NOTE.EDT in DATA, DALMO.EDT in STATE
# (both made private), nothing new in the system directory.
expect_user_files() {
    grep -q "KEPT BY THE USER" "$1/NOTE.EDT" 2>/dev/null || fail "SAVE NOTE did not land in $1"
    grep -q "KEPT BY THE USER" "$2/DALMO.EDT" 2>/dev/null || fail "the exit file did not land in $2"
    [ "$(stat -c %a "$1")" = 700 ] && [ "$(stat -c %a "$2")" = 700 ] || fail "the user's directories are not private"
    diff <(cd "$3" && find . | sort) "$WORK/system.list" >/dev/null || fail "DM wrote into the system directory $3"
}

# run_line N: the data set loaded afresh and Esc pressed on its line N.
run_line() {
    command "LOAD MEASURE"
    wait_for "MEASURE: weather" || fail "LOAD MEASURE did not load the data set"
    command "GOTO $1"
    keys Home Escape
}

# The install of the README into a home: the default XDG directories, made
# at the first start, which copies the data set into the data directory.
H=$WORK/home
install_to "$H/.local"
(cd "$H/.local/lib/dalmo" && find . | sort) > "$WORK/system.list"
run_as "$WORK/run-home" "$H/.local/bin/DM" "HOME=$H"
start_dm
wait_for 'share\dalmo\' || fail "the header does not show the user's data directory"
wait_for "Made ~/.local/share/dalmo (with MEASURE) and ~/.local/state/dalmo, for you only" ||
    fail "no notice of the directories made and the data set copied"
cmp -s "$LIB/D/MEASURE.EDT" "$H/.local/share/dalmo/MEASURE.EDT" && cmp -s "$LIB/D/MEASURE.TXT" "$H/.local/share/dalmo/MEASURE.TXT" ||
    fail "the data set was not copied into the data directory"
keys Home C-End
keys -l 'INSTALLED?'
keys Escape
wait_for "INSTALLED - where an installed DM keeps your files" || fail "the installed help does not say where the files go"
keys Escape
wait_gone "Help: " || fail "Esc did not leave the help window"
# The shipped demacs play from the system directory.
command "TUTOR TUTHELLO"
wait_for "typed by the demac TUTHELLO" || fail "the shipped demac TUTHELLO did not play"

# The README's walkthrough on the data set: TAB counts the stations, C+
# sums the temperatures, HISTO draws them, GHISTO writes them as SVG into
# the results directory, which it makes in the user's data directory.
run_line 5
wait_for "TAB 23-30: 6 values in 360 lines" || fail "TAB on the data set"
want=$(awk '{ t += substr($0, 32, 5) } END { printf "%.1f", t }' "$H/.local/share/dalmo/MEASURE.TXT")
command "LOAD MEASURE"
wait_for "MEASURE: weather" || fail "LOAD MEASURE did not load the data set"
keys Home Home Home Home Down Down Down Down Down Down Down Down Down C-End
keys -l "C+ M M+359"
for ((i = 0; i < 25; i++)); do keys Right; done
expect_col 36
keys Escape
wait_for "Sum of 360 numbers in column 34-36: $want" || fail "C+ over the temperatures: expected $want"
run_line 7
wait_for "the temperatures as a histogram" || fail "HISTO drew no histogram"
screen_text | grep -q '│██' || fail "HISTO drew no bars"
run_line 9
wait_for "Made the results directory, for you only; PLOT0001.SVG written: 360 numbers" ||
    fail "GHISTO did not make the results directory"
svg=$H/.local/share/dalmo/RESULTS/PLOT0001.SVG
grep -q ">the same histogram as an SVG file</text>" "$svg" 2>/dev/null || fail "GHISTO wrote no $svg"
[ "$(stat -c %a "$H/.local/share/dalmo/RESULTS")" = 700 ] || fail "the results directory is not private"
wait_for "$svg" || fail "the path of the SVG file is not in the field"

# F8 leaves; the exit names the command that brings the field back, which
# works as typed in the next DM.
type_save_exit
expect_user_files "$H/.local/share/dalmo" "$H/.local/state/dalmo" "$H/.local/lib/dalmo"
load=$(tr -d '\n' < "$WORK/farewell" | grep -oE '; LOAD [^ ]+ brings it back' | sed -E 's/^; //; s/ brings it back$//')
[ "$load" = "LOAD C:${H//\//\\}\\.local\\state\\dalmo\\DALMO" ] || fail "the exit named '$load': $(cat "$WORK/farewell")"
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
wait_gone "for you only" || fail "a second start said it made something"
command "$load"
wait_for "KEPT BY THE USER" || fail "$load did not bring the field back"

# The user's own module: a program !WORD in his modules directory runs for
# the word; while others may write the directory, it is not used.
MODS=$H/.local/share/dalmo/modules
mkdir -m 700 "$MODS"
cp "$SYSTEM_SRC/!PYDEMO" "$MODS/!SHOUT"
cp "$SYSTEM_SRC/dalmo.py" "$MODS/dalmo.py"  # a module in Python brings its helper
chmod 755 "$MODS/!SHOUT"
command "SHOUT quiet words"
wait_for "SHOUT QUIET WORDS" || fail "the user's module SHOUT did not run"
wait_for "PYDEMO: 10 letters raised" || fail "the module did not say what it did"
chmod g+w "$MODS"
command "SHOUT more words"
wait_for "Module directory not used (others may write it):" || fail "a group-writable modules directory was used"
wait_for "Operation not available!" || fail "no start failure for a refused module"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
screen_text | grep -q "SHOUT MORE" && fail "the module of a group-writable directory ran"
keys F8
wait_for "Exit from DALMO 62K (Y/N)?" || fail "F8 did not ask"
keys y
[ "$(wait_exit)" = 0 ] || fail "exit"
stop_tmux

# A first start while another DM holds DALMO.EDT: where the field goes
# comes first on the notice line; the data set is copied all the same.
run_as "$WORK/run-other" "$H/.local/bin/DM" "HOME=$H" "XDG_DATA_HOME=$WORK/other"
run_as "$WORK/run-home" "$H/.local/bin/DM" "HOME=$H"
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
rm -f "$WORK/status2"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm2 -x 80 -y 25 \
    "cd '$WORK' && '$WORK/run-other/DM'; echo \$? > '$WORK/status2'; sleep 30"
for ((i = 0; i < 100; i++)); do
    tmux -L "$SOCK" capture-pane -p -t dm2 | grep -qF "Welcome to DM" && break
    sleep 0.1
done
second=$(tmux -L "$SOCK" capture-pane -p -t dm2)
echo "$second" | grep -qF "DALMO.EDT is in use by another DM: this one keeps its field in DALMO1.EDT" ||
    fail "the second DM's notice: $second"
cmp -s "$LIB/D/MEASURE.EDT" "$WORK/other/dalmo/MEASURE.EDT" || fail "the second DM did not get the data set"
tmux -L "$SOCK" send-keys -t dm2 F8 y
for ((i = 0; i < 100; i++)); do [ -s "$WORK/status2" ] && break; sleep 0.1; done
[ "$(cat "$WORK/status2" 2>/dev/null)" = 0 ] || fail "the second DM did not end"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
stop_tmux

# A system directory the user cannot write (and no INSTALLED): the XDG
# variables name the directories. Root may write anything, so it runs as
# nobody there.
rm "$LIB/INSTALLED"
chmod -R a-w "$LIB"
(cd "$LIB" && find . | sort) > "$WORK/system.list"
# This user has a MEASURE of his own in his data directory already: it
# stays as it is, and the data set is not copied beside it.
U=$WORK/user
mkdir -p -m 700 "$U/data/dalmo"
cp "$LIB/START.EDT" "$U/data/dalmo/MEASURE.EDT"
AS_USER=
if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$U"
    chmod 755 "$WORK"
    AS_USER="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
run_as "$WORK/run-ro" "$STAGE/usr/local/bin/DM" "HOME=$U" "XDG_DATA_HOME=$U/data" "XDG_STATE_HOME=$U/state"
start_dm
wait_for "Made ~/state/dalmo, for you only" || fail "no notice of the state directory made"
command "LOAD MEASURE"
wait_for "Welcome to DM" || fail "LOAD MEASURE did not load the user's own MEASURE"
type_save_exit
expect_user_files "$U/data/dalmo" "$U/state/dalmo" "$LIB"
cmp -s "$LIB/START.EDT" "$U/data/dalmo/MEASURE.EDT" || fail "the user's own MEASURE.EDT was replaced"
[ ! -e "$U/data/dalmo/MEASURE.TXT" ] || fail "the data set was copied into a data directory with files"
AS_USER=

# Per-user directories that DOS paths cannot reach: DM says why and does
# not start.
LONG=$WORK/$(printf 'x%.0s' {1..40})
refused() {  # refused TEXT ENV...: DM with that environment says TEXT, status 2
    local text=$1
    shift
    run_as "$WORK/run-bad" "$H/.local/bin/DM" "$@"
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 200 -y 25 \
        "cd '$WORK' && '$SYS/DM'; echo \$? > '$WORK/status'; sleep 30"
    [ "$(wait_exit)" = 2 ] || fail "DM with $* did not refuse to start"
    screen_text | tr -d '\n' | grep -qF -- "$text" || fail "DM with $* did not say: $text"
    stop_tmux
}
refused "is too long for DOS paths of 64 characters.Set XDG_DATA_HOME" "HOME=$H" "XDG_DATA_HOME=$LONG"
refused "has a blank or a comma" "HOME=$H" "XDG_STATE_HOME=$WORK/a,b"
refused "lies on no drive; add a drive for it to DALMO_DRIVES, e.g. U=$H/.local/share/dalmo" \
    "HOME=$H" "DALMO_DRIVES=S=$H/.local/lib/dalmo"
refused "you have no home directory for your files" "HOME=relative"
echo PASS
