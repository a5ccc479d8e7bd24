"""tiletest.exe's window under Wine (Xvfb, a window manager), built with the time of day
pinned: in every case the tile exact against advert-capture's at that time: in the window as
it opens (a whole multiple of 320 x 240), in a 900 x 500 window (the 4:3 picture between
black bars), in fullscreen by F11 and by Alt+Enter and back (keys the program never sees), and
at 144 DPI (still a whole multiple: Windows does not stretch a DPI-aware program); a key ends
it with 0."""

import os

import harness as h
from harness import wine

BLACK = (0, 0, 0)


class Run:
    """What the cases share: the Wine desktop, tiletest.exe and the headless run's tile."""

    def __init__(self, build_dir):
        self.tiletest = os.path.join(wine.windows_dir(build_dir), "pinned", "tiletest.exe")
        self.indices, self.palettes = wine.references(build_dir, "tiletest")
        self.desktop = wine.Desktop()
        self.xvfb = self.desktop.xvfb

    def check_tile(self, window, rect=None, what="the tile"):
        wine.check_picture(self.xvfb, window, self.indices, self.palettes, rect, what=what)
        if rect:
            check_black_outside(self.xvfb, window, rect)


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


def with_tiletest(act):
    """act(run, window) with tiletest showing its tile, then a key: exit code 0."""
    def case(build_dir, run):
        with run.desktop.in_terminal(run.tiletest) as program:
            window = run.desktop.find_window("tiletest", program.running)
            act(run, window)
            h.check(program.running(), "tiletest ended before its key")
            run.desktop.press(window, "Return")
            code = program.wait()
            h.check(code == 0, f"exit code {code} after a key, not 0: {program.text()[-300:]!r}")
    return case


def opens_at_whole_multiple(run, window):
    width, height = h.window_geometry(run.xvfb, window)[2:]
    h.check(width % 320 == 0 and width * 3 == height * 4,
            f"the window opened at {width} x {height}, no whole multiple of 320 x 240")
    run.check_tile(window)


def resized(run, window):
    h.x_tool(run.xvfb, "xdotool", "windowsize", str(window), "900", "500")
    wait_for_size(run.xvfb, window, 900, 500)
    run.check_tile(window, h.fit_picture(900, 500), "the tile in a 900 x 500 window")


def fullscreen_by(hotkey):
    def act(run, window):
        run.check_tile(window)
        before = h.window_geometry(run.xvfb, window)[2:]
        run.desktop.press(window, hotkey)
        wait_for_size(run.xvfb, window, run.xvfb.width, run.xvfb.height)
        run.check_tile(window, h.fit_picture(run.xvfb.width, run.xvfb.height), f"the tile in fullscreen by {hotkey}")
        run.desktop.press(window, hotkey)
        wait_for_size(run.xvfb, window, *before)
        run.check_tile(window, what=f"the tile back from fullscreen by {hotkey}")
    return act


def at_144_dpi(build_dir, run):
    run.desktop.prefix.set_dpi(144)
    with_tiletest(opens_at_whole_multiple)(build_dir, run)


CASES = [
    ("the window as it opens", with_tiletest(opens_at_whole_multiple)),
    ("a 900 x 500 window", with_tiletest(resized)),
    ("fullscreen by F11", with_tiletest(fullscreen_by("F11"))),
    ("fullscreen by Alt+Enter", with_tiletest(fullscreen_by("alt+Return"))),
    ("144 DPI", at_144_dpi),  # last: it changes the prefix's DPI for good
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=Run)
