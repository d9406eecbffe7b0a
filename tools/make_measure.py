#!/usr/bin/env python3
"""Writes the shipped data set of the data directory: system/D/MEASURE.TXT
(360 lines of weather measurements in fixed columns, plain text) and
system/D/MEASURE.src (the source of MEASURE.EDT for mkedt: a title, lines
to try, a blank line, a header and the same 360 lines). Deterministic: run
it again and the files come out the same. The files are kept in the
repository; run this only to change the data set.

Columns of a data line (1 = the first text column):
  1-4 number (right-aligned)   6-15 date YYYY-MM-DD   17-21 time HH:MM
  23-30 station (8 chars)      32-36 temperature C, one decimal (point)
  38-40 relative humidity %    42-45 wind m/s, one decimal
  47-51 rain mm, one decimal with a decimal comma ("0,4")
"""
import datetime
import math
import os
import random

STATIONS = [  # name, yearly mean C, seasonal swing C, weight
    ("HELSINKI", 6.5, 10.5, 26),
    ("TAMPERE", 5.0, 12.0, 20),
    ("TURKU", 6.0, 11.0, 17),
    ("OULU", 3.0, 13.5, 14),
    ("KUOPIO", 3.5, 13.5, 12),
    ("ROVANIEM", 1.0, 15.0, 11),
]
TIMES = ["06:00", "09:00", "12:00", "15:00", "18:00", "21:00"]
DIURNAL = {"06:00": -2.5, "09:00": -0.5, "12:00": 2.0, "15:00": 2.5, "18:00": 0.5, "21:00": -1.5}


def lines():
    rnd = random.Random(1989)
    start = datetime.date(2025, 1, 1)
    names = [s[0] for s in STATIONS]
    weights = [s[3] for s in STATIONS]
    out = []
    for i in range(360):
        day = start + datetime.timedelta(days=i)
        time = TIMES[rnd.randrange(len(TIMES))]
        name, mean, swing, _ = STATIONS[names.index(rnd.choices(names, weights)[0])]
        # Coldest in late January, warmest in late July.
        season = -math.cos(2 * math.pi * (i - 20) / 365)
        temp = mean + swing * season + DIURNAL[time] + rnd.gauss(0, 3.0)
        temp = max(-39.9, min(34.9, temp))
        hum = 80 - 12 * season + (-8 if time in ("12:00", "15:00") else 4) + rnd.gauss(0, 8)
        hum = int(round(max(25, min(100, hum))))
        wind = max(0.0, min(24.9, rnd.gammavariate(2.2, 1.8)))
        rain = 0.0
        if rnd.random() < 0.35:
            rain = min(48.0, rnd.expovariate(1 / 2.5))
        rain_text = f"{rain:.1f}".replace(".", ",")
        out.append(f"{i + 1:4d} {day.isoformat()} {time} {name:<8} {temp:5.1f} {hum:3d} {wind:4.1f} {rain_text:>5}")
    return out


HEAD = """\
%% The shipped data set, made by tools/make_measure.py (do not edit by hand):
%% built into D/MEASURE.EDT at build time. The first data line carries the
%% label M in its control column, so the lines to try name the data as M M+359.
%DIMS 101 600 40
*  MEASURE: weather at six Finnish stations in 2025, one measurement a day
*  Columns: 1-4 number, 6-15 date, 17-21 time, 23-30 station, 32-36 temperature C,
*  38-40 humidity %, 42-45 wind m/s, 47-51 rain mm (decimal comma).
*  Put the cursor on a line below and press Esc; F1 then shows its help.
*TAB 23-30 M M+359            / how many measurements each station has
*TAB 23-30 17-21 M M+359      / stations by time of day, a cross table
*HISTO 32-36 M M+359          / the temperatures as a histogram
*PLOT 38-40 32-36 M M+359     / temperature against humidity
*GHISTO 32-36 M M+359         / the same histogram as an SVG file
*
*   #  date       time  station   temp hum wind  rain
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    d = os.path.join(here, "..", "system", "D")
    data = lines()
    for line in data:
        assert len(line) == 51, line
    with open(os.path.join(d, "MEASURE.TXT"), "w", newline="\n") as f:
        f.write("\n".join(data) + "\n")
    with open(os.path.join(d, "MEASURE.src"), "w", newline="\n") as f:
        f.write(HEAD)
        f.write("".join(("M" if i == 0 else "*") + line + "\n" for i, line in enumerate(data)))


if __name__ == "__main__":
    main()
