"""tiletest.exe's window under Wine (Xvfb, a window manager), built with the time of day
pinned: the tile exact against advert-capture's at that time in the window as it opens, in a
900 x 500 window (the 4:3 picture between black bars), fullscreen by F11 and by Alt+Enter and
back (keys the program never sees), at 144 DPI (the window still a whole multiple of
320 x 240: Windows does not stretch a DPI-aware program); a key ends it with 0."""

import os
import tempfile

import harness as h
from harness import wine

BLACK = (0, 0, 0)


def wait_for_size(xvfb, window, width, height):
    h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == (width, height),
                 what=f"the window to become {width} x {height}")


def check_black_outside(xvfb, window, rect):
    image = h.screenshot(xvfb, window)
    x0, y0, width, height = rect
    for y in range(0, image.height, 5):
        for x in range(0, image.width, 5):
            inside = x0 <= x < x0 + width and y0 <= y < y0 + height
            h.check(inside or image.at(x, y) == BLACK, f"the letterbox is not black at {x}, {y}")


def check_key_ends(program, xvfb, window):
    h.press(xvfb, window, "Return")
    code = program.wait()
    h.check(code == 0, f"exit code {code} after a key, not 0: {program.text()[-300:]!r}")


def test(build_dir):
    tiletest = os.path.join(wine.windows_dir(build_dir), "pinned", "tiletest.exe")
    indices, palettes = wine.references(build_dir, "tiletest")
    with wine.Prefix() as prefix, h.Xvfb() as xvfb, tempfile.TemporaryDirectory() as home, \
            h.WindowManager(xvfb, home):
        with prefix.in_terminal(tiletest, xvfb) as program:
            window = wine.find_window(xvfb, "tiletest", program.running)
            width, height = h.window_geometry(xvfb, window)[2:]
            h.check(width % 320 == 0 and width * 3 == height * 4,
                    f"the window opened at {width} x {height}, no whole multiple of 320 x 240")
            wine.check_picture(xvfb, window, indices, palettes, what="the tile")

            h.x_tool(xvfb, "xdotool", "windowsize", str(window), "900", "500")
            wait_for_size(xvfb, window, 900, 500)
            wine.check_picture(xvfb, window, indices, palettes, h.fit_picture(900, 500),
                               what="the tile in a 900 x 500 window")
            check_black_outside(xvfb, window, h.fit_picture(900, 500))

            for hotkey in ("F11", "alt+Return"):
                h.press(xvfb, window, hotkey)
                wait_for_size(xvfb, window, xvfb.width, xvfb.height)
                rect = h.fit_picture(xvfb.width, xvfb.height)
                wine.check_picture(xvfb, window, indices, palettes, rect, what=f"the tile in fullscreen by {hotkey}")
                check_black_outside(xvfb, window, rect)
                h.press(xvfb, window, hotkey)
                wait_for_size(xvfb, window, 900, 500)
                h.check(program.running(), f"{hotkey} reached the program as a key")
            check_key_ends(program, xvfb, window)

        prefix.set_dpi(144)
        with prefix.in_terminal(tiletest, xvfb) as program:
            window = wine.find_window(xvfb, "tiletest", program.running)
            width, height = h.window_geometry(xvfb, window)[2:]
            h.check(width % 320 == 0 and width * 3 == height * 4,
                    f"at 144 DPI the window opened at {width} x {height}, no whole multiple of 320 x 240")
            wine.check_picture(xvfb, window, indices, palettes, what="the tile at 144 DPI")
            check_key_ends(program, xvfb, window)


if __name__ == "__main__":
    h.run_test(test)
