# What the renderer's shorter ways leave on a wide terminal is what a full
# repaint of the same cells leaves: on a 132x43 terminal and a text of
# lines of 252 columns, after a typed character, PgDn and PgUp, a scroll at
# the window's bottom, End and Home along a line longer than the window, a
# module's screen and back, a command that refreshes its line, and a
# resize, the screen (characters and colours) is the same before and after
# a full repaint (SIGWINCH at the same size repaints whole). A resize paints
# the terminal whole once, and so does the return from a module that drew.
source "$(dirname "$0")/lib.sh"

text=$WORK/wide.txt
{
    echo
    for ((n = 2; n <= 150; n++)); do
        line=$(printf 'L%03d' "$n")
        while ((${#line} < 251)); do line+=" w$((n * 7 % 13))x$((${#line} % 17))"; done
        printf '%sE\n' "${line:0:251}"
    done
} > "$text"

# On the text (its name stands in the header, not the title start_dm waits
# for).
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 132 -y 43 \
    "cd '$WORK' && '$SYS/DM' '$text'; echo \$? > '$WORK/status'; sleep 30"
TMUX_PID=$(tmux -L "$SOCK" display-message -p '#{pid}')
tmux -L "$SOCK" set-option -g status off >/dev/null
wait_for "L041" || fail "the text did not show"
settled
# Every byte DM writes from here on.
tmux -L "$SOCK" pipe-pane -t dm -O "cat >> '$WORK/out'"

# titles_since OFFSET: how often the header's title went out from OFFSET on.
titles_since() { tail -c +"$(($1 + 1))" "$WORK/out" | grep -o "wide\.txt" | wc -l; }
out_size() { stat -c %s "$WORK/out" 2>/dev/null || echo 0; }

# The screen with its colours and the cursor, the header's clock masked.
snapshot() { screen_attrs | sed '1s/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/hh:mm:ss/'; pane_cursor; }
# stable WHAT: the screen once DM has settled and its header has caught up
# with the typing (it is drawn after a pause): two snapshots alike.
stable() {
    local a b
    settled "$1"
    b=$(snapshot)
    for ((i = 0; i < 50; i++)); do
        a=$b
        sleep 0.2
        settled "$1"
        b=$(snapshot)
        [ "$a" = "$b" ] && { echo "$b"; return 0; }
    done
    fail "$1: the screen does not come to rest"
}
# same_after_repaint WHAT: the screen as shown equals the screen after DM
# paints it whole again.
same_after_repaint() {
    local before after
    before=$(stable "$1")
    kill -WINCH "$(dm_pid)"
    after=$(stable "$1 (repaint)")
    [ "$after" = "$before" ] && return 0
    diff <(echo "$before") <(echo "$after") | head -20 | cat -v
    fail "$1: the screen differs from its full repaint"
}

keys Home Home Home Home
keys -l x
same_after_repaint "a typed character"
keys PageDown
same_after_repaint "PgDn"
keys PageUp
same_after_repaint "PgUp"
keys PageDown PageDown
same_after_repaint "PgDn twice"
for ((i = 0; i < 45; i++)); do keys Down; done
same_after_repaint "Down at the bottom row"
keys Down Down Down
same_after_repaint "three scrolls"
keys End
same_after_repaint "End along a line of 252"
keys Home Home
same_after_repaint "Home back to the line's start"

# The command list (F3) and back: DM's screen comes back in one frame, not
# after a repaint of the list's cells first.
keys F3
wait_for "Commands:" || fail "no command list"
settled
mark=$(out_size)
keys Escape
wait_gone "Commands:" || fail "the command list stayed"
settled
tail -c +"$((mark + 1))" "$WORK/out" | grep -q "Commands:" && fail "the command list was painted again after Esc"
same_after_repaint "back from the command list"
command "TIME"
same_after_repaint "TIME on its line"

# A resize: the refitted screen painted once (the header's title goes out
# once), not the old cells first and then the new.
mark=$(out_size)
resize_to 132 42
stable "a resize" >/dev/null
[ "$(titles_since "$mark")" = 1 ] || fail "a resize painted the screen $(titles_since "$mark") times"
same_after_repaint "a resize"
resize_to 132 43
same_after_repaint "a resize back"
keys F8
wait_for "Write wide.txt" || fail "no question about the changed text"
keys n
wait_for "Exit from" || fail "no exit question"
keys y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
