# Helpers for the terminal tests: DM runs in a detached tmux session of
# 80x25 on a private copy of the system directory; keys go in with
# send-keys, the screen comes back with capture-pane.
#
# The tmux socket lies in the test's directory (TMUX_TMPDIR). Under ctest
# the directory is marked with the build tree (DM_E2E_TREE), and the
# fixture tests/e2e/cleanup.sh ends what a test that was killed left.
set -u
SYSTEM_SRC=${1:?system directory}
WORK=$(mktemp -d /tmp/dm-e2e-XXXXXX)
[ -n "${DM_E2E_TREE:-}" ] && printf '%s\n' "$DM_E2E_TREE" > "$WORK/.tree"
export TMUX_TMPDIR=$WORK
SOCK=dm-e2e-$$
SYS=$WORK/system
cp -r "$SYSTEM_SRC" "$SYS"
rm -f "$SYS"/DALMO*.EDT "$SYS"/DALMO*.BAK "$SYS"/DALMO*.RUN "$SYS/DALMO.LCK"   # files of an earlier run
export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color

cleanup() {
    # DM itself first: a hang-up would make it save into the copy being removed.
    pkill -KILL -f "^$SYS/" 2>/dev/null
    tmux -L "$SOCK" kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
# bash runs no EXIT trap when a signal ends it: a signal ends it by exit.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    screen_text
    exit 1
}

# stop_tmux: ends the test's tmux server and waits until it has gone. A
# server ends after its panes, and one that is still ending takes the next
# new-session down with it ("server exited unexpectedly").
TMUX_PID=""   # the server of the session start_dm started last
stop_tmux() {
    local pid i state
    pid=$(tmux -L "$SOCK" display-message -p '#{pid}' 2>/dev/null) || pid=""
    [ -n "$pid" ] || pid=$TMUX_PID
    tmux -L "$SOCK" kill-server 2>/dev/null
    TMUX_PID=""
    [ -n "$pid" ] || return 0
    for ((i = 0; i < 1000; i++)); do
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1)
        [ -z "$state" ] || [ "$state" = Z ] && return 0
        sleep 0.01
    done
    fail "the tmux server $pid did not end"
}

# start_dm [args...]: DM in a new session (80x25, or DM_COLS x DM_ROWS); its
# exit status lands in $WORK/status.
start_dm() {
    local args="" a
    for a in "$@"; do args+=" $(printf '%q' "$a")"; done
    stop_tmux
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x "${DM_COLS:-80}" -y "${DM_ROWS:-25}" \
        "cd '$WORK' && '$SYS/DM'$args; echo \$? > '$WORK/status'; sleep 30"
    TMUX_PID=$(tmux -L "$SOCK" display-message -p '#{pid}')
    tmux -L "$SOCK" set-option -g status off >/dev/null
    wait_for "RUZIDI EDITOR" || fail "DM did not show its header"
}

# resize_to COLS ROWS: the terminal gets a new size (SIGWINCH to DM).
resize_to() { tmux -L "$SOCK" resize-window -t dm -x "$1" -y "$2"; }

screen_text() { tmux -L "$SOCK" capture-pane -p -t dm; }
screen_attrs() { tmux -L "$SOCK" capture-pane -p -e -t dm; }
keys() { tmux -L "$SOCK" send-keys -t dm "$@"; }
pane_cursor() { tmux -L "$SOCK" display-message -p -t dm '#{cursor_x},#{cursor_y}'; }

# The helper that tells whether the pane's programs have read their input
# and wait (tests/e2e/e2e_idle.cpp; built beside the system directory).
IDLE=${DM_E2E_IDLE:-$(dirname "$SYSTEM_SRC")/e2e_idle}
[ -x "$IDLE" ] || { echo "FAIL: no $IDLE (build the target e2e_idle)"; exit 1; }

# The pane's terminal and the process it started (the leader of its
# session). Being a round trip to the tmux server it also makes sure that
# the server has written the keys it was sent to the terminal.
pane_tty_pid() { tmux -L "$SOCK" display-message -p -t dm '#{pane_tty} #{pane_pid}'; }

# taken: waits until the program in the pane has read every key sent so far
# (the terminal's input queue is empty at two round trips in a row). A key
# sent after an Esc that has been taken is read apart from it, so DM sees
# the Esc key and not the start of a key sequence.
taken() {
    local tty pid n=0 i
    for ((i = 0; i < 1000; i++)); do
        read -r tty pid <<<"$(pane_tty_pid)"
        if "$IDLE" "$tty"; then
            ((++n >= 2)) && return 0
        else
            n=0
            sleep 0.01
        fi
    done
    fail "the keys sent were not read"
}

# settled [why]: waits until DM has taken every key, waits for the next one (or
# for a child, itself waiting), and the screen shows what it drew: its
# processes all wait (none runs, none sleeps for a time as a playing demac
# does) at two round trips in a row that read the same screen and cursor.
settled() {
    local tty pid now before="" i
    for ((i = 0; i < 2000; i++)); do
        read -r tty pid <<<"$(pane_tty_pid)"
        if "$IDLE" "$tty" "$pid"; then
            now=$(screen_text; pane_cursor)
            [ "$now" = "$before" ] && return 0
            before=$now
        else
            before=""
            sleep 0.01
        fi
    done
    fail "${1:-DM did not come to rest}"
}

# command TEXT: erases the top line of the window, types TEXT there and
# presses Esc; command_on_first TEXT does the same on the field's first line.
# The Esc is taken before anything else is sent.
command() {
    keys Home C-End
    keys -l "$1"
    keys Escape
    taken
}
command_on_first() {
    keys Home Home Home Home C-End
    keys -l "$1"
    keys Escape
    taken
}

# wait_for TEXT [tries]: polls the screen (10 polls a second) for a text.
wait_for() {
    local tries=${2:-100}
    for ((i = 0; i < tries; i++)); do
        screen_text | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}

# wait_until CMD...: CMD holds within about 10 s (polled); status 1 if not.
wait_until() {
    local i
    for ((i = 0; i < 100; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

wait_gone() {
    local tries=${2:-100}
    for ((i = 0; i < tries; i++)); do
        screen_text | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    return 1
}

# wait_exit: waits for DM to end; prints its exit status.
wait_exit() {
    for ((i = 0; i < 100; i++)); do
        [ -s "$WORK/status" ] && { cat "$WORK/status"; return 0; }
        sleep 0.1
    done
    echo timeout
}

row() { screen_text | sed -n "${1}p"; }
# row_is N TEXT: screen row N begins with TEXT; wait_row N TEXT polls for it.
row_is() { row "$1" | grep -q "^$2"; }
wait_row() {
    for ((i = 0; i < 50; i++)); do
        row_is "$1" "$2" && return 0
        sleep 0.1
    done
    return 1
}

dm_pid() { pgrep -f "^$SYS/DM" | head -1; }
# running_dos_line: waits until a DOS line has the terminal (cooked mode:
# the line discipline makes Ctrl-C a signal), so that keys meet the command.
running_dos_line() {
    local tty
    tty=$(tmux -L "$SOCK" display-message -p -t dm '#{pane_tty}')
    for ((i = 0; i < 100; i++)); do
        stty -F "$tty" -a 2>/dev/null | grep -qE '(^| )icanon( |$)' && return 0
        sleep 0.1
    done
    fail "the DOS line did not get the terminal"
}
