# cleanup.sh TREE: ends what the terminal tests of the build tree TREE left
# and removes their directories (/tmp/dm-e2e-* marked with TREE in .tree).
# It runs before the first terminal test and after the last (the ctest
# fixture e2e_tmp): a test that ctest ended at its timeout with SIGKILL ran
# no trap, and its tmux server, which is no child of the test, and the DM in
# it are still there. Each test keeps its tmux socket in its own directory
# (TMUX_TMPDIR).
tree=${1:?build tree}
for dir in /tmp/dm-e2e-*/; do
    dir=${dir%/}
    [ "$(cat "$dir/.tree" 2>/dev/null)" = "$tree" ] || continue
    for sock in "$dir"/tmux-*/*; do
        [ -S "$sock" ] || continue
        server=$(tmux -S "$sock" display-message -p '#{pid}' 2>/dev/null)
        # The programs of the panes first: a hang-up would make DM save.
        for leader in $(tmux -S "$sock" list-panes -a -F '#{pane_pid}' 2>/dev/null); do
            pids=$(ps -o pid= -s "$leader")
            [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
        done
        tmux -S "$sock" kill-server 2>/dev/null
        [ -n "$server" ] && kill -KILL "$server" 2>/dev/null
    done
    # Programs of the test's copies that run outside tmux.
    pids=$(pgrep -f "^$dir/")
    [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
    chmod -R u+w "$dir" 2>/dev/null
    rm -rf "$dir"
done
exit 0
