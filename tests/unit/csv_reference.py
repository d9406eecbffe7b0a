"""The records a CSV or TSV file should come back as after LOADP and SAVEP,
by Python's csv module: read as the module reads them, each field in code
page 437 (a character it has no form for as '?') without its trailing
blanks, records without text left out, short records padded with empty
fields, written with minimal quoting and LF line ends.

    python3 csv_reference.py csv|tsv IN OUT
"""
import csv
import io
import sys


def main():
    delimiter = {"csv": ",", "tsv": "\t"}[sys.argv[1]]
    data = open(sys.argv[2], "rb").read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("cp437")
    if text.startswith("\ufeff"):
        text = text[1:]
    rows = []
    for row in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter):
        fields = [f.encode("cp437", errors="replace").decode("cp437").rstrip(" ") for f in row]
        if any(fields):
            rows.append(fields)
    width = max((len(r) for r in rows), default=0)
    rows = [r + [""] * (width - len(r)) for r in rows]
    out = io.StringIO()
    csv.writer(out, delimiter=delimiter, lineterminator="\n").writerows(rows)
    with open(sys.argv[3], "w", encoding="utf-8", newline="") as f:
        f.write(out.getvalue())


main()
