"""The terminal video in a real terminal: Debian's xterm under Xvfb with a 5 x 8 bitmap font,
the programs built with their time of day pinned and no display of their own. At 320 x 120
cells every cell's two halves carry the exact colours of advert-capture's show-loop canvas
through one of the show loop's palettes (as the web page's test compares); resized to 160 x
60 the picture is sampled; Esc ends advert with 0 and the closing screen in the terminal,
^C with 255, each with the terminal's modes as they were (stty -a) and its palette reset;
tiletest shows its tile in a 160 x 60 xterm, sampled, and whole once the xterm is made
320 x 120, and a key ends it with 0."""

import os
import tempfile

import harness as h
from harness import terminal as t
from test_advert import check_closing_screen


def check_palette_reset(log, what):
    """After the last palette entry set, every entry reset and the normal screen back."""
    h.check(log.rfind(b"\x1b]4;") < log.rfind(b"\x1b]104") < log.rfind(b"\x1b[?1049l"),
            f"after {what} the palette is not reset before the normal screen comes back")


def wait_for_cells(xterm, indices, palettes, what):
    """Waits until xterm's cells show the canvas in one of the palettes."""
    h.eventually(lambda: t.check_cells(xterm.still_screenshot(), indices, palettes, what), interval=0.2)


def test(build_dir):
    advert = os.path.join(build_dir, "pinned", "advert")
    tiletest = os.path.join(build_dir, "pinned", "tiletest")
    with tempfile.TemporaryDirectory() as work:
        show_indices, show_palettes = t.capture(build_dir, work, "advert")
        tile_indices, tile_palettes = t.capture(build_dir, work, "tiletest")
        with h.Xvfb(1700, 1000) as xvfb:
            with t.Xterm(xvfb, advert, 320, 120, work) as xterm:
                wait_for_cells(xterm, show_indices, show_palettes, "advert at 320 x 120")
                h.x_tool(xvfb, "xdotool", "windowsize", str(xterm.window), "800", "480")
                wait_for_cells(xterm, show_indices, show_palettes, "advert resized to 160 x 60")
                xterm.press("Escape")
                code, log = xterm.ended()
                h.check(code == 0, f"exit code {code} after Esc, not 0")
                check_palette_reset(log, "Esc")
                check_closing_screen(log)

            with t.Xterm(xvfb, advert, 320, 120, work) as xterm:
                wait_for_cells(xterm, show_indices, show_palettes, "advert before ^C")
                xterm.press("ctrl+c")
                code, log = xterm.ended()
                h.check(code == 255, f"exit code {code} after ^C, not 255")
                h.check(b"Call" not in log, "^C in the show loop reached the closing screen")
                check_palette_reset(log, "^C")
                h.check_terminal_restored(log)

            # tiletest in a smaller xterm, then one made larger while it waits.
            with t.Xterm(xvfb, tiletest, 160, 60, work) as xterm:
                wait_for_cells(xterm, tile_indices, tile_palettes, "tiletest's tile at 160 x 60")
                h.x_tool(xvfb, "xdotool", "windowsize", str(xterm.window), "1600", "960")
                wait_for_cells(xterm, tile_indices, tile_palettes, "tiletest's tile resized to 320 x 120")
                xterm.press("x")
                code, log = xterm.ended()
                h.check(code == 0, f"exit code {code} after a key in tiletest, not 0")


if __name__ == "__main__":
    h.run_test(test)
