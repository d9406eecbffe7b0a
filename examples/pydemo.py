#!/usr/bin/env python3
"""PYDEMO: a module of DM written in Python, with nothing but the standard
library and modules/sdk/PROTOCOL.md.

    PYDEMO words...   raises the words after PYDEMO on the activated line to
                      capitals (the code page 437 letters too) and says how
                      many letters it changed
    PYDEMO            says how many edit lines hold text

DM starts it like any module: the first word PYDEMO names the program
esysd + "!PYDEMO.EXE", found without its ".EXE" as well. argv[1] is the
decimal offset of the module pointer table in the shared region, whose file
descriptor is named in DALMO_SHM_FD. The module maps the region, works on the
field in place, writes its message into the video cells of the message line
and sets the result word: 2, redraw the activated line.
"""
import mmap
import os
import struct
import sys

MAGIC = b"DALMO62\0"
LAYOUT_VERSION = 1
TABLE_SLOTS = 59
SCREEN_COLS, SCREEN_ROWS_MAX = 80, 100

# Table slots (PROTOCOL.md, "The region").
SLOT_ED1, SLOT_ED2, SLOT_FIELD, SLOT_CUR_ROW, SLOT_FIRST_LINE = 0, 1, 2, 3, 4
SLOT_ER3, SLOT_RESULT, SLOT_VIDEO, SLOT_ATTR_TABLE = 6, 24, 38, 40

COMMAND_MARK = 0xFE
# Code page 437 small letters with a capital: ç ü é ä å æ ö ñ.
CP437_UPPER = {0x87: 0x80, 0x81: 0x9A, 0x82: 0x90, 0x84: 0x8E, 0x86: 0x8F,
               0x91: 0x92, 0x94: 0x99, 0xA4: 0xA5}


def fail(text):
    print(f"{sys.argv[0] if sys.argv else 'PYDEMO'}: {text}", file=sys.stderr)
    sys.exit(1)


class Region:
    """The shared region, mapped whole; every offset is checked against
    the mapped size before it is used."""

    def __init__(self, argv):
        fd_text = os.environ.get("DALMO_SHM_FD", "")
        if len(argv) < 2 or not fd_text.isdigit():
            fail("this is a module of DM and runs only when DM starts it")
        fd = int(fd_text)
        try:
            size = os.fstat(fd).st_size
            self.mem = mmap.mmap(fd, size, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE)
        except (OSError, ValueError) as e:
            fail(f"the shared region cannot be mapped ({e})")
        table = int(argv[1]) if argv[1].isdigit() else 0
        magic, version, region_size = struct.unpack_from("<8sII", self.mem, 0) if size >= 16 else (b"", 0, 0)
        if (magic != MAGIC or version != LAYOUT_VERSION or region_size > size or table <= 0
                or table + 4 * TABLE_SLOTS > size):
            fail("the shared region is not DM's")
        self.size = size
        self.table = struct.unpack_from(f"<{TABLE_SLOTS}I", self.mem, table)

    def target(self, slot, length):
        """The offset of a slot's target when `length` bytes fit there."""
        off = self.table[slot]
        if off == 0 or off + length > self.size:
            fail(f"slot {slot} points outside the region")
        return off

    def u16(self, slot):
        return struct.unpack_from("<H", self.mem, self.target(slot, 2))[0]

    def set_i16(self, slot, value):
        struct.pack_into("<h", self.mem, self.target(slot, 2), value)


def command_span(line):
    """Start and end of the words after the command word: the command part
    begins after the 0xFE mark, or after the control column; a lone "/"
    ends it."""
    i = line.find(bytes([COMMAND_MARK]))
    i = 1 if i < 0 else i + 1
    words = []  # (start, end) of each word
    while i < len(line):
        while i < len(line) and line[i] in b" ,":
            i += 1
        start = i
        while i < len(line) and line[i] not in b" ,":
            i += 1
        if i > start:
            if line[start:i] == b"/":
                break
            words.append((start, i))
    if len(words) < 2:
        return None
    return words[1][0], words[-1][1]


def raise_letters(data):
    out, changed = bytearray(data), 0
    for i, c in enumerate(data):
        up = c - 32 if 0x61 <= c <= 0x7A else CP437_UPPER.get(c, c)
        if up != c:
            out[i], changed = up, changed + 1
    return bytes(out), changed


def main():
    r = Region(sys.argv)
    ed1, ed2 = r.u16(SLOT_ED1), r.u16(SLOT_ED2)
    if not 2 <= ed1 <= 253 or ed2 == 0:
        fail("the field's dimensions are out of order")
    field = r.target(SLOT_FIELD, ed1 * ed2)

    def line_at(n):  # field line n (1-based), up to its first zero byte
        start = field + (n - 1) * ed1
        raw = r.mem[start:start + ed1]
        return start, raw.split(b"\0", 1)[0]

    current = r.u16(SLOT_FIRST_LINE) + r.u16(SLOT_CUR_ROW) - 1
    if not 1 <= current <= ed2:
        fail("the window does not name an edit line")
    start, line = line_at(current)
    span = command_span(line)
    if span:
        text, changed = raise_letters(line[span[0]:span[1]])
        r.mem[start + span[0]:start + span[1]] = text
        message = f"PYDEMO: {changed} letter{'s' if changed != 1 else ''} raised on line {current}"
    else:
        with_text = sum(1 for n in range(1, ed2 + 1) if line_at(n)[1][1:].strip(b" "))
        message = f"PYDEMO: {with_text} of {ed2} lines hold text"

    # The message line is row er3 + 2, in the colour of shadow character '7'.
    row = r.u16(SLOT_ER3) + 2
    if 1 <= row <= SCREEN_ROWS_MAX:
        attr = r.mem[r.target(SLOT_ATTR_TABLE, 256) + ord("7")]
        cells = r.target(SLOT_VIDEO, SCREEN_COLS * SCREEN_ROWS_MAX * 2) + (row - 1) * SCREEN_COLS * 2
        shown = message.encode("ascii")[:SCREEN_COLS].ljust(SCREEN_COLS)
        r.mem[cells:cells + 2 * SCREEN_COLS] = bytes(b for ch in shown for b in (ch, attr))
    r.set_i16(SLOT_RESULT, 2)


if __name__ == "__main__":
    main()
