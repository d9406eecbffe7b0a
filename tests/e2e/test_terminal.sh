# DM and the terminal of today: a bracketed paste goes in as new lines
# (nothing overwritten, nothing activated); NO_COLOR sends no colour at
# all; a terminal that cannot place its cursor is refused before it is
# touched; output a module puts below the window is brought into it.
source "$(dirname "$0")/lib.sh"

# --- Bracketed paste ----------------------------------------------------
start_dm
wait_for "Welcome to DM" || fail "no welcome field"
keys Down Down Down
settled
old5=$(row 6 | cut -c8-)
old7=$(row 8 | cut -c8-)
[ "$old5" != "*" ] && [ "$old7" != "*" ] || fail "no text below the cursor"
# Three lines, the second with an Esc and a command in it. tmux sends them
# as a bracketed paste only because DM asked for one (-p), each line end as
# a CR.
tmux -L "$SOCK" set-buffer -b dm-paste "$(printf 'pasted one\nGOTO 20\033\nthree')"
tmux -L "$SOCK" paste-buffer -p -b dm-paste -t dm
settled
row 2 | grep -q '^     1 \*' || fail "the window moved: the GOTO ran: $(row 2)"
row 6 | grep -qx '     5 \*pasted one *' || fail "first pasted line: $(row 6)"
row 7 | grep -qx '     6 \*GOTO 20← *' || fail "second pasted line (Esc as text): $(row 7)"
row 8 | grep -qx '     7 \*three *' || fail "third pasted line: $(row 8)"
[ "$(row 9 | cut -c8-)" = "$old5" ] || fail "line 5 was not pushed down to 8: $(row 9)"
[ "$(row 11 | cut -c8-)" = "$old7" ] || fail "line 7 was not pushed down to 10: $(row 11)"
row 25 | grep -q "3 lines pasted, 1 control character" || fail "no notice: $(row 25)"
[ "$(pane_cursor)" = "8,7" ] || fail "the cursor is not on the last pasted line: $(pane_cursor)"
keys -l X
settled
row 8 | grep -q '^     7 \*Xhree' || fail "the next key did not type on the last pasted line: $(row 8)"
row 25 | grep -q "lines pasted" && fail "the notice stayed after the next key"

# --- A module's output below the window ---------------------------------
# HISTO on the blank line above the data set's block writes the histogram
# after its 361 lines, far below the window: the window goes there.
command "LOAD MEASURE"
wait_for "MEASURE: weather" || fail "the data set did not load"
command "GOTO 10"
settled
row 2 | grep -q '^    10 ' || fail "GOTO 10: $(row 2)"
keys -l "HISTO 32-36"
keys Escape
taken
settled
screen_text | grep -q " from    to  count" || fail "the histogram is not in the window"
screen_text | grep -q '│██' || fail "no bars in the window"
row 2 | grep -q '^   37[0-9] ' || fail "the window does not start at the output: $(row 2)"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

# --- NO_COLOR -----------------------------------------------------------
# The colour parameters of the SGR sequences DM sent while the output was
# piped: the whole screen again (a resize), an error message, a marked
# block and the help module's screen.
colours_sent() {
    rm -f "$WORK/out"
    tmux -L "$SOCK" pipe-pane -t dm -O "cat >> '$WORK/out'"
    resize_to 80 24
    settled
    command "LOAD NO-SUCH-FIELD"
    wait_for "Press any key!" || fail "no error message"
    keys Space
    settled
    keys M-F4
    wait_for "Mark corner 1 by" || fail "Alt-F4 did not ask for corner 1"
    keys M-F4 Down Right Right M-F4
    wait_for "Select place and copy by" || fail "no block marked"
    keys DC
    settled
    keys F1
    settled
    keys Escape
    taken
    settled
    tmux -L "$SOCK" pipe-pane -t dm
    [ -s "$WORK/out" ] || fail "nothing was piped"
    grep -aoE $'\e\\[[0-9;]*m' "$WORK/out" | tr -d '\033[m' | tr ';' '\n' |
        grep -xE '3[0-9]|4[0-9]|9[0-7]|10[0-7]' | sort -u | tr '\n' ' '
}
attributes_sent() {
    grep -aoE $'\e\\[[0-9;]*m' "$WORK/out" | tr -d '\033[m' | tr ';' '\n' | grep -xE '1|4|7' | sort -u | tr '\n' ' '
}

start_dm
[ -n "$(colours_sent)" ] || fail "no colours without NO_COLOR: the capture is broken"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

NO_COLOR=1 start_dm
sent=$(colours_sent)
[ -z "$sent" ] || fail "NO_COLOR=1: colour parameters sent: $sent"
[ "$(attributes_sent)" = "1 7 " ] || fail "NO_COLOR=1: no bold and reverse video: $(attributes_sent)"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"

# --- A terminal that cannot place its cursor ----------------------------
# start_term VARS: DM under these variables, its standard error kept.
start_term() {
    stop_tmux
    rm -f "$WORK/status" "$WORK/err"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
        "cd '$WORK' && env $1 '$SYS/DM' 2>'$WORK/err'; echo \$? > '$WORK/status'; sleep 30"
}
refused() {
    start_term "$1"
    [ "$(wait_exit)" = 2 ] || fail "$1: DM did not end with status 2"
    grep -q "DM: the terminal (TERM=$2) cannot place its cursor" "$WORK/err" || fail "$1: $(cat "$WORK/err")"
    screen_text | grep -q "RUZIDI" && fail "$1: DM drew its screen"
    return 0
}
refused TERM=dumb dumb
if type -P tic >/dev/null; then
    printf 'dm-nocup|a terminal without cursor addressing,\n\tam, cols#80, lines#24, bel=^G, cr=\\r, cud1=\\n,\n' \
        > "$WORK/nocup.src"
    tic -o "$WORK/terminfo" "$WORK/nocup.src" 2>/dev/null || fail "tic"
    refused "TERMINFO=$WORK/terminfo TERM=dm-nocup" dm-nocup
fi
echo PASS
