# A typed character that code page 437 has no place for sounds the bell and
# is named on the notice line; the field does not change, and the next key
# types as ever.
source "$(dirname "$0")/lib.sh"

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
keys Down Down Down
wait_for "     4 " || fail "no line 4"
before=$(screen_text | sed -n '2,23p')
rm -f "$WORK/bell"
tmux -L "$SOCK" set-hook -t dm alert-bell "run-shell 'touch $WORK/bell'"
keys -l '€'
wait_for "U+20AC cannot be stored: the field holds code page 437" || fail "no notice for the euro sign"
for ((i = 0; i < 100; i++)); do [ -e "$WORK/bell" ] && break; sleep 0.1; done
[ -e "$WORK/bell" ] || fail "no bell for the euro sign"
[ "$(screen_text | sed -n '2,23p')" = "$before" ] || fail "the field changed"
keys -l Q
wait_gone "cannot be stored" || fail "the notice stayed after the next key"
row 5 | grep -q '^     4 .Q' || fail "the next key did not type: $(row 5)"
keys F8 y
[ "$(wait_exit)" = 0 ] || fail "exit"
echo PASS
