# The tutorial from the welcome field: Esc on its line starts TUTORIAL.TUT in
# step mode; the test answers like a user (the key each "Press ..." names,
# a key at each notice that asks for one, Esc in the help window) until it
# ends, checks a few screens on the way, and finds the field, the window
# and the cursor as they were, with TUTORIAL.EDT in the data directory.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

cursor() { tmux -L "$SOCK" display -p -t dm '#{cursor_x},#{cursor_y}'; }
snapshot() { screen_text; cursor; }
last_row() { row 25; }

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

# press KEYS...: sends the keys and waits until the screen or the cursor
# shows that DM has taken them (at most two seconds).
press() {
    local before i
    before=$(snapshot)
    keys "$@"
    for ((i = 0; i < 20; i++)); do
        [ "$(snapshot)" != "$before" ] && return 0
        sleep 0.1
    done
}

start_dm
wait_for "Welcome to DM" || fail "no welcome field"
for ((i = 0; i < 22; i++)); do keys Down; done
expect_row 24 "    23 *  TUTOR TUTORIAL      / a guided tour of the editor, step by step" "the tutorial's line"
field_before=$(screen_text | sed 1d)
cursor_before=$(cursor)
keys Escape
wait_for "Welcome to DM! A tour of the editor" || fail "Esc on the line did not start the tutorial"
[ "$(row 1 | cut -c2)" = 1 ] || fail "the header shows no demac level: $(row 1)"
# It works below the last line of text (29): line 31 under the window's
# top line 24.
expect_row 2 "    24 *  The header line shows the current column, the first column shown, the" "the tutorial's window"
[ "$(cursor)" = "8,8" ] || fail "the cursor is not on line 31: $(cursor)"

# Screens checked on the way, each once, when its notice shows (the window
# starts at line 24, so line L stands on row L - 22).
declare -A checked=()
check_screen() {
    local what i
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
        time) row 10 | grep -q "^    32 \*TIME $(date +%a) $(date +%b)" || fail "TIME wrote no date on line 32" ;;
        save)
            for ((i = 0; i < 50; i++)); do [ -s "$SYS/D/TUTORIAL.EDT" ] && break; sleep 0.1; done
            [ -s "$SYS/D/TUTORIAL.EDT" ] || fail "SAVE TUTORIAL wrote no D/TUTORIAL.EDT" ;;
        load)
            expect_row 9 "    31 *Hello, this line was typed by the tutorial." "LOAD: the deleted line"
            expect_row 11 "    33 *SAVE TUTORIAL" "LOAD: the SAVE line"
            expect_row 12 "    34 *" "LOAD: the line of the LOAD command is gone" ;;
        nested) expect_row 12 "    34 *TUTOR TUTHELLO / typed by the demac TUTHELLO" "the demac TUTHELLO" ;;
    esac
}

seen=""   # the kinds of answers given, in order
steps=0
deadline=$((SECONDS + 300))
while ((SECONDS < deadline)); do
    bottom=$(last_row)
    window_rows=$(screen_text | sed -n '2,24p')
    check_screen "$bottom"
    if [[ $window_rows == *" Help: LOAD"* ]]; then
        seen+=" help"
        press Escape
    elif prompt=$(echo "$window_rows" | grep -oE ' Press (Right|Enter)$'); then
        # A prompt in the window names its key.
        seen+=" prompt"
        press "${prompt# Press }"
    elif [[ $bottom =~ Press\ ([^ ]+)\ *$ ]]; then
        label=${BASH_REMATCH[1]}
        if key=$(tmux_key "$label"); then
            press "$key"
        elif [ ${#label} = 1 ]; then
            press -l "$label"
        else
            fail "a step asks for a key the test does not know: $label"
        fi
        steps=$((steps + 1))
    elif [[ $bottom == *"(any key"* ]]; then
        # The notice stays while the demac plays on: one key for it, then
        # wait until it is gone (a second key would pause the demac).
        seen+=" any"
        keys Space
        for ((i = 0; i < 50; i++)); do
            [ "$(last_row)" != "$bottom" ] && break
            sleep 0.1
        done
    elif [ "$(row 1 | cut -c2)" = " " ] && [ -z "${bottom// /}" ]; then
        break
    else
        sleep 0.1
    fi
done
[ "$(row 1 | cut -c2)" = " " ] || fail "the tutorial did not end"
[ "$steps" -ge 30 ] || fail "only $steps steps were asked for"
[[ $seen == *prompt*help* ]] || fail "no prompt or no help window on the way: $seen"
[ "${#checked[@]}" = 4 ] || fail "screens not met on the way, only: ${!checked[*]}"
# The field, the window and the cursor are as they were.
for ((i = 0; i < 50; i++)); do
    [ "$(screen_text | sed 1d)" = "$field_before" ] && break
    sleep 0.1
done
[ "$(screen_text | sed 1d)" = "$field_before" ] || fail "the field is not as it was: $(diff <(echo "$field_before") <(screen_text | sed 1d))"
[ "$(cursor)" = "$cursor_before" ] || fail "the cursor is not back: $(cursor), was $cursor_before"
command "GOTO END"
wait_for "    29 .═" || fail "the tutorial left text below the welcome field"
screen_text | sed -n '3,24p' | grep -v '^ *[0-9]* \*$' && fail "lines below the text are not empty"
exit 0
