# The tutorial from the welcome field: Esc on its line starts TUTORIAL.TUT in
# step mode; the test answers like a user (the key each "Press ..." names,
# a key at each notice that asks for one, Esc in the help window) until it
# ends, checks a few screens on the way, and finds the field, the window
# and the cursor as they were, with TUTORIAL.EDT in the data directory.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

cursor() { pane_cursor; }

# The tmux key for a label the key display shows.
tmux_key() {
    case $1 in
        Down | Up | Left | Right | Home | End | F1) echo "$1" ;;
        PgDn) echo NPage ;;
        PgUp) echo PPage ;;
        ENTER) echo Enter ;;
        Esc) echo Escape ;;
        BackSp) echo BSpace ;;
        alt-F10) echo M-F10 ;;
        *) return 1 ;;
    esac
}

# What the test did, for the report of a failure.
trail() { echo "$*" >> "$WORK/trail"; }
fail_with_trail() {
    echo "--- the last answers ---"
    tail -n 30 "$WORK/trail" 2>/dev/null
    fail "$@"
}

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
for ((i = 0; i < 22; i++)); do keys Down; done
settled
expect_row 24 "    23 *  TUTOR TUTORIAL      / a guided tour of the editor, step by step" "the tutorial's line"
field_before=$(screen_text | sed 1d)
cursor_before=$(cursor)
keys Escape
wait_for "Welcome to DM! A tour of the editor" || fail "Esc on the line did not start the tutorial"
settled
[ "$(row 1 | cut -c2)" = 1 ] || fail "the header shows no demac level: $(row 1)"
# It works below the last line of text (29): line 31 under the window's
# top line 24.
expect_row 2 "    24 *  The header line shows the current column, the first column shown, the" "the tutorial's window"
[ "$(cursor)" = "8,8" ] || fail "the cursor is not on line 31: $(cursor)"

# Screens checked on the way, each once, when its notice shows (the window
# starts at line 24, so line L stands on row L - 22).
declare -A checked=()
check_screen() {
    local what
    case $1 in
        "Esc runs the line's first word"*) what=time ;;
        "It is TUTORIAL.EDT"*) what=save ;;
        "The deleted line is back"*) what=load ;;
        "TUTHELLO typed"*) what=nested ;;
        *) return 0 ;;
    esac
    [ -n "${checked[$what]:-}" ] && return 0
    checked[$what]=1
    case $what in
        time) row 10 | grep -q "^    32 \*TIME $(date +%a) $(date +%b)" || fail_with_trail "TIME wrote no date on line 32" ;;
        save) [ -s "$SYS/D/TUTORIAL.EDT" ] || fail_with_trail "SAVE TUTORIAL wrote no D/TUTORIAL.EDT" ;;
        load)
            expect_row 9 "    31 *Hello, this line was typed by the tutorial." "LOAD: the deleted line"
            expect_row 11 "    33 *SAVE TUTORIAL" "LOAD: the SAVE line"
            expect_row 12 "    34 *" "LOAD: the line of the LOAD command is gone" ;;
        nested) expect_row 12 "    34 *TUTOR TUTHELLO / typed by the demac TUTHELLO" "the demac TUTHELLO" ;;
    esac
}

# The test answers like a user, but only when DM has come to rest: then the
# screen is what DM drew last and DM waits for a key. It answers a screen
# once: a key whose step changes nothing visible (or a notice that stays
# while the demac plays on) is not answered twice; DM's step wait goes on by
# itself after a while, so the screen changes in the end. A notice that asks
# for any key is answered once for as long as it stands.
seen=""       # the kinds of answers given, in order
steps=0
answered=""   # the screen and cursor of the last answer
notice=""     # the notice last answered with a key
still=0       # rounds at rest without a change and without an answer
before=""
for ((round = 0; round < 20000; round++)); do
    settled
    screen=$(screen_text)
    now="$screen
$(cursor)"
    bottom=$(sed -n 25p <<<"$screen")
    window_rows=$(sed -n '2,24p' <<<"$screen")
    check_screen "$bottom"
    [ "$bottom" = "$notice" ] || notice=""
    key=()
    if [ "$now" = "$answered" ]; then
        :
    elif [[ $window_rows == *" Help: LOAD"* ]]; then
        seen+=" help"
        key=(Escape)
    elif prompt=$(grep -oE ' Press (Right|Enter)$' <<<"$window_rows"); then
        # A prompt in the window names its key.
        seen+=" prompt"
        key=("${prompt# Press }")
    elif [[ $bottom =~ Press\ ([^ ]+)\ *$ ]]; then
        label=${BASH_REMATCH[1]}
        if k=$(tmux_key "$label"); then
            key=("$k")
        elif [ ${#label} = 1 ]; then
            key=(-l "$label")
        else
            fail_with_trail "a step asks for a key the test does not know: $label"
        fi
        steps=$((steps + 1))
    elif [[ $bottom == *"(any key"* ]] && [ -z "$notice" ]; then
        seen+=" any"
        notice=$bottom
        key=(Space)
    elif [ "$(sed -n 1p <<<"$screen" | cut -c2)" = " " ] && [ -z "${bottom// /}" ]; then
        break
    fi
    if ((${#key[@]})); then
        trail "${key[*]}   at: $bottom"
        answered=$now
        still=0
        keys "${key[@]}"
        taken
    elif [ "$now" = "$before" ]; then
        # At rest and nothing to answer: DM plays on between its waits, or
        # waits for a key the test cannot tell.
        ((++still < 3000)) || fail_with_trail "DM waits and the test does not know for what"
        sleep 0.01
    else
        still=0
    fi
    before=$now
done
[ "$(row 1 | cut -c2)" = " " ] || fail_with_trail "the tutorial did not end"
[ "$steps" -ge 30 ] || fail "only $steps steps were asked for"
[[ $seen == *prompt*help* ]] || fail "no prompt or no help window on the way: $seen"
[ "${#checked[@]}" = 4 ] || fail "screens not met on the way, only: ${!checked[*]}"
# The field, the window and the cursor are as they were.
settled
[ "$(screen_text | sed 1d)" = "$field_before" ] || fail "the field is not as it was: $(diff <(echo "$field_before") <(screen_text | sed 1d))"
[ "$(cursor)" = "$cursor_before" ] || fail "the cursor is not back: $(cursor), was $cursor_before"
command "GOTO END"
wait_for "    29 .═" || fail "the tutorial left text below the welcome field"
screen_text | sed -n '3,24p' | grep -v '^ *[0-9]* \*$' && fail "lines below the text are not empty"
exit 0
