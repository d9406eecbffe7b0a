# Screen checks for the terminal tests, sourced after lib.sh. Each check
# polls, so a key's effect may arrive late without failing the test.
#
# Screen layout: row 1 the header, rows 2..24 the window, row 25 the message
# line; text column c of a window that starts at column 1 stands in screen
# column c + 8, the control character in screen column 8.

# expect_row N TEXT [why]: row N reads exactly TEXT (trailing blanks aside).
expect_row() {
    local n=$1 text=$2 why=${3:-row $1} i
    for ((i = 0; i < 100; i++)); do
        [ "$(row "$n")" = "$text" ] && return 0
        sleep 0.1
    done
    fail "$why: expected '$text', got '$(row "$n")'"
}

# cursor_at: the terminal cursor as row,column (0-based, as tmux gives it).
# expect_cursor ROW,COL why: it gets there.
cursor_at() { tmux -L "$SOCK" display -p -t dm '#{cursor_y},#{cursor_x}'; }
expect_cursor() {
    local i
    for ((i = 0; i < 50; i++)); do
        [ "$(cursor_at)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: cursor at $(cursor_at), expected $1"
}

# The current column as the header shows it (columns 4-6).
header_col() { row 1 | cut -c4-6 | tr -d ' '; }

# The data directory as the header shows it: between the year and the
# field's dimensions.
header_dir() { row 1 | sed -E 's/.* [0-9]{4} +(.*) +[0-9]+ +[0-9]+ [0-7]$/\1/'; }

expect_col() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(header_col)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "${2:-cursor column}: expected $1, got $(header_col)"
}

# cell_attr ROW COL: "fg bg" of a screen cell, the SGR colour numbers of
# capture-pane -e (e.g. "97 41" bright white on red, "39 49" the defaults).
# capture-pane writes only the changes, carried on from row to row, so the
# rows above are read as well.
cell_attr() {
    local want_row=$1 want_col=$2 fg=39 bg=49 r=0 line i c col seq p
    local -a ps
    while IFS= read -r line; do
        r=$((r + 1))
        col=0 i=0
        while ((i < ${#line})); do
            c=${line:i:1}
            if [ "$c" = $'\e' ]; then
                seq=${line:i+2}
                seq=${seq%%m*}
                i=$((i + ${#seq} + 3))
                IFS=';' read -ra ps <<<"$seq"
                ((${#ps[@]})) || ps=(0)
                for ((p = 0; p < ${#ps[@]}; p++)); do
                    case ${ps[p]} in
                        0 | '') fg=39 bg=49 ;;
                        3[0-79] | 9[0-7]) fg=${ps[p]} ;;
                        4[0-79] | 10[0-7]) bg=${ps[p]} ;;
                        38 | 48)
                            local v which=${ps[p]}
                            if [ "${ps[p + 1]:-}" = 5 ]; then
                                v="5;${ps[p + 2]:-}" p=$((p + 2))
                            else
                                v="2;${ps[p + 2]:-};${ps[p + 3]:-};${ps[p + 4]:-}" p=$((p + 4))
                            fi
                            if [ "$which" = 38 ]; then fg=$v; else bg=$v; fi ;;
                    esac
                done
                continue
            fi
            col=$((col + 1))
            if ((r == want_row && col == want_col)); then
                echo "$fg $bg"
                return
            fi
            i=$((i + 1))
        done
        if ((r == want_row)); then
            echo "$fg $bg"
            return
        fi
    done < <(screen_attrs)
}

# expect_attr ROW COL "FG BG" [why]
expect_attr() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(cell_attr "$1" "$2")" = "$3" ] && return 0
        sleep 0.1
    done
    fail "${4:-colour of row $1 column $2}: expected '$3', got '$(cell_attr "$1" "$2")'"
}
