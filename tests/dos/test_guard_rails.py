"""A DOS program given less than its 64 KB segment (a resident program keeps all but 40 KB)
says so in one line and ends with exit code 1, taking no vector; with the memory back it
runs. (No emulator at hand runs a CPU older than the 386, whose refusal takes the same path.)"""

import os

import harness as h
from harness import dosbox as d

REFUSAL = "This program needs 64 KB of free memory."


def test(build_dir):
    dos_dir = os.path.join(build_dir, "dos-pinned")
    for program in ("advert", "tiletest"):
        with d.DosRun(dos_dir, program, d.dummy_env(), before=["SQUEEZE"]) as run:
            code, after, before = run.wait(timeout=120)
            h.check(code == 1, f"{program} in 40 KB: exit code {code}, not 1")
            # The screen as it was before, with the one line written at the cursor.
            expected = before.rows()
            expected[before.cursor[0]] = REFUSAL
            h.check(after.rows() == expected,
                    f"{program} in 40 KB: the screen became {after.rows()[:before.cursor[0] + 2]!r}, "
                    f"not the one line {REFUSAL!r} at row {before.cursor[0] + 1}")
            h.check(after.cursor == (before.cursor[0] + 1, 0),
                    f"{program} in 40 KB: the cursor is at {after.cursor}, not on the next line")
            d.check_vectors_restored(before, after, f"{program} in 40 KB")


if __name__ == "__main__":
    h.run_test(test)
