#!/usr/bin/python3
"""Turns the star zone files of Debian's stellarium-data, and the bright-star
file of the ephemeris package, into the zodiacal catalogue that the companion
commands read (estrelas_zodiacais.bin), and writes this folder's README.md
with the figures of the conversion.

Run once, from this folder, with the package unpacked somewhere:

    apt-get download stellarium-data && dpkg-deb -x stellarium-data_*.deb ROOT
    /usr/bin/python3 convert.py ROOT/usr/share/stellarium/stars/default \\
        /usr/share/libswe/ephe/sefstars.txt

Kept: every star within KEEP_LATITUDE degrees of the ecliptic of J2000.0 and
no fainter than KEEP_MAGNITUDE. Places are ICRS at epoch J2000.0.

The zone files: a header of 8 little-endian int32 (magic, record type,
version major and minor, grid level L, magnitude minimum, range and steps),
then the star count of each of the 20*4^L zones, then the records zone after
zone. The zones are the triangles of an icosahedron split L times; a star's
place is the zone's centre moved by (x0, x1) along the zone's east and north
axes. Type 0 records (28 bytes, levels 0-2) carry the Hipparcos number and
component, 32-bit offsets, B-V, magnitude, spectral index, motions and
parallax; type 1 records (80 bits, level 3) carry 20-bit offsets, 14-bit
motions, B-V and magnitude.

The output (little-endian):
  header   8 bytes "OCULTEST", uint32 version (3), star count, extra count,
           string count, alias count, CRC-32 (that of zlib and PNG) of every
           byte after the header
  stars    34 bytes each, sorted by right ascension:
           float64 RA and Dec (degrees; the bright-star file's places exactly),
           int32 proper motion in RA times cos Dec and in Dec (microarcsec/yr),
           int32 parallax (microarcsec), int16 V (millimag),
           uint16 index of the star's extra record (0xFFFF: none),
           int16 B-V (millimag, 0x7FFF: unknown)
  extras   42 bytes each: uint32 HIP, SAO, HD, uint16 HR,
           int16 radial velocity (0.1 km/s), uint8 component letter (0: none),
           uint8 flags (1: double star, 2: the variable's minimum is a limit
           it goes fainter than), uint16 variability type, name and
           designation (indexes into the strings, 0xFFFF: none);
           uint16 Flamsteed designation, spectral type (strings);
           int16 variable's maximum and minimum V (millimag, 0x7FFF: unknown);
           uint16 WDS designation and discoverer code (strings),
           uint16 year of the measure (0: unknown), uint16 position angle theta
           (0.1 degree, 0xFFFF: unknown), uint16 separation rho (0.1 arcsec,
           0xFFFF: unknown)
  strings  each a uint8 length and its UTF-8 bytes
  aliases  uint32 star index, uint16 string: further names of a star
"""

import datetime
import math
import statistics
import struct
import subprocess
import sys
import zlib
from pathlib import Path

KEEP_LATITUDE = 7.0
KEEP_MAGNITUDE = 10.5
OBLIQUITY_J2000 = 23.4392911  # degrees
OUTPUT = "estrelas_zodiacais.bin"
ZONE_VALUES = "valores_das_zonas.csv"
MAGIC = 0x835F040A
ZONE_RADIUS_TAN = math.tan(math.radians(37.3773681))
NONE16 = 0xFFFF
NONE_MAG = 0x7FFF
# A bright-star entry and a zone star are the same star when this close (the
# Hipparcos places of a few fast-moving or orbiting stars differ from the
# bright-star file's by up to 3.3").
MATCH_ARCSEC = 5.0
MATCH_MAGNITUDE = 1.0


