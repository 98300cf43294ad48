#!/usr/bin/env python3
"""Converts the limb-zone heights of the lunar topography into limbo_lunar.bin.

Input: the 16 px/degree latitude-longitude grid of heights (metres above a
sphere of 1737.4 km, signed 16-bit little-endian, gzip-compressed, 2880 rows
from the north, 5760 columns from longitude 0 eastward, -32768 where there is
no data), kept only where the surface can be at the limb as seen from Earth.

Output: the same heights on a reduced grid: row i is still centred on
latitude 90 - (i + 0.5)/16 degrees, but holds n_i = max(1, round(5760 cos
latitude)) columns over the whole circle, so that a cell is about 1/16 degree
of great circle wide at every latitude (the source's cells near the poles
are mean-averaged together: all source cells whose centres fall in a
reduced cell, rounded to the metre; a reduced cell is kept only when every
such cell holds data). Only the runs of kept cells are written.

Layout (little-endian):
  "OCULIMBO", u32 version 1, u32 rows, u32 rows per degree, f64 sphere
  radius (km), u32 run count, u32 height count;
  per row: u32 columns n_i, u32 number of runs of that row;
  per run (rows in order): u32 first column, u32 cells;
  the heights, i16 metres, runs in order;
  u64 FNV-1a hash of every byte before it.

Usage: convert.py SOURCE.i16.gz limbo_lunar.bin
"""
import array
import gzip
import math
import struct
import sys

ROWS, COLS, PPD = 2880, 5760, 16
NO_DATA = -32768
SPHERE_KM = 1737.4


def fnv1a(data):
    h = 0xcbf29ce484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def main(source, target):
    raw = gzip.open(source).read()
    grid = array.array('h')
    grid.frombytes(raw)
    if sys.byteorder != 'little':
        grid.byteswap()
    assert len(grid) == ROWS * COLS
    row_table, runs, heights = [], [], array.array('h')
    for i in range(ROWS):
        lat = 90 - (i + 0.5) / PPD
        n = max(1, round(COLS * math.cos(math.radians(lat))))
        row = grid[i * COLS:(i + 1) * COLS]
        sums = [0] * n
        counts = [0] * n
        bad = [False] * n
        for k in range(COLS):
            j = int((k + 0.5) / COLS * n)
            v = row[k]
            if v == NO_DATA:
                bad[j] = True
            else:
                sums[j] += v
                counts[j] += 1
        values = [None if bad[j] or counts[j] == 0 else
                  int(math.floor(sums[j] / counts[j] + 0.5)) for j in range(n)]
        row_runs = []
        j = 0
        while j < n:
            if values[j] is None:
                j += 1
                continue
            start = j
            while j < n and values[j] is not None:
                heights.append(values[j])
                j += 1
            row_runs.append((start, j - start))
        row_table.append((n, len(row_runs)))
        runs.extend(row_runs)
    if sys.byteorder != 'little':
        heights.byteswap()
    out = bytearray(b'OCULIMBO')
    out += struct.pack('<IIIdII', 1, ROWS, PPD, SPHERE_KM, len(runs), len(heights))
    for n, count in row_table:
        out += struct.pack('<II', n, count)
    for start, count in runs:
        out += struct.pack('<II', start, count)
    out += heights.tobytes()
    out += struct.pack('<Q', fnv1a(out))
    with open(target, 'wb') as f:
        f.write(out)
    print(f'{target}: {len(out)} bytes, {len(heights)} heights in {len(runs)} runs')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
