# DM started on a text file, as a Linux user starts an editor, and file
# names written as host paths.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

# start_in DIR HEADER [VAR=value...] -- [args...]: DM in the session, in the
# working directory DIR with the variables set, waiting for HEADER.
start_in() {
    local dir=$1 header=$2 envs="" args="" a
    shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=" $(printf '%q' "$1")"; shift; done
    [ "${1:-}" = -- ] && shift
    for a in "$@"; do args+=" $(printf '%q' "$a")"; done
    rm -f "$WORK/status"
    tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
        "cd '$dir' && env$envs '$SYS/DM'$args 2>'$WORK/stderr'; echo \$? > '$WORK/status'; sleep 30"
    tmux -L "$SOCK" set-option -g status off >/dev/null
    wait_for "$header" || fail "DM did not show $header"
}
stop_session() { tmux -L "$SOCK" kill-session -t dm 2>/dev/null; }
# answer_exit: Y to the exit question; DM must end with status 0. leave:
# F8 first.
answer_exit() {
    wait_for "Exit from DALMO 62K (Y/N)?" || fail "no exit question"
    keys y
    [ "$(wait_exit)" = 0 ] || fail "DM did not end cleanly"
    stop_session
}
leave() {
    keys F8
    answer_exit
}

# Options DM does not know: the usage on standard error, status 2, no
# terminal needed.
"$SYS/DM" --bogus </dev/null >"$WORK/out" 2>"$WORK/err"
[ $? = 2 ] || fail "DM --bogus did not end with status 2"
grep -qF "Usage: DM" "$WORK/err" || fail "DM --bogus gave no usage: $(cat "$WORK/err")"
[ -s "$WORK/out" ] && fail "DM --bogus wrote on standard output"
"$SYS/DM" -x notes.txt </dev/null 2>/dev/null
[ $? = 2 ] || fail "DM -x did not end with status 2"

# DM notes.txt: the file's lines in the field, its name in the header.
printf 'hello file\nsecond line\n' > "$WORK/notes.txt"
chmod 640 "$WORK/notes.txt"
start_in "$WORK" "notes.txt: 2 lines read" -- notes.txt
row 1 | grep -qF " notes.txt " || fail "the header does not name the file: $(row 1)"
expect_row 2 "     1 *hello file" "the file's first line"
expect_row 3 "     2 *second line" "the file's second line"
keys End
keys -l ', edited'
expect_row 2 "     1 *hello file, edited" "the edit"
# F8 asks to write first; Esc goes back to editing.
keys F8
wait_for "Write notes.txt (Y/N/Esc)?" || fail "F8 on a changed field did not ask to write"
keys Escape
wait_gone "Write notes.txt" || fail "Esc did not go back to editing"
[ "$(cat "$WORK/notes.txt")" = $'hello file\nsecond line' ] || fail "Esc wrote the file"
# Y writes, then the exit question.
keys F8
wait_for "Write notes.txt (Y/N/Esc)?" || fail "F8 did not ask again"
keys y
answer_exit
[ "$(cat "$WORK/notes.txt")" = $'hello file, edited\nsecond line' ] ||
    fail "the file was not written: $(cat "$WORK/notes.txt")"
[ "$(stat -c %a "$WORK/notes.txt")" = 640 ] || fail "the file's mode was not kept"
[ -s "$SYS/DALMO.EDT" ] || fail "the field was not kept in DALMO.EDT at the exit"

# N does not write; an unchanged field asks nothing.
start_in "$WORK" "notes.txt: 2 lines read" -- notes.txt
keys -l 'x'
keys F8
wait_for "Write notes.txt (Y/N/Esc)?" || fail "no write question"
keys n
answer_exit
[ "$(head -1 "$WORK/notes.txt")" = "hello file, edited" ] || fail "N wrote the file"

