# The plotting modules from the keyboard: HISTO draws a histogram into the
# field, PLOT a scatter plot, GHISTO writes an SVG file that renders (turned
# into a PNG with rsvg-convert and looked at), and bad input leaves the
# field as it was.
source "$(dirname "$0")/lib.sh"

type -P rsvg-convert >/dev/null || { echo "FAIL: rsvg-convert is missing (bash tools/deps.sh test)"; exit 1; }

# Measurements in the columns of the shipped data set: temperature in
# 32-36 (one decimal), humidity in 38-40, rain in 47-51 with a decimal comma.
{
    echo "%DIMS 101 200 20"
    echo "*"
    echo "*"
    for ((i = 1; i <= 60; i++)); do
        t=$(( (i * 37) % 250 - 80 ))
        h=$(( 40 + (i * 53) % 60 ))
        printf '%s%4d 2025-01-%02d 12:00 HELSINKI %5s %3d  3.0 %3d,%d\n' \
            "$([ "$i" = 1 ] && echo M || echo '*')" "$i" $(( (i - 1) % 28 + 1 )) "$(awk -v t="$t" 'BEGIN { printf "%.1f", t / 10 }')" "$h" $(( i % 7 )) $(( i % 10 ))
    done
} >"$WORK/plotdata.src"
"$SYSTEM_SRC/../mkedt" "$WORK/plotdata.src" "$SYS/D/PLOTDATA.EDT" || fail "mkedt did not make the data field"
# eout is C:RESULTS: RESULTS in the directory DM was started in.
mkdir -p "$WORK/RESULTS"

start_dm
command "LOAD PLOTDATA"
wait_for "HELSINKI" || fail "the data field did not load"

# Line 1 holds the command; the data are lines 3-62 (the first one labelled M).
command_on_first "HISTO 32-36 M M+59"
wait_for "HISTO columns 32-36, lines 3-62" || fail "HISTO drew no histogram"
wait_for "60 numbers, least -7.2, largest 16.9" || fail "HISTO did not say what it read"
screen_text | grep -q " from    to  count" || fail "no header row of the bins"
screen_text | grep -q '│██' || fail "no bars of blocks"
screen_text | grep -q '└──' || fail "no count axis"
screen_text | grep -q '┬' || fail "no ticks on the count axis"
row 3 | grep -q "HISTO columns 32-36" || fail "the histogram is not below the command: $(row 3)"

# A command whose columns hold no numbers writes nothing and says so.
command_on_first "HISTO 23-30 M M+59"
wait_for "No numbers in columns 23-30 of lines" || fail "no message for columns without numbers"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
row 3 | grep -q "HISTO columns 32-36" || fail "the refused command changed the field: $(row 3)"

command "LOAD PLOTDATA"
command_on_first "PLOT 38-40 32-36 M M+59 / humidity and temperature"
wait_for "humidity and temperature" || fail "PLOT drew no plot"
screen_text | grep -q "60 points" || fail "PLOT did not count its points"
screen_text | grep -q '┤.*\*' || fail "no points on the grid"

command "LOAD PLOTDATA"
command_on_first "GHISTO 32-36 M M+59 TO TEMPS / Temperatures in January"
for ((i = 0; i < 50; i++)); do [ -s "$WORK/RESULTS/TEMPS.SVG" ] && break; sleep 0.1; done
[ -s "$WORK/RESULTS/TEMPS.SVG" ] || fail "GHISTO wrote no RESULTS/TEMPS.SVG"
wait_for "$WORK/RESULTS/TEMPS.SVG" || fail "the host path of the file is not on the line below"
wait_for "TEMPS.SVG written: 60 numbers" || fail "no notice of the file written"
if type -P xmllint >/dev/null; then
    xmllint --noout "$WORK/RESULTS/TEMPS.SVG" || fail "the SVG file is not well-formed XML"
fi
rsvg-convert -o "$WORK/temps.png" "$WORK/RESULTS/TEMPS.SVG" || fail "rsvg-convert could not render the SVG file"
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

# A results directory that is not there: a message, no line written.
rm -rf "$WORK/RESULTS"
command "LOAD PLOTDATA"
command_on_first "GHISTO 32-36 M M+59"
wait_for "Results directory not found: C:RESULTS ($WORK/RESULTS)!" || fail "no message for a missing results directory"
keys Space
wait_gone "Press any key!" || fail "the message did not go"
row 4 | grep -q "^     3 M   1 2025-01-01" || fail "the refused GHISTO changed the field: $(row 4)"
echo ok
