#!/usr/bin/env bash
# Runs every benchmark of DM one after the other and prints one table, each
# figure beside its peers (nano, vim, cat, cp, /bin/true, a bare shell).
# Figures only: nothing here passes or fails.
#
#   bash bench/run.sh [build-dir]        (default: build beside bench/)
#
# It builds nothing and installs nothing; a missing peer is named and its
# cells say "missing".
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
bin="$build/bench"

if [ ! -d "$bin" ] || [ ! -x "$build/system/DM" ]; then
    echo "No benchmarks in $bin (or no $build/system/DM)."
    echo "Build first:  cmake -S . -B build && cmake --build build -j"
    exit 1
fi

missing=()
command -v nano >/dev/null || missing+=(nano)
command -v vim >/dev/null || command -v vim.tiny >/dev/null || command -v vi >/dev/null || missing+=(vim)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Peers missing: ${missing[*]} (e.g. apt-get install -y nano vim-tiny); their cells say \"missing\"."
fi

# In the order of the figures; bench_editing comes from the editing code
# and runs when it has been built.
benches=(bench_startup bench_resident bench_module_start bench_key_echo bench_bytes_per_key bench_screen_ops bench_plus
         bench_editing bench_edit_file bench_shadow_load bench_exec_key bench_demac_player
         bench_demac_typing bench_demac_wait
         bench_find
         bench_tab
         bench_loadp
         bench_trim
         bench_plot)

out="$(mktemp)"
trap 'rm -f "$out" "$out.strip"' EXIT
for b in "${benches[@]}"; do
    if [ ! -x "$bin/$b" ]; then
        [ "$b" = bench_editing ] || echo "note: $b is not built" >>"$out"
        continue
    fi
    [ -t 2 ] && printf 'running %-24s\r' "$b" >&2
    "$bin/$b" >>"$out" 2>&1 || echo "note: $b ended with status $?" >>"$out"
done
[ -t 2 ] && printf '%40s\r' '' >&2

# The stripped size of DM and of every module program (a copy is stripped).
if command -v strip >/dev/null; then
    row="stripped size of the programs\tMB"
    for p in "$build/system/DM" "$build/system"/*; do
        [ "$p" = "$build/system/DM" ] && [[ "$row" == *"DM="* ]] && continue
        [ -f "$p" ] && [ -x "$p" ] && head -c 4 "$p" | grep -q ELF || continue
        strip -o "$out.strip" "$p" 2>/dev/null || continue
        row+="\t$(basename "$p")=$(awk -v b="$(stat -c %s "$out.strip")" 'BEGIN { printf "%.2f", b / 1000000 }')"
    done
    rm -f "$out.strip"
    printf '%b\n' "$row" >>"$out"
else
    echo "note: no strip (binutils): no program sizes" >>"$out"
fi

# Rows are "figure<TAB>unit<TAB>who=value<TAB>..."; any other line is a note.
awk -F'\t' '
    NF >= 3 && index($3, "=") {
        n++
        fig[n] = $1; unit[n] = $2; cells = ""
        for (i = 3; i <= NF; i++) {
            eq = index($i, "=")
            cell = substr($i, 1, eq - 1) " " substr($i, eq + 1)
            cells = cells (i > 3 ? "  |  " : "") cell
        }
        row[n] = cells
        if (length($1) > w) w = length($1)
        next
    }
    NF > 0 { notes[++m] = $0 }
    END {
        printf "%-*s  %-6s %s\n", w, "Figure", "Unit", "Side by side"
        line = ""
        for (i = 0; i < w + 60; i++) line = line "-"
        print line
        for (i = 1; i <= n; i++) printf "%-*s  %-6s %s\n", w, fig[i], unit[i], row[i]
        if (m) {
            print ""
            for (i = 1; i <= m; i++) print notes[i]
        }
    }' "$out"
