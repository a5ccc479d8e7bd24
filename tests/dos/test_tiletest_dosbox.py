"""TILETEST.COM in DOSBox under Xvfb: its tile equals advert-capture's still byte for byte,
palette included; a key ends it with 0 in text mode, the screen as the headless run leaves
it; Ctrl+Pause or Ctrl+Scroll Lock, while it waits halted for its key, ends it with 255 in
graphics mode; each way the vectors it took are given back."""

import os
import tempfile

import harness as h
from harness import dosbox as d


def test(build_dir):
    dos_dir = os.path.join(build_dir, "dos-pinned")
    with tempfile.TemporaryDirectory() as work:
        tile, registers = d.capture_still(build_dir, work, "tiletest", "show")
        code, screen = d.headless_screen(build_dir, work, "tiletest", d.ENTER)
        h.check(code == 0, f"the headless run ended with {code}")

        with h.Xvfb() as xvfb:
            with d.DosRun(dos_dir, "tiletest", xvfb.env()) as run:
                window = run.window(xvfb)
                d.wait_for_picture(run, xvfb, window, tile, lambda seen: seen == registers,
                                   "tiletest's tile in DOSBox")
                d.check_key_ends_run(run, xvfb, window, "x", screen, "a key")

            for keys in ("ctrl+Pause", "ctrl+Scroll_Lock"):
                with d.DosRun(dos_dir, "tiletest", xvfb.env()) as run:
                    window = run.window(xvfb)
                    d.wait_for_picture(run, xvfb, window, tile, lambda seen: seen == registers,
                                       "tiletest's tile in DOSBox")
                    h.press(xvfb, window, keys)
                    code, after, before = run.wait()
                    h.check(code == 255, f"exit code {code} after {keys}, not 255")
                    h.check(after.mode == 0x13, f"video mode {after.mode:#x} after {keys}, "
                                                "not the graphics mode it was in")
                    d.check_vectors_restored(before, after, f"after {keys}")


if __name__ == "__main__":
    h.run_test(test)
