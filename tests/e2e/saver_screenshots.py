"""Makes the screensaver's screenshot of docs/: advert-saver run by the real xscreensaver
daemon (as an ordinary user) on a 960 x 600 screen, its show loop letterboxed full screen.

    PYTHONPATH=tests python3 tests/e2e/saver_screenshots.py --build-dir BUILD [--out-dir docs]
"""

import os
import tempfile

import harness as h
from harness import xscreensaver as s

SIZE = (960, 600)
PICTURE = (80, 0, 800, 600)  # the 4:3 picture on that screen, bars left and right


def main():
    build_dir, out_dir = h.docs_picture_args(__doc__)
    with tempfile.TemporaryDirectory() as work:
        indices, palettes = s.reference(build_dir, work)
    with h.Xvfb(*SIZE) as xvfb, s.Daemon(xvfb, s.pinned_saver(build_dir)) as daemon:
        daemon.command("-activate")
        grab = lambda: h.canvas_pixels(h.screenshot(xvfb), PICTURE)
        s.wait_for_picture(grab, indices, palettes, "the show loop full screen")
        h.write_png(h.screenshot(xvfb), os.path.join(out_dir, "screensaver.png"))
        daemon.command("-deactivate")


if __name__ == "__main__":
    main()
