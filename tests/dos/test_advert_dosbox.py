"""ADVERT.COM in DOSBox under Xvfb: its show-loop picture equals advert-capture's still byte
for byte through a palette of the headless show loop; Esc ends it with 0 and the closing
screen's 80 x 25 cells equal the headless ones; Ctrl+Pause in the show loop ends it with 255,
leaving the picture with "^C" on it as the headless run leaves it; either way the vectors it
took are given back."""

import os
import tempfile

import harness as h
from harness import dosbox as d


def test(build_dir):
    dos_dir = os.path.join(build_dir, "dos-pinned")
    with tempfile.TemporaryDirectory() as work:
        still, _ = d.capture_still(build_dir, work, "advert", "show")
        palettes = d.show_loop_palettes(build_dir, work)
        code, closing = d.headless_screen(build_dir, work, "advert", d.ESC)
        h.check(code == 0, f"the headless run ended with {code}")
        code, _, broken = d.headless_run(build_dir, work, "advert", "break:203")
        h.check(code == 255, f"the headless run with a Ctrl-Break ended with {code}")
        h.check(broken != still, "the headless Ctrl-Break left the picture as it was")

        with h.Xvfb() as xvfb:
            with d.DosRun(dos_dir, "advert", xvfb.env()) as run:
                window = run.window(xvfb)
                d.wait_for_picture(run, xvfb, window, still,
                                   lambda registers: tuple(registers) in palettes,
                                   "advert's show loop in DOSBox")
                d.check_key_ends_run(run, xvfb, window, "Escape", closing, "Esc")

            # DOSBox stays afterwards, showing the picture with the BIOS's "^C" on it.
            with d.DosRun(dos_dir, "advert", xvfb.env(), hold=True) as run:
                window = run.window(xvfb)
                d.wait_for_picture(run, xvfb, window, still,
                                   lambda registers: tuple(registers) in palettes,
                                   "advert's show loop in DOSBox")
                h.press(xvfb, window, "ctrl+Pause")
                code, after, before = run.held()
                h.check(code == 255, f"exit code {code} after Ctrl+Pause, not 255")
                h.check(after.mode == 0x13, f"video mode {after.mode:#x} after Ctrl-Break, "
                                            "not the graphics mode it was in")
                d.check_vectors_restored(before, after, "after Ctrl-Break")
                _, _, pixels, _ = run.screenshot(xvfb, window)
                h.check(pixels == broken, "the picture left after Ctrl-Break differs from the "
                                          "headless one (\"^C\" at the top left): "
                                          + d.first_difference(pixels, broken))


if __name__ == "__main__":
    h.run_test(test)
