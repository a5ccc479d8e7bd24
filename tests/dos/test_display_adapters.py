"""The DOS programs on PCs of other display adapters, in DOSBox: on a Hercules, an EGA or a
CGA they say in one line that they need a VGA and end at once with exit code 1, taking no
vector; on a plain VGA (DOSBox's vgaonly) they run as on its SVGA: ADVERT.COM reads the Esc
typed ahead and ends with 0 on the headless closing screen, TILETEST.COM takes its key. And
where the retrace never comes (a Hercules whose BIOS is made to claim a VGA by FAKEVGA.COM),
ADVERT.COM's retrace waits give up in time: it goes through its whole sequence, reads the
Esc typed ahead and ends with 0 instead of hanging."""

import os
import tempfile

import harness as h
from harness import dosbox as d

REFUSAL = "This program needs a VGA display."


def check_refused(dos_dir, program, machine):
    what = f"{program} on {machine}"
    # No key is typed: a program that ran instead of refusing would wait in its show loop
    # or for its key until the time-out.
    with d.DosRun(dos_dir, program, d.dummy_env(), machine=machine) as run:
        code, after, before = run.wait(timeout=60)
        h.check(code == 1, f"{what}: exit code {code}, not 1")
        # The screen as it was before, with the one line written at the cursor and the
        # screen scrolled up when that was the last row.
        row = before.cursor[0]
        expected = before.rows()[:row] + [REFUSAL] + before.rows()[row + 1:] + [""]
        expected = expected[len(expected) - 25:] if row == 24 else expected[:25]
        h.check(after.rows() == expected,
                f"{what}: the screen became {after.rows()[max(row - 2, 0):]!r}, not the one "
                f"line {REFUSAL!r} at the cursor")
        h.check(after.cursor == (min(row + 1, 24), 0),
                f"{what}: the cursor is at {after.cursor}, not at the start of the next line")
        d.check_vectors_restored(before, after, what)


def test(build_dir):
    dos_dir = os.path.join(build_dir, "dos-pinned")
    for machine in ("hercules", "ega", "cga"):
        for program in ("advert", "tiletest"):
            check_refused(dos_dir, program, machine)
    # About 400 retrace waits of at most two BIOS ticks each: some 45 s.
    with d.DosRun(dos_dir, "advert", d.dummy_env(), keys=[d.ESC], machine="hercules",
                  before=["FAKEVGA"]) as run:
        code, _, _ = run.wait(timeout=240)
        h.check(code == 0, f"advert with no retrace: exit code {code}, not 0")
    with tempfile.TemporaryDirectory() as work:
        for program, key in (("advert", d.ESC), ("tiletest", d.ENTER)):
            code, screen = d.headless_screen(build_dir, work, program, key)
            h.check(code == 0, f"the headless {program} ended with {code}")
            with d.DosRun(dos_dir, program, d.dummy_env(), keys=[key], machine="vgaonly") as run:
                code, after, before = run.wait(timeout=120)
                h.check(code == 0, f"{program} on vgaonly: exit code {code}, not 0")
                d.compare_screens(after, screen, f"{program} on vgaonly: the last screen")
                d.check_vectors_restored(before, after, f"{program} on vgaonly")


if __name__ == "__main__":
    h.run_test(test)
