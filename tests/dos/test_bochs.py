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

PAUSE_S = 0.200
ESC_TO_EXIT_S = 2.94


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
        h.check(screen.code == 0, f"exit code {screen.code} after Esc, not 0")
        d.compare_screens(screen, refs["closing"], "the screen after Esc")
        q.check_vectors_restored(screen, "after Esc")
        esc = m.events("key 011b")
        h.check(esc, "the loader saw no Esc read")
        lasted = screen.exit_time.seconds - esc[-1].seconds
        print(f"  Esc to the exit: {lasted:.3f} s", flush=True)
        h.check(abs(lasted - ESC_TO_EXIT_S) < 0.25,
                f"Esc to the exit took {lasted:.3f} s of the guest's time, not about "
                f"{ESC_TO_EXIT_S} s")
        delay, text_mode = m.events("watch"), m.events("set mode 03")
        h.check(delay and text_mode, f"the loader saw no delay ({delay}) or no return to text "
                                     f"mode ({text_mode})")
        pause = text_mode[-1].seconds - delay[0].seconds
        print(f"  the pause before the closing screen: {pause * 1000:.1f} ms", flush=True)
        h.check(abs(pause - PAUSE_S) <= 0.030,
                f"the pause before the closing screen lasted {pause * 1000:.1f} ms of the "
                f"guest's time, not {PAUSE_S * 1000:.0f} +- 30 ms")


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
