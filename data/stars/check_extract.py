#!/usr/bin/python3
"""An independent check of the zodiacal catalogue: a second reader of the
star zone files, written apart from convert.py (array arithmetic with
numpy, each field taken straight from its bit position), makes the same
extract as a CSV catalogue; the occultation search runs on both and their
events are paired star by star.

    /usr/bin/python3 check_extract.py ROOT/usr/share/stellarium/stars/default \\
        PATH/TO/ocultacoes-eventos [--local LAT,LON,H --de DATE --ate DATE]

Prints the share of events of the built-in catalogue that the extract
gives within 0.1 s and within 2 s (immersion and emersion both), and the
worst ones. Conversion-time only: the zone files are not needed to build.
"""

import csv
import math
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

EPSILON = math.radians(23.4392911)
MAGIC = 0x835F040A


def icosahedron(level):
    """Corners of the zone triangles at `level`, shape (20*4^level, 3, 3)."""
    g = (1 + 5 ** 0.5) / 2
    v = []
    for a in (1, -1):
        for b in (1, -1):
            v += [(0, a * g, b), (a * g, b, 0), (b, 0, a * g)]
    v = np.array(v, dtype=float)
    v /= np.linalg.norm(v, axis=1)[:, None]
    faces = np.array([[1, 4, 8], [4, 1, 2], [4, 2, 6], [2, 5, 6], [4, 9, 8], [6, 9, 4], [9, 6, 10],
                      [6, 5, 10], [11, 8, 9], [9, 10, 11], [10, 7, 11], [7, 10, 5], [8, 11, 3],
                      [7, 3, 11], [0, 3, 7], [7, 5, 0], [3, 1, 8], [3, 0, 1], [0, 2, 1], [5, 2, 0]])
    t = v[faces]
    unit = lambda x: x / np.linalg.norm(x, axis=-1)[..., None]
    for _ in range(level):
        p, q, r = t[:, 0], t[:, 1], t[:, 2]
        m0, m1, m2 = unit(q + r), unit(r + p), unit(p + q)
        t = np.stack([np.stack([p, m2, m1], 1), np.stack([m2, q, m0], 1),
                      np.stack([m1, m0, r], 1), np.stack([m0, m1, m2], 1)], 1).reshape(-1, 3, 3)
    return t


def decode(path):
    raw = Path(path).read_bytes()
    head = np.frombuffer(raw, "<i4", 8)
    assert head[0] & 0xFFFFFFFF == MAGIC
    kind, level, mag_min, mag_range, mag_steps = head[1], head[4], head[5], head[6], head[7]
    n_zones = 20 * 4 ** level
    counts = np.frombuffer(raw, "<i4", n_zones, 32)
    zone = np.repeat(np.arange(n_zones), counts)
    body = raw[32 + 4 * n_zones:]
    if kind == 0:
        rec = np.frombuffer(body, np.dtype([("w", "<u4"), ("x0", "<i4"), ("x1", "<i4"), ("bv", "u1"),
                                            ("m", "u1"), ("sp", "<u2"), ("dx0", "<i4"),
                                            ("dx1", "<i4"), ("plx", "<i4")]), zone.size)
        hip = rec["w"] & 0xFFFFFF
        comp = rec["w"] >> 24
        x0, x1 = rec["x0"].astype(float), rec["x1"].astype(float)
        dx0, dx1 = rec["dx0"].astype(float), rec["dx1"].astype(float)
        mag_index, plx = rec["m"].astype(float), rec["plx"] / 100.0
        scale = 1.0
    else:
        b = np.frombuffer(body, "u1", zone.size * 10).reshape(-1, 10).astype(np.uint64)
        lo = sum(b[:, i] << np.uint64(8 * i) for i in range(8))
        hi = b[:, 8] | (b[:, 9] << np.uint64(8))

        def field(start, bits):
            # Bits start..start+bits-1 of the 80-bit word, as a signed number.
            if start + bits <= 64:
                v = (lo >> np.uint64(start)) & np.uint64((1 << bits) - 1)
            elif start >= 64:
                v = (hi >> np.uint64(start - 64)) & np.uint64((1 << bits) - 1)
            else:
                low_bits = 64 - start
                v = (lo >> np.uint64(start)) | ((hi & np.uint64((1 << (bits - low_bits)) - 1))
                                                << np.uint64(low_bits))
            v = v.astype(np.int64)
            return np.where(v >= 1 << (bits - 1), v - (1 << bits), v).astype(float)

        x0, x1, dx0, dx1 = field(0, 20), field(20, 20), field(40, 14), field(54, 14)
        mag_index = ((hi >> np.uint64(11)) & np.uint64(0x1F)).astype(float)
        hip = np.zeros(zone.size, dtype=np.uint32)
        comp = np.zeros(zone.size, dtype=np.uint32)
        plx = np.zeros(zone.size)
        scale = 2.0 ** 12
    tri = icosahedron(level)
    c = tri.sum(axis=1)
    c /= np.linalg.norm(c, axis=1)[:, None]
    e = np.cross(np.array([0.0, 0.0, 1.0]), c)
    e /= np.linalg.norm(e, axis=1)[:, None]
    n = np.cross(c, e)
    step = math.tan(math.radians(37.3773681)) / 2.0 ** 31 / 2.0 ** level * scale
    c, e, n = c[zone], e[zone], n[zone]
    u = c + step * (x0[:, None] * e + x1[:, None] * n)
    u /= np.linalg.norm(u, axis=1)[:, None]
    cos2 = np.einsum("ij,ij->i", u, c) ** 2
    ra = np.degrees(np.arctan2(u[:, 1], u[:, 0])) % 360
    dec = np.degrees(np.arcsin(np.clip(u[:, 2], -1, 1)))
    mag = (mag_min + mag_range * mag_index / mag_steps) / 1000
    return dict(ra=ra, dec=dec, pm_ra=dx0 * 0.1 * cos2, pm_dec=dx1 * 0.1 * cos2, plx=plx, mag=mag,
                hip=hip, comp=comp)


