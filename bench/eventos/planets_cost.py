#!/usr/bin/env python3
"""What --planetas adds to a year's search from one site: the built command
run again and again with and without it, the processor time of the child
processes (user + system, from getrusage) and the wall time per run.

    nice -n 10 bench/eventos/planets_cost.py build/release/src/eventos/ocultacoes-eventos

Options: --local (default Sao Paulo), --de and --ate (default 2027), --vezes
(runs per measurement, default 40), --rodadas (measurements, default 5).
The runs alternate in blocks, so that the load of a shared machine falls on
both alike; the median of the rounds is given. --instrucoes counts instead
the instructions each search executes, once with and once without, under
valgrind's callgrind: a figure the machine's load does not move (it leaves
out the caches' and the memory's part of the time).
"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import tempfile
import time


def instructions(command):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] +
                             command, check=True, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


def measure(command, extra, runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run(command + extra, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu / runs, (time.perf_counter() - start) / runs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--local", default="-23.55,-46.63,760")
    parser.add_argument("--de", default="2027-01-01")
    parser.add_argument("--ate", default="2028-01-01")
    parser.add_argument("--vezes", type=int, default=40)
    parser.add_argument("--rodadas", type=int, default=5)
    parser.add_argument("--instrucoes", action="store_true")
    a = parser.parse_args()
    command = [a.binary, "--local", a.local, "--de", a.de, "--ate", a.ate, "--tarefas", "1",
               "--silencioso", "-o", "/dev/null", "--sobrescrever"]
    if a.instrucoes:
        s, p = instructions(command), instructions(command + ["--planetas"])
        print(f"instructions: stars {s / 1e6:.1f} M, with --planetas {p / 1e6:.1f} M: "
              f"{(p / s - 1) * 100:+.1f} %")
        return
    ratios, stars, planets = [], [], []
    for _ in range(a.rodadas):
        s = measure(command, [], a.vezes)
        p = measure(command, ["--planetas"], a.vezes)
        stars.append(s[0])
        planets.append(p[0])
        ratios.append(p[0] / s[0] - 1)
        print(f"stars {s[0] * 1000:.1f} ms ({s[1] * 1000:.1f} wall), with --planetas "
              f"{p[0] * 1000:.1f} ms ({p[1] * 1000:.1f} wall): {ratios[-1] * 100:+.1f} %")
    print(f"median: stars {statistics.median(stars) * 1000:.1f} ms, with --planetas "
          f"{statistics.median(planets) * 1000:.1f} ms, {statistics.median(ratios) * 100:+.1f} %")


if __name__ == "__main__":
    main()