def normalise(v):
    n = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    return (v[0] / n, v[1] / n, v[2] / n)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(k, a):
    return (k * a[0], k * a[1], k * a[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


PHI = (1 + math.sqrt(5)) / 2
VERTICES = []
for s1 in (1, -1):
    for s2 in (1, -1):
        VERTICES += [normalise((0, s1 * PHI, s2)), normalise((s1 * PHI, s2, 0)),
                     normalise((s2, 0, s1 * PHI))]
FACES = [(1, 4, 8), (4, 1, 2), (4, 2, 6), (2, 5, 6), (4, 9, 8), (6, 9, 4), (9, 6, 10), (6, 5, 10),
         (11, 8, 9), (9, 10, 11), (10, 7, 11), (7, 10, 5), (8, 11, 3), (7, 3, 11), (0, 3, 7),
         (7, 5, 0), (3, 1, 8), (3, 0, 1), (0, 2, 1), (5, 2, 0)]


def zone_triangles(level):
    triangles = [tuple(VERTICES[i] for i in face) for face in FACES]
    for _ in range(level):
        finer = []
        for v0, v1, v2 in triangles:
            e0 = normalise(add(v1, v2))
            e1 = normalise(add(v2, v0))
            e2 = normalise(add(v0, v1))
            finer += [(v0, e2, e1), (e2, v1, e0), (e1, e0, v2), (e0, e1, e2)]
        triangles = finer
    return triangles


def zone_axes(triangle):
    c = normalise(add(add(triangle[0], triangle[1]), triangle[2]))
    east = normalise(cross((0, 0, 1), c))
    north = cross(c, east)
    return c, east, north


def radec(u):
    ra = math.degrees(math.atan2(u[1], u[0])) % 360
    dec = math.degrees(math.asin(max(-1.0, min(1.0, u[2]))))
    return ra, dec


def ecliptic_latitude(ra, dec):
    e, a, d = map(math.radians, (OBLIQUITY_J2000, ra, dec))
    s = math.sin(d) * math.cos(e) - math.cos(d) * math.sin(e) * math.sin(a)
    return math.degrees(math.asin(max(-1.0, min(1.0, s))))


def signed(value, bits):
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def read_zones(path, components):
    """Yields dicts (ra, dec in degrees; pm_ra, pm_dec in mas/yr; parallax in
    mas; mag; hip; component; bv, B-V; sp, index of the spectral type)."""
    data = Path(path).read_bytes()
    magic, kind, _, _, level, mag_min, mag_range, mag_steps = struct.unpack_from("<8i", data)
    if magic & 0xFFFFFFFF != MAGIC:
        sys.exit(f"{path}: not a zone file")
    zones = 20 * 4 ** level
    counts = struct.unpack_from(f"<{zones}i", data, 32)
    offset = 32 + 4 * zones
    triangles = zone_triangles(level)
    step = ZONE_RADIUS_TAN / 2 ** 31 / 2 ** level
    if kind == 1:
        step *= 2 ** 12
    for zone, count in enumerate(counts):
        c, east, north = zone_axes(triangles[zone])
        for _ in range(count):
            if kind == 0:
                (word, x0, x1, bv, mag_index, sp, dx0, dx1,
                 plx) = struct.unpack_from("<IiiBBHiii", data, offset)
                offset += 28
                # The parallax field counts hundredths of a milliarcsecond
                # (Regulus: 4113, Hipparcos 41.13 mas).
                hip, component, parallax = word & 0xFFFFFF, components[word >> 24], plx / 100
            else:
                word = int.from_bytes(data[offset:offset + 10], "little")
                offset += 10
                x0, x1 = signed(word & 0xFFFFF, 20), signed((word >> 20) & 0xFFFFF, 20)
                dx0, dx1 = signed((word >> 40) & 0x3FFF, 14), signed((word >> 54) & 0x3FFF, 14)
                mag_index = (word >> 75) & 0x1F
                bv, sp = (word >> 68) & 0x7F, 0
                hip, component, parallax = 0, "", 0
            mag = (mag_min + mag_range * mag_index / mag_steps) / 1000
            u = normalise(add(c, scale(step, add(scale(x0, east), scale(x1, north)))))
            ra, dec = radec(u)
            # The motion along the star's own east and north, shortened by
            # the square of the cosine of its distance from the zone centre.
            cos2 = dot(u, c) ** 2
            # B-V in steps of 1/32 from -0.5 (Aldebaran 65: 1.53, Spica 8:
            # -0.25; published 1.54 and -0.23).
            yield {"ra": ra, "dec": dec, "pm_ra": dx0 * 0.1 * cos2, "pm_dec": dx1 * 0.1 * cos2,
                   "parallax": parallax, "mag": mag, "hip": hip, "component": component,
                   "rv": 0.0, "bv": bv / 32 - 0.5, "sp": sp}


def read_table(path, width):
    rows = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        rows.append(fields + [""] * (width - len(fields)))
    return rows


GREEK = {"α": "al", "β": "be", "γ": "ga", "δ": "de", "ε": "ep", "ζ": "ze", "η": "et", "θ": "th",
         "ι": "io", "κ": "ka", "λ": "la", "μ": "mu", "ν": "nu", "ξ": "xi", "ο": "omi", "π": "pi",
         "ρ": "rh", "σ": "si", "τ": "ta", "υ": "up", "φ": "ph", "χ": "ch", "ψ": "ps", "ω": "ome"}


def read_names(path):
    """HIP -> designations or names, in file order: lines 'HIP|text', the
    text's blanks written '_', a common name as _("Name") and its sources."""
    names = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or "|" not in line:
            continue
        hip, text = line.split("|", 1)
        text = text.strip()
        if text.startswith('_("'):
            text = text[3:text.index('")')]
        text = text.replace("_", " ").strip()
        if hip.strip().isdigit() and text:
            names.setdefault(int(hip), []).append(text)
    return names


def catalogue_form(bayer):
    """'ψ Sgr' -> 'psSgr', 'α1 Cap' -> 'al-1Cap' (the bright-star file's
    form, which the commands spell out); a Latin letter stays 'b Sgr'."""
    letter, _, constellation = bayer.partition(" ")
    if letter[0] not in GREEK:
        return bayer
    number = letter[1:]
    return GREEK[letter[0]] + (f"-{number}" if number else "") + constellation


def is_discoverer_code(text):
    """A double star's discoverer code and number: 'β 127', 'Σ 375', 'STF 1234',
    'Σ I 51'."""
    parts = text.split(" ")
    return len(parts) >= 2 and parts[-1].isdigit() and not parts[0].isdigit()


def magnitude_of(text):
    try:
        return float(text.strip().rstrip(":"))
    except ValueError:
        return None


def variable_of(row):
    """A GCVS row (HIP, name, type, maximum, flag, minimum, ...): the flag 1
    makes the minimum an amplitude, 2 a limit the star goes fainter than."""
    brightest, flag, faintest = magnitude_of(row[3]), row[4].strip(), magnitude_of(row[5])
    if flag == "1" and brightest is not None and faintest is not None:
        faintest = brightest + faintest
    return {"type": row[2].strip(), "max": brightest, "min": faintest, "fainter": flag == "2"}


def read_bright(path):
    stars = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0]
        if not line.strip():
            continue
        f = [x.strip() for x in line.split(",")]
        if len(f) < 14 or f[2] not in ("ICRS", "2000"):
            continue
        ra = (float(f[3]) + float(f[4]) / 60 + float(f[5]) / 3600) * 15
        dec = abs(float(f[6])) + float(f[7]) / 60 + float(f[8]) / 3600
        if f[6].startswith("-"):
            dec = -dec
        stars.append({"name": f[0], "designation": f[1], "ra": ra, "dec": dec,
                      "pm_ra": float(f[9]), "pm_dec": float(f[10]), "rv": float(f[11]),
                      "parallax": float(f[12]), "mag": float(f[13])})
    return stars


def unit(ra, dec):
    a, d = math.radians(ra), math.radians(dec)
    return (math.cos(d) * math.cos(a), math.cos(d) * math.sin(a), math.sin(d))


def separation_arcsec(a, b):
    ua, ub = unit(a["ra"], a["dec"]), unit(b["ra"], b["dec"])
    chord = math.sqrt(sum((x - y) ** 2 for x, y in zip(ua, ub)))
    return math.degrees(2 * math.asin(chord / 2)) * 3600


def cell(ra, dec):
    return (int(ra * 4), int((dec + 90) * 4))


def package_version():
    try:
        out = subprocess.run(["apt-cache", "policy", "stellarium-data"], capture_output=True,
                             text=True, check=False).stdout
        for line in out.splitlines():
            if "Candidate:" in line or "Installed:" in line:
                version = line.split(":", 1)[1].strip()
                if version and version != "(none)":
                    return version
    except OSError:
        pass
    return "0.22.2-1"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, bright_path = Path(sys.argv[1]), sys.argv[2]
    components = [""] + (source / "stars_hip_cids_0v0_0.cat").read_text().split("\n")[1:]
    components += [""] * (256 - len(components))
    hip_pm = {int(r[0]): (float(r[1]), float(r[2])) for r in read_table(source / "hip_pm.dat", 3)}
    cross_id = {}
    for hip, comp, sao, hd, hr in (r[:5] for r in read_table(source / "cross-id.dat", 5)):
        cross_id.setdefault((int(hip), comp), (int(sao or 0), int(hd or 0), int(hr or 0)))
    spectra = (source / "stars_hip_sp_0v0_4.cat").read_text(encoding="utf-8").split("\n")
    doubles = {}
    for hip, wds, year, theta, rho in (r[:5] for r in read_table(source / "wds_hip_part.dat", 5)):
        doubles.setdefault(int(hip), {"wds": wds.strip(), "year": int(year or 0),
                                      "theta": float(theta) if theta and float(theta) >= 0 else None,
                                      "rho": float(rho) if rho and float(rho) >= 0 else None})
    variables = {}
    for r in read_table(source / "gcvs_hip_part.dat", 6):
        variables.setdefault(int(r[0]), variable_of(r))
    designations = read_names(source / "name.fab")
    extra_names = read_names(source / "extra_name.fab")
    common_names = read_names(source.parent.parent / "skycultures" / "western" / "star_names.fab")

    stars = []
    motion_check = []
    for name in ("stars_0_0v0_8.cat", "stars_1_0v0_8.cat", "stars_2_0v0_8.cat", "stars_3_1v0_4.cat"):
        for s in read_zones(source / name, components):
            if s["mag"] > KEEP_MAGNITUDE + 1e-9 or abs(ecliptic_latitude(s["ra"], s["dec"])) > KEEP_LATITUDE:
                continue
            if s["hip"] and s["hip"] in hip_pm:
                motion_check.append(math.hypot(s["pm_ra"] - hip_pm[s["hip"]][0],
                                               s["pm_dec"] - hip_pm[s["hip"]][1]))
                s["pm_ra"], s["pm_dec"] = hip_pm[s["hip"]]
            stars.append(s)

    # The bright-star file: its names, designations and places win.
    grid = {}
    for i, s in enumerate(stars):
        grid.setdefault(cell(s["ra"], s["dec"]), []).append(i)
    matched = {}
    offsets = []
    zone_values = []
    left_out = []
    for b in read_bright(bright_path):
        if abs(ecliptic_latitude(b["ra"], b["dec"])) > KEEP_LATITUDE + 0.01:
            continue
        best = None
        ci, cj = cell(b["ra"], b["dec"])
        for di in (-1, 0, 1):
            for dj in (-1, 0, 1):
                for i in grid.get(((ci + di) % 1440, cj + dj), []):
                    d = separation_arcsec(b, stars[i])
                    if d < MATCH_ARCSEC and abs(b["mag"] - stars[i]["mag"]) < MATCH_MAGNITUDE:
                        # The primary of a system before a nearer companion:
                        # the file's values are those of A or of the whole.
                        rank = (stars[i]["component"] not in ("", "A"), d)
                        if best is None or rank < best[2]:
                            best = (d, i, rank)
        if best is None:
            left_out.append(b)
            continue
        d, i, _ = best
        if i in matched:
            aliases = matched[i]["aliases"]
            for alias in (b["name"], b["designation"]):
                if alias and alias not in aliases and alias not in (stars[i]["name"], stars[i]["designation"]):
                    aliases.append(alias)
            continue
        s = stars[i]
        if s["hip"]:
            offsets.append((d, s["hip"], b["name"], b["designation"]))
        matched[i] = {"aliases": []}
        # What the zone files say of it, which the tests hold against the
        # bright-star file's values (a unit read wrong shows there).
        zone_values.append((s["hip"], s["component"], s["parallax"], s["pm_ra"], s["pm_dec"],
                            s["mag"], b["designation"] or b["name"]))
        for key in ("ra", "dec", "pm_ra", "pm_dec", "rv", "parallax", "mag", "name", "designation"):
            s[key] = b[key]
        s["aliases"] = matched[i]["aliases"]
        s["bright"] = True

    # A system one of whose components the bright-star file describes: that
    # component alone takes the system's names.
    bright_systems = {s["hip"] for s in stars if s.get("bright") and s["hip"]}
    for s in stars:
        sao, hd, hr = cross_id.get((s["hip"], s["component"]),
                                   cross_id.get((s["hip"], ""), (0, 0, 0))) if s["hip"] else (0, 0, 0)
        hip = s["hip"]
        variable = variables.get(hip) if hip else None
        s.update(sao=sao, hd=hd, hr=hr, double=hip in doubles and hip != 0,
                 variable=variable["type"] if variable else "", variable_range=variable,
                 pair=doubles.get(hip) if hip else None,
                 spectral=spectra[s["sp"]].strip() if s["sp"] < len(spectra) else "")
        s.setdefault("aliases", [])
        bayer, flamsteed = "", ""
        named = hip and (hip not in bright_systems or s.get("bright"))
        for text in designations.get(hip, []) if named else []:
            if text.split(" ")[0].isdigit():
                flamsteed = flamsteed or text
            elif not bayer:
                bayer = text
            else:
                s["aliases"].append(text)
        s["flamsteed"] = flamsteed
        if not s.get("designation"):
            s["designation"] = catalogue_form(bayer) if bayer else flamsteed
        elif bayer and catalogue_form(bayer) != s["designation"]:
            s["aliases"].append(bayer)
        names = common_names.get(hip, []) if named else []
        if names and not s.get("name"):
            s["name"] = names[0]
        for text in names + (extra_names.get(hip, []) if named else []):
            if text not in s["aliases"] and text != s.get("name"):
                s["aliases"].append(text)
        discoverers = [t for t in extra_names.get(hip, []) if is_discoverer_code(t)] if hip else []
        s["discoverer"] = discoverers[0] if discoverers else ""
    stars.sort(key=lambda s: (s["ra"], s["dec"]))
    write_binary(stars)
    write_zone_values(zone_values)
    write_readme(stars, offsets, left_out, motion_check)


def millimag(value):
    return NONE_MAG if value is None else round(value * 1000)


def write_binary(stars):
    strings, index = [], {}

    def string(text):
        if not text:
            return NONE16
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return index[text]

    core, extra, aliases = bytearray(), bytearray(), bytearray()
    extras = 0
    for n, s in enumerate(stars):
        ext = NONE16
        if s["hip"] or s.get("name") or s.get("designation") or s["variable"] or s["double"]:
            ext = extras
            extras += 1
            v = s["variable_range"] or {"max": None, "min": None, "fainter": False}
            pair = s["pair"] or {"wds": "", "year": 0, "theta": None, "rho": None}
            flags = (1 if s["double"] else 0) | (2 if v["fainter"] else 0)
            extra += struct.pack("<IIIHhBBHHHHHhhHHHHH", s["hip"], s["sao"], s["hd"], s["hr"],
                                 round(s["rv"] * 10), ord(s["component"]) if s["component"] else 0,
                                 flags, string(s["variable"]),
                                 string(s.get("name", "")), string(s.get("designation", "")),
                                 string(s["flamsteed"]), string(s["spectral"]),
                                 millimag(v["max"]), millimag(v["min"]),
                                 string(pair["wds"]), string(s["discoverer"] if pair["wds"] else ""),
                                 pair["year"],
                                 NONE16 if pair["theta"] is None else round(pair["theta"] * 10),
                                 NONE16 if pair["rho"] is None else round(pair["rho"] * 10))
        core += struct.pack("<ddiiihHh", s["ra"], s["dec"], round(s["pm_ra"] * 1000), round(s["pm_dec"] * 1000),
                            round(s["parallax"] * 1000), round(s["mag"] * 1000), ext,
                            NONE_MAG if s.get("bv") is None else round(s["bv"] * 1000))
        for alias in s.get("aliases", []):
            aliases += struct.pack("<IH", n, string(alias))
    assert extras < NONE16 and len(strings) < NONE16
    table = b"".join(bytes([len(t.encode())]) + t.encode() for t in strings)
    payload = bytes(core) + bytes(extra) + table + bytes(aliases)
    header = b"OCULTEST" + struct.pack("<6I", 3, len(stars), extras, len(strings), len(aliases) // 6,
                                       zlib.crc32(payload))
    Path(OUTPUT).write_bytes(header + payload)


def write_zone_values(rows):
    lines = ["# The zone files' own values of the stars that take the bright-star file's:",
             "# parallax in mas, proper motion (RA times cos Dec, Dec) in mas/yr (hip_pm.dat), V.",
             "hip,componente,paralaxe_mas,mp_ar_mas_ano,mp_dec_mas_ano,magnitude,designacao"]
    for hip, component, parallax, pm_ra, pm_dec, mag, designation in sorted(rows):
        lines.append(f"{hip},{component},{parallax:.2f},{pm_ra:.2f},{pm_dec:.2f},{mag:.2f},{designation}")
    Path(ZONE_VALUES).write_text("\n".join(lines) + "\n", encoding="utf-8")


def write_readme(stars, offsets, left_out, motion_check):
    by_mag = {}
    for s in stars:
        band = min(10, max(-2, math.floor(s["mag"])))
        by_mag[band] = by_mag.get(band, 0) + 1
    count = lambda key: sum(1 for s in stars if s[key])
    worst = max(offsets)
    median = statistics.median(d for d, *_ in offsets)
    size = Path(OUTPUT).stat().st_size
    version = package_version()
    lines = [
        "# The zodiacal star catalogue",
        "",
        f"`{OUTPUT}` holds every star within {KEEP_LATITUDE:g}° of the ecliptic of J2000.0 and no",
        f"fainter than V {KEEP_MAGNITUDE:g}: {len(stars):,} stars, {size:,} bytes. The search of",
        "`ocultacoes-eventos` and `ocultacoes-elementos` read it (installed as",
        f"`share/ocultacoes/{OUTPUT}`); places are ICRS at epoch J2000.0.",
        "",
        f"- Source: the star zone files of Debian's `stellarium-data` {version}, converted",
        f"  {datetime.date.today().isoformat()}",
        "  (`usr/share/stellarium/stars/default/`: `stars_0` to `stars_3`, with `hip_pm.dat`,",
        "  `cross-id.dat`, `wds_hip_part.dat`, `gcvs_hip_part.dat`, `name.fab`,",
        "  `extra_name.fab`, `stars_hip_sp_0v0_4.cat`; `skycultures/western/star_names.fab`),",
        "  and the bright-star file",
        "  of the ephemeris package, `sefstars.txt` (swe-basic-data, CC0).",
        "- Licence: the zone files are distributed under the **GPL-2+**; this extract stays",
        "  under that licence (the project is GPL-3.0-or-later).",
        "- Credit: the data come from the **Hipparcos** and **Tycho-2** catalogues (ESA) and",
        "  from **NOMAD** (Zacharias et al., US Naval Observatory); SAO, HD and HR numbers,",
        "  the Washington Double Star catalogue and the General Catalogue of Variable Stars",
        "  through the package's side tables.",
        "",
        "Changes made to the source:",
        "",
        f"- kept only the stars with |β₂₀₀₀| ≤ {KEEP_LATITUDE:g}° and V ≤ {KEEP_MAGNITUDE:g};",
        "- places decoded from the zone offsets to right ascension and declination; proper",
        "  motions of Hipparcos stars taken from `hip_pm.dat`, those of the others read from",
        "  the zone records (0.1 mas/yr times cos² of the distance from the zone centre;",
        f"  against `hip_pm.dat` that reading is off by {statistics.median(motion_check):.2f} mas/yr",
        "  at the median for the Hipparcos stars of the zone files);",
        f"- the {len(offsets)} stars also in the bright-star file take its name, Bayer or",
        "  Flamsteed designation, place, motion, parallax, radial velocity and magnitude",
        f"  (what the zone files say of them is kept in `{ZONE_VALUES}` for the tests);",
        "  further names and designations it gives the same star are kept as aliases;",
        f"- entries of the bright-star file that match no star of the zone files within",
        f"  {MATCH_ARCSEC:g}″ and 1 magnitude are left out ({len(left_out)} within the band:",
        "  " + ", ".join(sorted({b['name'] or b['designation'] for b in left_out})) + ");",
        "- SAO, HD and HR numbers, the component letter, the WDS designation and measure",
        "  (year, θ, ρ) with the first discoverer code of `extra_name.fab`, the GCVS type",
        "  and range (an amplitude turned into a minimum), the spectral type and B−V",
        "  (steps of 1/32 mag from −0.5) attached by Hipparcos number; Bayer and Flamsteed",
        "  designations from `name.fab`, the western sky culture's common names",
        "  (`star_names.fab`; the first one names a star the bright-star file does not),",
        "  the other names and `extra_name.fab`'s designations kept as aliases; stars",
        "  without a number are named by their J2000 place (J192007.48-242238.8);",
        "- magnitudes rounded to 0.001, motions and parallaxes to 1 µas.",
        "",
        "Place check (Hipparcos stars of the zone files against the bright-star file, J2000.0):",
        f"{len(offsets)} stars, median difference {median:.3f}″, worst {worst[0]:.3f}″",
        f"({worst[2] or worst[3]}, HIP {worst[1]}); {sum(1 for d, *_ in offsets if d > 0.1)} differ by more",
        "than 0.1″: " + ", ".join(f"{n or d} {o:.2f}″" for o, _, n, d in sorted(offsets, reverse=True)
                                  if o > 0.1) + ".",
        "",
        "| V | stars |",
        "|---|---|",
    ]
    for band in sorted(by_mag):
        label = f"< {band + 1}" if band == -2 else f"{band} to {band + 1}"
        if band == 10:
            label = "10 to 10.5"
        lines.append(f"| {label} | {by_mag[band]:,} |")
    lines += [
        "",
        "| identifier | stars |",
        "|---|---|",
        f"| HIP | {count('hip'):,} |",
        f"| SAO | {count('sao'):,} |",
        f"| HD | {count('hd'):,} |",
        f"| HR | {count('hr'):,} |",
        f"| component letter | {count('component'):,} |",
        f"| double (WDS) | {count('double'):,} |",
        f"| variable (GCVS) | {count('variable'):,} |",
        f"| name (bright-star file or western common name) | {sum(1 for s in stars if s.get('name')):,} |",
        f"| Bayer designation | {sum(1 for s in stars if s.get('designation') and not s['designation'][0].isdigit()):,} |",
        f"| Flamsteed designation | {count('flamsteed'):,} |",
        f"| spectral type | {count('spectral'):,} |",
        f"| variable range (GCVS) | {sum(1 for s in stars if s['variable_range'] and s['variable_range']['min'] is not None):,} |",
        f"| double with WDS measure (ρ, θ, year) | {sum(1 for s in stars if s['pair'] and s['pair']['rho'] is not None):,} |",
        f"| discoverer code of the pair | {sum(1 for s in stars if s['pair'] and s['discoverer']):,} |",
        "",
        "To regenerate, as the header of `convert.py` says:",
        "`/usr/bin/python3 convert.py ROOT/usr/share/stellarium/stars/default "
        "/usr/share/libswe/ephe/sefstars.txt`",
        "",
    ]
    Path("README.md").write_text("\n".join(lines), encoding="utf-8")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
