"""dalmo: the module side of DM for modules written in Python, with nothing
but the standard library (mmap, struct). It stands in the system directory
beside the Python modules, which import it:

    import dalmo

    def main(m):
        words = m.words()               # the activated line's command words
        ...
        m.notice(f"{len(words)} words")  # on the notice line after the module

    dalmo.run(main)

`run` attaches to the shared region (the descriptor in DALMO_SHM_FD, the
table offset in argv[1]), calls the function with a `Module`, and turns a
`Refusal` raised anywhere below it into the result -1 and its text on the
notice line (after DM's redraw, until the next key). Texts are str: the field's code page 437 bytes are
decoded on reading and encoded on writing (a character code page 437 has no
place for becomes '?'). Lines are numbered from 1; column 0 is the control
column.
"""
import mmap
import os
import struct
import sys

MAGIC = b"DALMO62\0"
LAYOUT_VERSION = 2
TABLE_SLOTS = 59
SCREEN_COLS, SCREEN_ROWS_MAX = 80, 100
# The whole terminal's screen (layout version 2), after the arena: its
# columns in use (16-bit) and its cells, WIDE_COLS_MAX cells a row.
SCREEN_COLS_AT, SCREEN_CELLS_AT, WIDE_COLS_MAX = 221106, 221120, 264
# The keys typed ahead (layout version 2), after the screen: its count of
# entries (16-bit), its entries of 8 bytes and their text (PROTOCOL.md,
# "Keys typed ahead"). DM puts there what its keyboard held when the module
# started and takes back what the area holds when it ends. This helper reads
# no keys and leaves the area as it is, so those keys go back to DM.
TYPE_AHEAD_AT, TYPE_AHEAD_ENTRIES_AT, TYPE_AHEAD_TEXT_AT = 273920, 273924, 278020
TYPE_AHEAD_ENTRIES, TYPE_AHEAD_TEXT = 512, 16384
CODEPAGE = "cp437"

# Table slots.
SLOT_ED1, SLOT_ED2, SLOT_FIELD, SLOT_CUR_ROW, SLOT_FIRST_LINE = 0, 1, 2, 3, 4
SLOT_ER3, SLOT_CUR_COL, SLOT_FIRST_COL, SLOT_EC3 = 6, 7, 8, 10
SLOT_SHADOW_INDEX, SLOT_SHADOW_MAX, SLOT_ED3, SLOT_RESULT = 20, 21, 23, 24
SLOT_INFO, SLOT_VIDEO, SLOT_ATTR_TABLE, SLOT_TUTSTACK = 26, 38, 40, 41
INFO_SIZE = 254

# The words of a command: at most this many, the command part after the
# first 0xFE mark (else after the control column), ended by a lone "/".
MAX_COMMAND_WORDS = 24
COMMAND_MARK = 0xFE
SEPARATORS = b" ,"


class Refusal(Exception):
    """A command that cannot run: `run` sets the result -1 and leaves the
    text as the notice (an empty text: none)."""


class NotStartedByDM(Exception):
    pass


def decode(data):
    return bytes(data).decode(CODEPAGE)


def encode(text):
    return text.encode(CODEPAGE, errors="replace")


def split_words(text):
    """The words of a text (bytes) as activation splits them: blanks and
    commas separate words, at most MAX_COMMAND_WORDS; bytes, unstopped by a
    lone "/" (see command_words)."""
    words, i, n = [], 0, len(text)
    while i < n and len(words) < MAX_COMMAND_WORDS:
        while i < n and text[i] in SEPARATORS:
            i += 1
        if i == n:
            break
        start = i
        while i < n and text[i] not in SEPARATORS:
            i += 1
        words.append(bytes(text[start:i]))
    return words


def command_words(line):
    """The command words of a line (bytes, control column first): the part
    after the first 0xFE mark, else after the control column, split, up to
    a lone "/"."""
    mark = line.find(bytes([COMMAND_MARK]))
    start = mark + 1 if mark >= 0 else 1
    words = split_words(line[start:])
    if b"/" in words:
        words = words[:words.index(b"/")]
    return [decode(w) for w in words]


