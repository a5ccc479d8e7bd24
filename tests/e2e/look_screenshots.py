"""Makes the crt look's window pictures of docs/: advert's show loop (the build's pinned one)
in a 1600 x 1200 window on the CPU path, sharp and then, after F12, crt, side by side reduced four times
(look-window.png), and a 400 x 300 piece of each at 1:1, where the crt look's 400 lines show
(look-window-crop.png).

    PYTHONPATH=tests python3 tests/e2e/look_screenshots.py --build-dir BUILD [--out-dir docs]
"""

import os
import sys

import harness as h
from harness.picture_sheets import reduced, side_by_side
from harness.programs import check_picture

SIZE = (1600, 1200)
CROP = (560, 420, 400, 300)  # x, y, width, height of the 1:1 piece: the logo's edge and the landscape


def row_light(image, y):
    return sum(image.rows[y])


def looks(build_dir, xvfb):
    """The window's picture in the show loop, sharp once its canvas checks out, then crt a
    moment later (F12), the palette a step or two on."""
    env = xvfb.env()
    env["CORVISHAM_DRAWING"] = "cpu"
    with h.TerminalProgram(os.path.join(build_dir, "pinned", "advert"), env) as program:
        window = h.find_window(xvfb, program)
        h.x_tool(xvfb, "xdotool", "windowmove", "--sync", str(window), "0", "0")
        h.x_tool(xvfb, "xdotool", "windowsize", "--sync", str(window), str(SIZE[0]), str(SIZE[1]))
        h.wait_until(lambda: h.window_geometry(xvfb, window) == (0, 0) + SIZE, what="the window's size")
        h.eventually(lambda: check_picture(h.canvas_pixels(h.screenshot(xvfb, window), h.fit_picture(*SIZE))),
                     interval=0.1)
        sharp = h.screenshot(xvfb, window)
        h.press(xvfb, window, "F12")
        # Rows 600 and 601 show one canvas row; in the crt look 601 is a line's centre, 600 its edge.
        crt = h.wait_until(lambda: (lambda i: i if row_light(i, 601) > 1.1 * row_light(i, 600) else None)(
            h.screenshot(xvfb, window)), what="the crt look after F12")
        h.press(xvfb, window, "Escape")
        program.wait()
        return sharp, crt


def main():
    build_dir, out_dir = h.docs_picture_args(__doc__)
    with h.Xvfb(1700, 1300) as xvfb:
        sharp, crt = looks(build_dir, xvfb)
    h.write_png(side_by_side(reduced(sharp, 4), reduced(crt, 4)), os.path.join(out_dir, "look-window.png"))
    h.write_png(side_by_side(sharp.crop(*CROP), crt.crop(*CROP)), os.path.join(out_dir, "look-window-crop.png"))


if __name__ == "__main__":
    try:
        main()
    except h.TestFailure as failure:
        print(f"look_screenshots: {failure}", file=sys.stderr)
        sys.exit(1)
