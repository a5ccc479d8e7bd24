"""Runs ADVBENCH.COM in DOSBox (no display: SDL's dummy driver) at several fixed CPU cycle
settings and at max, and prints the picture build's time at each as the program measured it
from the BIOS tick count.

Usage: dosbox_bench.py DIR [CYCLES...]   DIR holds ADVBENCH.COM, PUTKEYS.COM, SNAPSHOT.COM
                                          (make -f src/platform/dos/dos.mk bench); CYCLES
                                          default to 3000 7800 20000 max"""

import re
import sys

import harness as h
from harness import dosbox as d


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(argv) >= 2 else 2
    directory, settings = argv[1], argv[2:] or ["3000", "7800", "20000", "max"]
    print(f"{'cycles':>8} {'builds':>7} {'ticks':>6} {'ms a build':>11}")
    for cycles in settings:
        with d.DosRun(directory, "advbench", d.dummy_env(), cycles=cycles) as run:
            try:
                code, after, _ = run.wait(timeout=600)
            except h.TestFailure as failure:
                print(f"dosbox_bench: cycles={cycles}: {failure}", file=sys.stderr)
                return 1
            line = after.rows()[0]
            found = re.match(r"ADVBENCH builds=(\d+) ticks=(\d+) us_per_build=(\d+)$", line)
            if code != 0 or not found:
                print(f"dosbox_bench: cycles={cycles}: exit code {code}, screen {line!r}",
                      file=sys.stderr)
                return 1
            builds, ticks, us = (int(g) for g in found.groups())
            print(f"{cycles:>8} {builds:>7} {ticks:>6} {us / 1000:>11.1f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