def extract(source, out):
    motions = {}
    for line in (Path(source) / "hip_pm.dat").read_text().splitlines():
        if line and not line.startswith("#"):
            h, a, d = line.split("\t")[:3]
            motions[int(h)] = (float(a), float(d))
    rows = 0
    with open(out, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["nome", "ar", "dec", "mp_ar", "mp_dec", "paralaxe", "vr", "magnitude"])
        for name in ("stars_0_0v0_8.cat", "stars_1_0v0_8.cat", "stars_2_0v0_8.cat",
                     "stars_3_1v0_4.cat"):
            s = decode(Path(source) / name)
            a, d = np.radians(s["ra"]), np.radians(s["dec"])
            beta = np.degrees(np.arcsin(np.sin(d) * math.cos(EPSILON)
                                        - np.cos(d) * math.sin(EPSILON) * np.sin(a)))
            keep = (np.abs(beta) <= 7) & (s["mag"] <= 10.5 + 1e-9)
            for i in np.nonzero(keep)[0]:
                h = int(s["hip"][i])
                pm = motions.get(h, (s["pm_ra"][i], s["pm_dec"][i])) if h else (s["pm_ra"][i],
                                                                                s["pm_dec"][i])
                w.writerow([f"X{rows}", f"{s['ra'][i]:.9f}", f"{s['dec'][i]:.9f}", f"{pm[0]:.3f}",
                            f"{pm[1]:.3f}", f"{s['plx'][i]:.3f}", "0", f"{s['mag'][i]:.3f}"])
                rows += 1
    return rows


def events(command, extra):
    out = subprocess.run([command, "--formato", "csv", "--silencioso", "--mag-max", "10.5"] + extra,
                         capture_output=True, text=True, check=True).stdout
    return list(csv.DictReader(out.splitlines()))


def seconds(iso):
    date, time = iso.rstrip("Z").split("T")
    h, m, s = time.split(":")
    y, mo, d = map(int, date.split("-"))
    days = (np.datetime64(f"{y:04d}-{mo:02d}-{d:02d}") - np.datetime64("2000-01-01")).astype(int)
    return days * 86400 + int(h) * 3600 + int(m) * 60 + float(s)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, command = sys.argv[1], sys.argv[2]
    window = sys.argv[3:] or ["--local", "-23.55,-46.63,760", "--de", "2027-03-01", "--ate",
                              "2027-05-01"]
    with tempfile.TemporaryDirectory() as tmp:
        csv_path = str(Path(tmp) / "extract.csv")
        print(f"extract: {extract(source, csv_path):,} stars")
        built = events(command, window)
        other = events(command, window + ["--catalogo", csv_path])
    # Pair by place (1") and immersion (60 s).
    index = {}
    for e in other:
        index.setdefault((round(float(e["ar_j2000"]), 2), round(float(e["dec_j2000"]), 2)),
                         []).append(e)
    diffs = []
    for e in built:
        ra, dec = float(e["ar_j2000"]), float(e["dec_j2000"])
        best = None
        for dra in (-0.01, 0, 0.01):
            for ddec in (-0.01, 0, 0.01):
                for o in index.get((round(ra + dra, 2), round(dec + ddec, 2)), []):
                    sep = math.hypot((float(o["ar_j2000"]) - ra) * math.cos(math.radians(dec)),
                                     float(o["dec_j2000"]) - dec) * 3600
                    dt = abs(seconds(o["imersao_ut"]) - seconds(e["imersao_ut"]))
                    if sep < 1 and dt < 60 and (best is None or dt < best[0]):
                        best = (dt, o)
        if best is None:
            diffs.append((math.inf, e))
            continue
        o = best[1]
        worst = max(abs(seconds(o["imersao_ut"]) - seconds(e["imersao_ut"])),
                    abs(seconds(o["emersao_ut"]) - seconds(e["emersao_ut"])))
        diffs.append((worst, e))
    n = len(diffs)
    within = lambda limit: sum(1 for d, _ in diffs if d <= limit)
    print(f"events: built-in {n:,}, extract {len(other):,}")
    print(f"within 0.1 s: {within(0.1):,} ({100 * within(0.1) / n:.1f} %)")
    print(f"within 2 s:   {within(2):,} ({100 * within(2) / n:.1f} %)")
    print("worst:")
    for d, e in sorted(diffs, key=lambda x: -x[0])[:12]:
        print(f"  {d:8.2f} s  {e['estrela']}  {e['imersao_ut']}  V {e['magnitude']}")


if __name__ == "__main__":
    main()
