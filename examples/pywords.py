#!/usr/bin/env python3
"""PYWORDS: a module of DM in Python (on dalmo.py) that counts the words of
the block of lines right below the activated line (the lines with text down
to the first line without) and reports it on the notice line.

    PYWORDS           "PYWORDS: 12 words in lines 5-7"

Words are separated by blanks and commas, as the editor splits a command.
"""
import dalmo


def main(m):
    block = m.block_below()
    if block is None:
        raise dalmo.Refusal("PYWORDS: no lines to count: write the text right below the command!")
    first, last = block
    count = 0
    for n in range(first, last + 1):
        text = m.line_bytes(n)[1:]
        count += len([w for w in text.replace(b",", b" ").split(b" ") if w])
    lines = f"line {first}" if first == last else f"lines {first}-{last}"
    m.notice(f"PYWORDS: {count} word{'s' if count != 1 else ''} in {lines}")
    m.set_result(1)


if __name__ == "__main__":
    dalmo.run(main)