class Module:
    """The region mapped whole; every offset is checked against the mapped
    size before it is used."""

    def __init__(self, argv=None, environ=None):
        argv = sys.argv if argv is None else argv
        environ = os.environ if environ is None else environ
        fd_text = environ.get("DALMO_SHM_FD", "")
        if len(argv) < 2 or not fd_text.isdigit():
            raise NotStartedByDM("this is a module of DM and runs only when DM starts it")
        try:
            size = os.fstat(int(fd_text)).st_size
            self.mem = mmap.mmap(int(fd_text), size, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE)
        except (OSError, ValueError) as e:
            raise NotStartedByDM(f"the shared region cannot be mapped ({e})")
        try:
            table = int(argv[1], 10)
        except ValueError:
            table = 0
        magic, version, region_size = struct.unpack_from("<8sII", self.mem, 0) if size >= 16 else (b"", 0, 0)
        if (magic != MAGIC or version != LAYOUT_VERSION or region_size > size
                or size < SCREEN_CELLS_AT + WIDE_COLS_MAX * SCREEN_ROWS_MAX * 2 or table <= 0
                or table + 4 * TABLE_SLOTS > size):
            raise NotStartedByDM("the shared region is not DM's")
        self.size = size
        self.table = struct.unpack_from(f"<{TABLE_SLOTS}I", self.mem, table)

    # -- slots --------------------------------------------------------------
    def target(self, slot, length):
        """The offset of a slot's target when `length` bytes fit there."""
        off = self.table[slot]
        if off == 0 or off + length > self.size:
            raise Refusal(f"Slot {slot} of the module table points outside the region!")
        return off

    def u16(self, slot):
        return struct.unpack_from("<H", self.mem, self.target(slot, 2))[0]

    def i16(self, slot):
        return struct.unpack_from("<h", self.mem, self.target(slot, 2))[0]

    def set_u16(self, slot, value):
        struct.pack_into("<H", self.mem, self.target(slot, 2), value & 0xFFFF)

    def text(self, slot, size):
        """A zero-terminated text of a buffer of `size` bytes."""
        off = self.target(slot, size)
        return decode(self.mem[off:off + size].split(b"\0", 1)[0])

    def set_text(self, slot, size, text):
        """Writes a text into a buffer of `size` bytes, cut to size - 1."""
        off = self.target(slot, size)
        data = encode(text)[:size - 1]
        self.mem[off:off + len(data) + 1] = data + b"\0"

    # -- the field ----------------------------------------------------------
    @property
    def ed1(self):
        return self.u16(SLOT_ED1)

    @property
    def ed2(self):
        return self.u16(SLOT_ED2)

    @property
    def ed3(self):
        return self.u16(SLOT_ED3)

    def field_sane(self):
        """The dimensions describe a field the region holds."""
        ed1, ed2, ed3 = self.ed1, self.ed2, self.ed3
        if not (2 <= ed1 <= 253 and ed2 >= 1 and (ed2 + ed3) * ed1 <= 65535):
            return False
        off, index = self.table[SLOT_FIELD], self.table[SLOT_SHADOW_INDEX]
        return (off and off + (ed2 + ed3) * ed1 <= self.size and index
                and index + 2 * (ed2 + 1) <= self.size)

    def _check_field(self):
        if not self.field_sane():
            raise Refusal("The edit field is not in order!")

    def _line_offset(self, n):
        """The offset of field line n: edit lines 1..ed2, then the shadow slots."""
        self._check_field()
        if not 1 <= n <= self.ed2 + self.ed3:
            raise IndexError(f"line {n} is not in the field")
        return self.table[SLOT_FIELD] + (n - 1) * self.ed1

    def line_bytes(self, n):
        """Field line n as it stands, ed1 bytes, up to its first zero byte."""
        off = self._line_offset(n)
        return bytes(self.mem[off:off + self.ed1]).split(b"\0", 1)[0]

    def line(self, n):
        """The text of edit line n, control column first."""
        return decode(self.line_bytes(n))

    def write_line(self, n, column, text):
        """Writes text into line n from `column` on, cut at the line's end."""
        off = self._line_offset(n)
        if not 0 <= column < self.ed1:
            return
        data = encode(text)[:self.ed1 - column]
        self.mem[off + column:off + column + len(data)] = data

    def blank(self, n):
        """Line n holds no text in its text columns."""
        return not self.line_bytes(n)[1:].strip(b" ")

    def _shadow_entry(self, n):
        """The field line of line n's shadow line, or 0."""
        self._check_field()
        if not 1 <= n <= self.ed2:
            raise IndexError(f"line {n} is not an edit line")
        e = struct.unpack_from("<H", self.mem, self.table[SLOT_SHADOW_INDEX] + 2 * n)[0]
        ed2, smax = self.ed2, min(self.u16(SLOT_SHADOW_MAX), self.ed3)
        if e <= ed2 or e > ed2 + smax or self.line_bytes(e)[:1] in (b"", b"\0"):
            return 0
        return e

    def shadow(self, n):
        """The shadow characters of line n's columns 1..ed1-1, or None when
        the line has no shadow line."""
        e = self._shadow_entry(n)
        if not e:
            return None
        off = self._line_offset(e)
        raw = bytes(self.mem[off:off + self.ed1])
        if raw[0:1] != b" ":  # one shadow for the whole line
            return decode(raw[0:1]) * (self.ed1 - 1)
        return decode(raw[1:].replace(b"\0", b" "))

    def set_shadow(self, n, column, chars):
        """Columns column.. of line n take the shadow characters; the line
        gets a shadow line from the pool first when it has none. False, and
        nothing changed, when the pool has no free shadow line."""
        e = self._shadow_entry(n)
        ed1 = self.ed1
        if not e:
            ed2, smax = self.ed2, min(self.u16(SLOT_SHADOW_MAX), self.ed3)
            free = [ed2 + s for s in range(1, smax + 1) if self.line_bytes(ed2 + s)[:1] in (b"", b"\0")]
            if not free:
                return False
            e = free[0]
            self.mem[self._line_offset(e):self._line_offset(e) + ed1] = b" " * ed1
            struct.pack_into("<H", self.mem, self.table[SLOT_SHADOW_INDEX] + 2 * n, e)
        off = self._line_offset(e)
        if self.mem[off:off + 1] != b" ":  # a whole line's shadow, per column now
            self.mem[off:off + ed1] = b" " + self.mem[off:off + 1] * (ed1 - 1)
        if 1 <= column < ed1:
            data = encode(chars)[:ed1 - column]
            self.mem[off + column:off + column + len(data)] = data
        return True

    # -- the activated line -------------------------------------------------
    def activated_line_number(self):
        """The edit line the command was activated on, or 0 when the window
        names none."""
        if not self.field_sane():
            return 0
        n = self.u16(SLOT_FIRST_LINE) + self.u16(SLOT_CUR_ROW) - 1
        return n if 1 <= n <= self.ed2 else 0

    def activated_line(self):
        n = self.activated_line_number()
        if not n:
            raise Refusal("The edit field is not in order!")
        return self.line(n)

    def words(self):
        """The command words of the activated line, the command word first."""
        n = self.activated_line_number()
        return command_words(self.line_bytes(n)) if n else []

    def block_below(self):
        """The lines a command works on when it names none: (from, to), the
        line after the activated one down to the line before the next line
        without text (or the field's last line); None when the line after
        the activated one holds no text or there is none."""
        a = self.activated_line_number()
        if not a or a >= self.ed2 or self.blank(a + 1):
            return None
        to = a + 1
        while to < self.ed2 and not self.blank(to + 1):
            to += 1
        return a + 1, to

    # -- reporting ----------------------------------------------------------
    @property
    def info(self):
        """The module info string: the request a caller left."""
        return self.text(SLOT_INFO, INFO_SIZE)

    def set_info(self, text):
        self.set_text(SLOT_INFO, INFO_SIZE, text)

    def notice(self, text):
        """A report that DM shows on the notice line after the module, until
        the next key."""
        self.set_info("NOTICE:" + text)

    def set_result(self, value):
        """The activation result: -1, 0, 1 redraw all, 2 the activated line,
        3 "Press any key!", 4 reset the video."""
        struct.pack_into("<h", self.mem, self.target(SLOT_RESULT, 2), value)

    def message_row(self):
        return min(max(self.u16(SLOT_ER3) + 2, 1), SCREEN_ROWS_MAX)

    def message_width(self):
        return min(max(self.u16(SLOT_EC3) + 8, 1), WIDE_COLS_MAX)

    def write_screen(self, row, col, text, shadow=" "):
        """Text into the screen's cells (the whole terminal's width) from
        (row, col), in the colour of a shadow character, cut at its last
        column."""
        if not 1 <= row <= SCREEN_ROWS_MAX:
            return
        attr = self.mem[self.target(SLOT_ATTR_TABLE, 256) + encode(shadow)[0]]
        for i, ch in enumerate(encode(text)):
            c = col + i
            if 1 <= c <= WIDE_COLS_MAX:
                at = SCREEN_CELLS_AT + ((row - 1) * WIDE_COLS_MAX + c - 1) * 2
                self.mem[at:at + 2] = bytes((ch, attr))

    def message(self, text, shadow="7"):
        """One row of message on the message line, blanked over its width."""
        width = self.message_width()
        self.write_screen(self.message_row(), 1, text[:width].ljust(width), shadow)


def run(body, argv=None):
    """Attaches, runs body(module) and ends: a Refusal becomes the result -1
    and its notice; started by hand, the module says so and ends with 1."""
    try:
        m = Module(argv)
    except NotStartedByDM as e:
        prog = (argv or sys.argv or ["module"])[0]
        print(f"{prog}: {e}", file=sys.stderr)
        sys.exit(1)
    try:
        body(m)
    except Refusal as r:
        if str(r):
            m.notice(str(r))
        m.set_result(-1)
    return m
