"""Makes the terminal screenshots of docs/: advert's show loop drawn in xterm (Xvfb, a 5 x 8
font) at 320 x 120 cells, the whole picture, and at 160 x 60, sampled; the programs of the
build's pinned/ folder, each cell checked against advert-capture's canvas before the shot.

    PYTHONPATH=tests python3 tests/e2e/terminal_screenshots.py --build-dir BUILD [--out-dir docs]
"""

import os
import sys
import tempfile

import harness as h
from harness import terminal as t


def main():
    build_dir, out_dir = h.docs_picture_args(__doc__)
    advert = os.path.join(build_dir, "pinned", "advert")
    with tempfile.TemporaryDirectory() as work, h.Xvfb(1700, 1000) as xvfb:
        indices, palettes = t.capture(build_dir, work, "advert")
        for columns, rows, name in ((320, 120, "terminal-xterm.png"), (160, 60, "terminal-small.png")):
            with t.Xterm(xvfb, advert, columns, rows, work) as xterm:
                def shot():
                    image = xterm.still_screenshot()
                    t.check_cells(image, indices, palettes, f"advert at {columns} x {rows}")
                    return image
                h.write_png(h.eventually(shot, interval=0.2), os.path.join(out_dir, name))
                xterm.press("Escape")
                xterm.ended()


if __name__ == "__main__":
    try:
        main()
    except h.TestFailure as failure:
        print(f"terminal_screenshots: {failure}", file=sys.stderr)
        sys.exit(1)
