"""TILETEST.COM in QEMU on SeaBIOS and SeaVGABIOS, booted by the test loader, on the standard
and the Cirrus VGA (and the standard one with the retrace bit flipping at every read): its
tile equals advert-capture's still byte for byte through the still's own registers; a key
ends it with 0 in text mode, the screen as the headless run leaves it; Ctrl+Scroll Lock, and
Ctrl+Pause with the keyboard controller throttled as a real one, end it with 255 in graphics
mode (Ctrl+Scroll Lock through QEMU's unthrottled controller); each way the vectors it took
are given back."""

import os
import tempfile

import harness as h
from harness import dosbox as d
from harness import qemu as q


def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        tile, registers = d.capture_still(build_dir, work, "tiletest", "show")
        code, screen = d.headless_screen(build_dir, work, "tiletest", d.ENTER)
        h.check(code == 0, f"the headless run ended with {code}")
    return {"tile": tile, "registers": registers, "screen": screen}


def wait_for_tile(machine, refs):
    def judge(_ticks, shown):
        wrong = [i for i in shown if shown[i] != refs["registers"][i]]
        return (None, f"registers {wrong[:5]} differ from the headless ones") if wrong else (True, None)

    q.wait_for_dump(machine, refs["tile"], "the tile", judge)


def key_run(vga, precise=True):
    def case(build_dir, refs):
        with q.Machine(os.path.join(build_dir, "dos-pinned"), "tiletest", vga, precise) as m:
            wait_for_tile(m, refs)
            m.keys("x")
            screen = m.wait_for_exit(timeout=120)
            h.check(screen.code == 0, f"exit code {screen.code} after a key, not 0")
            d.compare_screens(screen, refs["screen"], "the screen after a key")
            q.check_vectors_restored(screen, "after a key")
    return case


def break_run(vga, keys, throttle):
    def case(build_dir, refs):
        with q.Machine(os.path.join(build_dir, "dos-pinned"), "tiletest", vga,
                       throttle=throttle) as m:
            wait_for_tile(m, refs)
            m.keys(*keys)
            screen = m.wait_for_exit(timeout=120)
            what = "+".join(keys)
            h.check(screen.code == 255, f"exit code {screen.code} after {what}, not 255")
            h.check(screen.mode == 0x13, f"video mode {screen.mode:#x} after {what}, not the "
                                         "graphics mode it was in")
            q.check_vectors_restored(screen, f"after {what}")
    return case


CASES = [
    ("std-key", key_run("std")),
    ("cirrus-key", key_run("cirrus")),
    ("std-lying-key", key_run("std", precise=False)),
    ("std-ctrl-scroll-lock", break_run("std", ("ctrl", "scroll_lock"), False)),
    ("cirrus-ctrl-pause-throttled", break_run("cirrus", ("ctrl", "pause"), True)),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
