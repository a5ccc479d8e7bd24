"""Makes the window screenshots of docs/: advert's show loop in a window of another shape than
4:3 (letterboxed) and in fullscreen, on a 1280 x 720 desktop (Xvfb with a window manager).

    PYTHONPATH=tests python3 tests/e2e/window_screenshots.py --build-dir BUILD [--out-dir docs]
"""

import os
import sys
import tempfile

import harness as h
from harness.programs import check_picture


def main():
    build_dir, out_dir = h.docs_picture_args(__doc__)
    advert = os.path.join(build_dir, "advert")
    with h.Xvfb(1280, 720) as xvfb, tempfile.TemporaryDirectory() as home, \
            h.WindowManager(xvfb, home), h.TerminalProgram(advert, xvfb.env()) as program:
        window = h.find_window(xvfb, program)
        h.x_tool(xvfb, "xdotool", "windowsize", str(window), "900", "500")
        h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == (900, 500), what="the resize")
        check_show_loop_at(xvfb, window, h.fit_picture(900, 500))
        h.write_png(h.screenshot(xvfb, window), os.path.join(out_dir, "window-letterbox.png"))

        h.press(xvfb, window, "F11")
        h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == (1280, 720), what="fullscreen")
        check_show_loop_at(xvfb, None, h.fit_picture(1280, 720))
        h.write_png(h.screenshot(xvfb), os.path.join(out_dir, "window-fullscreen.png"))
        h.press(xvfb, window, "Escape")
        program.wait()


def check_show_loop_at(xvfb, window, rect):
    h.eventually(lambda: check_picture(h.canvas_pixels(h.screenshot(xvfb, window), rect)),
                 interval=0.1)


if __name__ == "__main__":
    try:
        main()
    except h.TestFailure as failure:
        print(f"window_screenshots: {failure}", file=sys.stderr)
        sys.exit(1)
