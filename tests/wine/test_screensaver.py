"""advert.scr under Wine (Xvfb, a window manager), built with the time of day pinned: /s
covers the screen with the show loop, exact against advert-capture's at that time; a jitter
of the mouse by two dots leaves it running, a move further ends it with 0, and so do a key
(with /S, as Windows spells it too) and a click; /c shows its "no settings" box, which Return closes (0);
/p draws the preview, exact, into the window it is given, here one of the same process (Wine
draws into no other process's window), and ends with 0 when that window closes."""

import os
import subprocess

import harness as h
from harness import wine


class Run:
    """What the cases share: the Wine desktop, the screensaver and the headless run's picture."""

    def __init__(self, build_dir):
        windows = wine.windows_dir(build_dir)
        self.saver = os.path.join(windows, "pinned", "advert.scr")
        self.preview_host = os.path.join(windows, "tests", "preview-host.exe")
        self.indices, self.palettes = wine.references(build_dir, "advert")
        self.desktop = wine.Desktop()
        self.xvfb = self.desktop.xvfb

    def check_show_loop(self, window, rect, what):
        wine.check_picture(self.xvfb, window, self.indices, self.palettes, rect, what=what)

    def mouse(self, x, y):
        h.x_tool(self.xvfb, "xdotool", "mousemove", "--sync", str(x), str(y))


def running(program, *args):
    """A case with the program started (in the background) and its process."""
    def wrap(act):
        def case(build_dir, run):
            process = run.desktop.start(getattr(run, program), *args)
            try:
                act(run, process, lambda: process.poll() is None)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
        return case
    return wrap


def wait_code(process, what):
    try:
        code = process.wait(h.TIMEOUT)
    except subprocess.TimeoutExpired:
        raise h.TestFailure(f"it did not end after {what}")
    h.check(code == 0, f"exit code {code} after {what}, not 0")


@running("saver", "/s")
def mouse_moves(run, process, alive):
    run.mouse(640, 512)
    window = run.desktop.find_window("advert", alive)
    screen = h.fit_picture(run.xvfb.width, run.xvfb.height)
    run.check_show_loop(window, screen, "the screensaver's show loop")
    for x, y in ((642, 514), (638, 511)):
        run.mouse(x, y)
        run.check_show_loop(window, screen, "the show loop after a jitter")
        h.check(alive(), f"a jitter of the mouse to {x}, {y} ended the screensaver")
    run.mouse(760, 600)
    wait_code(process, "the mouse moved")


@running("saver", "/S")
def key(run, process, alive):
    window = run.desktop.find_window("advert", alive)
    run.check_show_loop(window, h.fit_picture(run.xvfb.width, run.xvfb.height), "the screensaver by /S")
    run.desktop.press(window, "a")
    wait_code(process, "a key")


@running("saver", "/s")
def click(run, process, alive):
    window = run.desktop.find_window("advert", alive)
    run.check_show_loop(window, h.fit_picture(run.xvfb.width, run.xvfb.height), "the screensaver's show loop")
    h.x_tool(run.xvfb, "xdotool", "click", "1")
    wait_code(process, "a click")


@running("saver", "/c")
def settings(run, process, alive):
    box = run.desktop.find_window("Corvisham advert", alive)
    run.desktop.press(box, "Return")
    wait_code(process, "Return in the settings box")


@running("preview_host")
def preview(run, process, alive):
    window = run.desktop.find_window("preview host", alive)
    run.check_show_loop(window, None, "the preview")
    run.desktop.press(window, "alt+F4")
    wait_code(process, "its parent window closed")


CASES = [
    ("/s: a jitter of the mouse, then a move", mouse_moves),
    ("/S: a key", key),
    ("/s: a click", click),
    ("/c: the settings box", settings),
    ("/p: the preview in a window of the same process", preview),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=Run)
