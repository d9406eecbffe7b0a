# Helpers for the terminal tests: DM runs in a detached tmux session of
# 80x25 on a private copy of the system directory; keys go in with
# send-keys, the screen comes back with capture-pane.
set -u
SYSTEM_SRC=${1:?system directory}
WORK=$(mktemp -d /tmp/dm-e2e-XXXXXX)
SOCK=dm-e2e-$$
SYS=$WORK/system
cp -r "$SYSTEM_SRC" "$SYS"
rm -f "$SYS"/DALMO*.EDT "$SYS"/DALMO*.BAK "$SYS/DALMO.LCK"   # files of an earlier run
export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color

cleanup() {
    # DM itself first: a hang-up would make it save into the copy being removed.
    pkill -KILL -f "^$SYS/" 2>/dev/null
    tmux -L "$SOCK" kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    screen_text
    exit 1
}

# start_dm [args...]: DM in the session (80x25, or DM_COLS x DM_ROWS); its
# exit status lands in $WORK/status.
start_dm() {
    local args="" a
    for a in "$@"; do args+=" $(printf '%q' "$a")"; done
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x "${DM_COLS:-80}" -y "${DM_ROWS:-25}" \
        "cd '$WORK' && '$SYS/DM'$args; echo \$? > '$WORK/status'; sleep 30"
    tmux -L "$SOCK" set-option -g status off >/dev/null
    wait_for "RUZIDI EDITOR" || fail "DM did not show its header"
}

# resize_to COLS ROWS: the terminal gets a new size (SIGWINCH to DM).
resize_to() { tmux -L "$SOCK" resize-window -t dm -x "$1" -y "$2"; }

screen_text() { tmux -L "$SOCK" capture-pane -p -t dm; }
screen_attrs() { tmux -L "$SOCK" capture-pane -p -e -t dm; }
keys() { tmux -L "$SOCK" send-keys -t dm "$@"; }

# command TEXT: erases the top line of the window, types TEXT there and
# presses Esc; command_on_first TEXT does the same on the field's first line.
# A lone Esc is told from the start of a key sequence by a pause.
command() {
    keys Home C-End
    keys -l "$1"
    keys Escape
    sleep 0.1
}
command_on_first() {
    keys Home Home Home Home C-End
    keys -l "$1"
    keys Escape
    sleep 0.1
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