# A tab in a line not edited survives F8 Y, and so do the CR LF ends.
printf 'all:\r\n\tcc -o x x.c\r\n' > "$WORK/Makefile"
start_in "$WORK" "Makefile: 2 lines read, 1 tab as blanks, CR LF kept" -- Makefile
expect_row 3 "     2 *        cc -o x x.c" "the recipe line, its tab as blanks"
keys End
keys -l ' x'
expect_row 2 "     1 *all: x" "the edit"
keys F8
wait_for "Write Makefile (Y/N/Esc)?" || fail "no write question for the Makefile"
keys y
answer_exit
printf 'all: x\r\n\tcc -o x x.c\r\n' > "$WORK/Makefile.want"
cmp -s "$WORK/Makefile" "$WORK/Makefile.want" || fail "the untouched line lost its bytes: $(od -c "$WORK/Makefile")"

# A name that is no existing file keeps its meaning: a demac.
start_in "$WORK" "Demac missing.txt not found! DM -e missing.txt edits it as a new text file." -- missing.txt
keys Space
wait_for "RUZIDI EDITOR" || fail "no editor after the demac's message"
leave
[ -e "$WORK/missing.txt" ] && fail "DM missing.txt made a file"

# DM -e new.txt: a new file, made by the first write.
start_in "$WORK" "new.txt is a new file" -- -e new.txt
keys -l 'first line'
keys F8
wait_for "Write new.txt (Y/N/Esc)?" || fail "no write question for the new file"
keys y
answer_exit
[ "$(cat "$WORK/new.txt")" = "first line" ] || fail "DM -e new.txt did not make the file"

# A file no field can hold is refused before anything shows, and left alone.
for ((i = 0; i < 300; i++)); do printf '%0252d\n' "$i"; done > "$WORK/tall.txt"
cp "$WORK/tall.txt" "$WORK/tall.copy"
rm -f "$WORK/status"
tmux -L "$SOCK" -f /dev/null new-session -d -s dm -x 80 -y 25 \
    "cd '$WORK' && '$SYS/DM' tall.txt 2>'$WORK/stderr'; echo \$? > '$WORK/status'; sleep 30"
[ "$(wait_exit)" = 1 ] || fail "DM tall.txt did not end with status 1"
grep -qF "holds 259 lines of 252 columns" "$WORK/stderr" || fail "the refusal does not say what fits: $(cat "$WORK/stderr")"
cmp -s "$WORK/tall.txt" "$WORK/tall.copy" || fail "the refused file was changed"
stop_session

# Host paths: ~/ from HOME and ./ from the working directory, through the
# drives that hold them; a name ending with '.' has no extension.
mkdir -p "$WORK/home" "$WORK/cwd" "$WORK/etc"
printf 'from the working directory\n' > "$WORK/cwd/y.txt"
printf 'ftp 21/tcp\n' > "$WORK/etc/services"
drives="S=$SYS;H=$WORK/home;W=$WORK/cwd;E=$WORK/etc"
start_in "$WORK/cwd" "RUZIDI EDITOR" HOME="$WORK/home" DALMO_DRIVES="$drives" --
command_on_first "SAVEP ~/x.txt"
wait_for "1 line written to H:\\x.txt" || fail "SAVEP ~/x.txt did not write through drive H"
[ -s "$WORK/home/x.txt" ] || fail "SAVEP ~/x.txt wrote nothing in HOME"
command_on_first "LOADP ./y.txt"
expect_row 3 "     2 *from the working directory" "LOADP ./y.txt"
command_on_first "LOADP E:\\services."
expect_row 3 "     2 *ftp 21/tcp" "LOADP of a name that ends with a dot"
command_on_first "LOADP E:\\SERVICES"
expect_row 3 "     2 *ftp 21/tcp" "LOADP of a name without .TXT file"
leave

# No drive holds them: refused with the reason, nothing written.
start_in "$WORK/cwd" "RUZIDI EDITOR" HOME="$WORK/home" DALMO_DRIVES="S=$SYS" --
command_on_first "SAVEP ~/x2.txt"
wait_for "No drive holds $WORK/home/x2.txt! (DALMO_DRIVES)" || fail "SAVEP ~/x2.txt was not refused"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
command_on_first "LOADP ./y.txt"
wait_for "No drive holds $WORK/cwd/y.txt! (DALMO_DRIVES)" || fail "LOADP ./y.txt was not refused"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
leave
[ -e "$WORK/home/x2.txt" ] && fail "a refused SAVEP wrote the file"
echo "ok"
