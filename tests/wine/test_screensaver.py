"""advert.scr under Wine (Xvfb, a window manager), built with the time of day pinned: /s
covers the screen with the show loop, exact against advert-capture's at that time; a jitter
of the mouse by two dots leaves it running, a move further ends it with 0, and so does a key;
/c shows its "no settings" box, which Return closes (0); /p draws the preview into the window
it is given, here one of the same process (Wine draws into no other process's window), and
ends with 0 when that window closes."""

import os
import tempfile

import harness as h
from harness import wine


def start(prefix, xvfb, program, *args):
    process = prefix.start(program, *args, xvfb=xvfb)
    return process, (lambda: process.poll() is None)


def wait_code(process, what):
    try:
        code = process.wait(h.TIMEOUT)
    except Exception:
        raise h.TestFailure(f"the screensaver did not end after {what}")
    h.check(code == 0, f"exit code {code} after {what}, not 0")


def test(build_dir):
    windows = wine.windows_dir(build_dir)
    saver = os.path.join(windows, "pinned", "advert.scr")
    preview_host = os.path.join(windows, "tests", "preview-host.exe")
    indices, palettes = wine.references(build_dir, "advert")
    with wine.Prefix() as prefix, h.Xvfb() as xvfb, tempfile.TemporaryDirectory() as home, \
            h.WindowManager(xvfb, home):
        screen = h.fit_picture(xvfb.width, xvfb.height)
        mouse = lambda x, y: h.x_tool(xvfb, "xdotool", "mousemove", "--sync", str(x), str(y))

        # /s: the whole screen; a jitter does not end it, a move does.
        mouse(640, 512)
        process, running = start(prefix, xvfb, saver, "/s")
        try:
            window = wine.find_window(xvfb, "advert", running)
            wine.check_picture(xvfb, window, indices, palettes, screen, what="the screensaver's show loop")
            mouse(642, 514)
            wine.check_picture(xvfb, window, indices, palettes, screen, what="the show loop after a jitter")
            h.check(running(), "a jitter of two dots ended the screensaver")
            mouse(760, 600)
            wait_code(process, "the mouse moved")
        finally:
            process.kill()

        # /S, as Windows spells it too: a key ends it.
        process, running = start(prefix, xvfb, saver, "/S")
        try:
            window = wine.find_window(xvfb, "advert", running)
            wine.check_picture(xvfb, window, indices, palettes, screen, what="the screensaver by /S")
            h.press(xvfb, window, "a")
            wait_code(process, "a key")
        finally:
            process.kill()

        # /c: the settings, which are none.
        process, running = start(prefix, xvfb, saver, "/c")
        try:
            box = wine.find_window(xvfb, "Corvisham advert", running)
            h.press(xvfb, box, "Return")
            wait_code(process, "Return in the settings box")
        finally:
            process.kill()

        # /p: the preview in a window of the same process, which closing ends.
        process, running = start(prefix, xvfb, preview_host)
        try:
            window = wine.find_window(xvfb, "preview host", running)
            wine.check_picture(xvfb, window, indices, palettes, what="the preview")
            h.press(xvfb, window, "alt+F4")
            wait_code(process, "its parent window closed")
        finally:
            process.kill()


if __name__ == "__main__":
    h.run_test(test)
