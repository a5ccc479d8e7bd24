"""ADVERT.COM and TILETEST.COM in Bochs, a second real BIOS (the Bochs BIOS, whose timer runs
in mode 2 as SeaBIOS's does) and VGA BIOS (the LGPL VGABIOS), booted by the test loader in
Bochs's window under Xvfb: Esc, typed during the intro, ends advert at its show loop with 0,
about 2.94 s of the guest's time after the show loop read it, after a pause of 200 +- 30 ms
before a closing screen whose cells equal the headless run's; Ctrl+Scroll Lock ends it with
255 in graphics mode; a key ends tiletest with 0 and the headless screen. Each run gives
back the vectors it took."""

import os
import tempfile

import harness as h
from harness import bochs as b
from harness import dosbox as d
from harness import qemu as q

def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        code, closing = d.headless_screen(build_dir, work, "advert", d.ESC)
        h.check(code == 0, f"the headless advert run ended with {code}")
        code, tile_screen = d.headless_screen(build_dir, work, "tiletest", d.ENTER)
        h.check(code == 0, f"the headless tiletest run ended with {code}")
    return {"closing": closing, "tile_screen": tile_screen}


def dos_dir(build_dir):
    return os.path.join(build_dir, "dos-pinned")


def advert_esc(build_dir, refs):
    with h.Xvfb() as xvfb, b.Machine(dos_dir(build_dir), "advert", xvfb,
                                     watch="platform::delay") as m:
        m.wait_for_line("set mode 13", timeout=120)
        m.press("Escape")
        screen = m.wait_for_exit(timeout=240)
        q.check_advert_esc_ending(m, screen, refs["closing"])


def advert_break(build_dir, refs):
    with h.Xvfb() as xvfb, b.Machine(dos_dir(build_dir), "advert", xvfb) as m:
        m.wait_for_line("set mode 13", timeout=120)
        m.press("ctrl+Scroll_Lock")
        screen = m.wait_for_exit(timeout=240)
        h.check(screen.code == 255, f"exit code {screen.code} after Ctrl+Scroll Lock, not 255")
        h.check(screen.mode == 0x13, f"video mode {screen.mode:#x} after Ctrl+Scroll Lock, not "
                                     "the graphics mode it was in")
        q.check_vectors_restored(screen, "after Ctrl+Scroll Lock")


def tiletest_key(build_dir, refs):
    with h.Xvfb() as xvfb, b.Machine(dos_dir(build_dir), "tiletest", xvfb) as m:
        m.wait_for_line("set mode 13", timeout=120)
        m.press("x")
        screen = m.wait_for_exit(timeout=120)
        h.check(screen.code == 0, f"exit code {screen.code} after a key, not 0")
        d.compare_screens(screen, refs["tile_screen"], "the screen after a key")
        q.check_vectors_restored(screen, "after a key")


CASES = [
    ("advert-esc", advert_esc),
    ("advert-ctrl-scroll-lock", advert_break),
    ("tiletest-key", tiletest_key),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
