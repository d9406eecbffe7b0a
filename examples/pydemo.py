#!/usr/bin/env python3
"""PYDEMO: a module of DM written in Python, on the helper dalmo.py that
stands beside it in the system directory (standard library only).

    PYDEMO words...   raises the words after PYDEMO on the activated line to
                      capitals (the code page 437 letters too) and says how
                      many letters it changed
    PYDEMO            says how many edit lines hold text

DM starts it like any module: the first word PYDEMO names the program
esysd + "!PYDEMO.EXE", found without its ".EXE" as well. It works on the
field in place, writes its message into the video cells of the message line
and sets the result word: 2, redraw the activated line.
"""
import dalmo


def command_span(line):
    """Start and end (in the line's bytes) of the words after the command
    word, None when there are none."""
    mark = line.find(bytes([dalmo.COMMAND_MARK]))
    i = 1 if mark < 0 else mark + 1
    spans = []
    while i < len(line):
        while i < len(line) and line[i] in dalmo.SEPARATORS:
            i += 1
        start = i
        while i < len(line) and line[i] not in dalmo.SEPARATORS:
            i += 1
        if i > start:
            if line[start:i] == b"/":
                break
            spans.append((start, i))
    return (spans[1][0], spans[-1][1]) if len(spans) >= 2 else None


def raise_letter(c):
    """The capital of a letter when code page 437 has it, else the letter."""
    up = c.upper()
    return up if len(up) == 1 and dalmo.encode(up) != b"?" else c


def main(m):
    if not m.field_sane():
        raise dalmo.Refusal("PYDEMO: the field's dimensions are out of order")
    current = m.activated_line_number()
    if not current:
        raise dalmo.Refusal("PYDEMO: the window does not name an edit line")
    span = command_span(m.line_bytes(current))
    if span:
        words = m.line(current)[span[0]:span[1]]
        raised = "".join(raise_letter(c) for c in words)
        changed = sum(1 for a, b in zip(words, raised) if a != b)
        m.write_line(current, span[0], raised)
        message = f"PYDEMO: {changed} letter{'s' if changed != 1 else ''} raised on line {current}"
    else:
        with_text = sum(1 for n in range(1, m.ed2 + 1) if not m.blank(n))
        message = f"PYDEMO: {with_text} of {m.ed2} lines hold text"
    m.message(message, "7")
    m.set_result(2)


if __name__ == "__main__":
    dalmo.run(main)
