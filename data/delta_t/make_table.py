#!/usr/bin/python3
"""Prints the rows of the default TT - UT table of the ephemeris layer
(src/ephemeris/delta_t.cpp) from the Earth-orientation files that Debian's
python3-astropy ships:

    /usr/bin/python3 make_table.py \\
        /usr/lib/python3/dist-packages/astropy/utils/iers/data

eopc04_IAU2000.62-now: IERS EOP 14 C04, UT1 - UTC daily at 0h UTC;
Leap_Second.dat: TAI - UTC since 1972. TT - UT1 = TAI - UTC + 32.184 s -
(UT1 - UTC), rounded to 0.01 s, at 0h UTC of every 1 January from 1972 (the
first year of whole leap seconds) and at the last day of the series.
"""

import sys
from pathlib import Path


def main():
    folder = Path(sys.argv[1])
    leaps = []
    for line in (folder / "Leap_Second.dat").read_text().splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            f = line.split()
            leaps.append((float(f[0]), int(f[4])))
    rows = []
    for line in (folder / "eopc04_IAU2000.62-now").read_text().splitlines():
        f = line.split()
        if len(f) < 7 or not f[0].isdigit() or len(f[0]) != 4:
            continue
        year, month, day, mjd, ut1 = int(f[0]), int(f[1]), int(f[2]), float(f[3]), float(f[6])
        rows.append((year, month, day, mjd, ut1))
    chosen = [r for r in rows if r[0] >= 1972 and r[1] == 1 and r[2] == 1] + [rows[-1]]
    for year, month, day, mjd, ut1 in chosen:
        tai = max(v for m, v in leaps if m <= mjd)
        print(f"    Observed{{{year}, {month}, {day}, {tai + 32.184 - ut1:.2f}}},")


if __name__ == "__main__":
    main()
