# The plotting modules from the keyboard: HISTO draws a histogram into the
# field, PLOT a scatter plot, GHISTO writes an SVG file that renders (turned
# into a PNG with rsvg-convert and looked at), and bad input leaves the
# field as it was.
source "$(dirname "$0")/lib.sh"

type -P rsvg-convert >/dev/null || { echo "FAIL: rsvg-convert is missing (bash tools/deps.sh test)"; exit 1; }

# The shipped data set D/MEASURE.EDT: its lines 7, 8 and 9 are HISTO, PLOT
# and GHISTO lines to try on the 360 measurements of lines 12-371 (the
# first labelled M): temperature in columns 32-36, humidity in 38-40.
[ -s "$SYS/D/MEASURE.EDT" ] || fail "no shipped data set D/MEASURE.EDT"
# eout is RESULTS in the system directory, which the build makes.
[ -d "$SYS/RESULTS" ] || fail "no RESULTS in the system directory"
read -r least largest < <(awk '{ t = substr($0, 32, 5) + 0; if (NR == 1 || t < lo) lo = t; if (NR == 1 || t > hi) hi = t }
                               END { print lo, hi }' "$SYS/D/MEASURE.TXT")

# run_line N: loads the data set and presses Esc on its line N.
run_line() {
    command "LOAD MEASURE"
    wait_for "MEASURE: weather" || fail "the data set did not load"
    command "GOTO $1"
    keys Home Escape
}

start_dm
run_line 7
wait_for "the temperatures as a histogram" || fail "HISTO drew no histogram"
wait_for "360 numbers, least $least, largest $largest" || fail "HISTO did not say what it read"
screen_text | grep -q " from    to  count" || fail "no header row of the bins"
screen_text | grep -q '│██' || fail "no bars of blocks"
screen_text | grep -q '└──' || fail "no count axis"
screen_text | grep -q '┬' || fail "no ticks on the count axis"
row 2 | grep -q "HISTO 32-36 M M+359" || fail "the command line moved: $(row 2)"
row 3 | grep -q "the temperatures as a histogram" || fail "the histogram is not below the command: $(row 3)"

# A command whose columns hold no numbers writes nothing and says so.
command "LOAD MEASURE"
wait_for "MEASURE: weather" || fail "the data set did not load"
command_on_first "HISTO 23-30 M M+359"
wait_for "No numbers in columns 23-30 of lines 12-371!" || fail "no message for columns without numbers"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
row 3 | grep -q "Columns: 1-4 number" || fail "the refused command changed the field: $(row 3)"

run_line 8
wait_for "temperature against humidity" || fail "PLOT drew no plot"
screen_text | grep -q "360 points" || fail "PLOT did not count its points"
screen_text | grep -q '┤.*[*2-9#]' || fail "no points on the grid"

run_line 9
svg="$SYS/RESULTS/PLOT0001.SVG"
for ((i = 0; i < 50; i++)); do [ -s "$svg" ] && break; sleep 0.1; done
[ -s "$svg" ] || fail "GHISTO wrote no RESULTS/PLOT0001.SVG"
wait_for "$svg" || fail "the host path of the file is not in the field"
row 3 | grep -qF "*$svg" || fail "the host path is not on the line below the command: $(row 3)"
wait_for "PLOT0001.SVG written: 360 numbers" || fail "no notice of the file written"
grep -q ">the same histogram as an SVG file</text>" "$svg" || fail "the SVG file has not the title of the line"
if type -P xmllint >/dev/null; then
    xmllint --noout "$svg" || fail "the SVG file is not well-formed XML"
fi
rsvg-convert -o "$WORK/temps.png" "$svg" || fail "rsvg-convert could not render the SVG file"
# The PNG: 720x480, white ground, ink on the axes and labels, the bars'
# blue in the plot area, and nothing of the plot outside the page.
python3 - "$WORK/temps.png" <<'EOF' || fail "the rendered histogram does not look like one"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, width = 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour in (2, 6), "unexpected PNG kind %d/%d" % (depth, colour)
        bpp = 3 if colour == 2 else 4
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
assert (width, height) == (720, 480), "size %dx%d" % (width, height)
raw = zlib.decompress(idat)
stride = width * bpp
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
def px(x, y):
    r = rows[y]
    return tuple(r[x * bpp:x * bpp + 3])
assert px(5, 5) == (255, 255, 255), "the ground is not white: %s" % (px(5, 5),)
dark = sum(1 for y in range(0, height) for x in range(0, width) if sum(px(x, y)) < 200)
blue = sum(1 for y in range(64, 397) for x in range(84, 691) if px(x, y) == (0x4c, 0x78, 0xa8))
assert dark > 600, "too little ink: %d dark pixels" % dark
assert blue > 20000, "too little of the bars: %d blue pixels" % blue
# The x axis line runs along y=396 from x=84 to 690.
assert all(min(sum(px(x, 395)), sum(px(x, 396))) < 400 for x in range(90, 680, 10)), "no x axis"
EOF

# A results directory that is not there is made, for the user only, when
# it is first written.
rm -rf "$SYS/RESULTS"
run_line 9
wait_for "Made the results directory, for you only; PLOT0001.SVG written" || fail "no notice of the directory made"
[ -s "$SYS/RESULTS/PLOT0001.SVG" ] || fail "GHISTO wrote nothing into the results directory it made"
[ "$(stat -c %a "$SYS/RESULTS")" = 700 ] || fail "the results directory was made for others too"

# One that cannot be a directory (a file of its name): a message, no line
# written.
rm -rf "$SYS/RESULTS"
: > "$SYS/RESULTS"
run_line 9
wait_for "Results directory not found: C:${SYS//\//\\}\\RESULTS" || fail "no message for a results directory that is a file"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
row 2 | grep -q "GHISTO 32-36 M M+359" || fail "the refused GHISTO moved its line: $(row 2)"
row 3 | grep -qE "^ +10 \*\s*$" || fail "the refused GHISTO wrote a line: $(row 3)"
echo ok
