#!/usr/bin/env python3
"""Inputs for timing the search at a telescope catalogue's size: a user
catalogue of stars placed at random within 7 degrees of the ecliptic, and a
sites table spread over the inhabited latitudes and every longitude.

    bench/eventos/synthetic_input.py estrelas 14124 > estrelas-14k.csv
    bench/eventos/synthetic_input.py locais 100 > locais-100.csv

The star places are uniform over that band of the sphere (ecliptic longitude
uniform, sine of the latitude uniform), turned into ICRS right ascension
and declination with the J2000 obliquity; proper motions, parallaxes and
radial velocities are small random values and the magnitudes run from 6 to
10.5. Site i of n lies at latitude -55 + 125 (i + 1/2)/n and longitude
137.50776405 i (the golden angle, so that any count covers every
longitude), 500 m high; with --caixa the sites are instead uniform at
random (the seed) in a box of latitude and longitude, as a country's
observers would be. The same count and seed give the same file.
"""

import argparse
import math
import random

OBLIQUITY_J2000 = math.radians(23.4392911)
BAND_DEG = 7.0


def sites(count, box, seed):
    print("nome,latitude,longitude,altitude_m")
    if box:
        rng = random.Random(seed)
        south, north, west, east = box
        for i in range(count):
            print(f"L{i + 1:06d},{rng.uniform(south, north):.6f},"
                  f"{rng.uniform(west, east):.6f},500")
        return
    for i in range(count):
        latitude = -55 + 125 * (i + 0.5) / count
        longitude = math.fmod(137.50776405 * i, 360.0) - 180
        print(f"L{i + 1:05d},{latitude:.6f},{longitude:.6f},500")


def stars(count, seed):
    rng = random.Random(seed)
    limit = math.sin(math.radians(BAND_DEG))
    print("nome,ar,dec,mp_ar,mp_dec,paralaxe,vr,magnitude")
    for i in range(count):
        lam = rng.uniform(0, 2 * math.pi)
        beta = math.asin(rng.uniform(-limit, limit))
        # Ecliptic to equatorial (J2000 mean obliquity).
        x = math.cos(beta) * math.cos(lam)
        y = math.cos(beta) * math.sin(lam)
        z = math.sin(beta)
        ye = y * math.cos(OBLIQUITY_J2000) - z * math.sin(OBLIQUITY_J2000)
        ze = y * math.sin(OBLIQUITY_J2000) + z * math.cos(OBLIQUITY_J2000)
        ra = math.degrees(math.atan2(ye, x)) % 360
        dec = math.degrees(math.asin(max(-1.0, min(1.0, ze))))
        pm_ra = rng.gauss(0, 20)
        pm_dec = rng.gauss(0, 20)
        parallax = rng.uniform(0.5, 20)
        vr = rng.gauss(0, 20)
        magnitude = rng.uniform(6, 10.5)
        print(f"S{i + 1:06d},{ra:.7f},{dec:.7f},{pm_ra:.2f},{pm_dec:.2f},{parallax:.2f},"
              f"{vr:.1f},{magnitude:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=["estrelas", "locais"], help="what to write")
    parser.add_argument("count", type=int, help="number of stars or sites")
    parser.add_argument("--semente", type=int, default=18, help="seed of the random places")
    parser.add_argument("--caixa", help="sites at random in LATMIN,LATMAX,LONMIN,LONMAX (degrees)")
    args = parser.parse_args()
    if args.kind == "estrelas":
        stars(args.count, args.semente)
    else:
        box = [float(v) for v in args.caixa.split(",")] if args.caixa else None
        sites(args.count, box, args.semente)


if __name__ == "__main__":
    main()
