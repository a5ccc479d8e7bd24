"""Makes the DOSBox screenshots of docs/ with DOSBox's own Ctrl+F5: ADVERT.COM's show loop
(320 x 200, the live palette) and the closing screen it leaves after Esc (640 x 400).

    make -f src/platform/dos/dos.mk DOS_BUILD=DIR DOS_TIME=12:34:56.78 all test-helpers
    PYTHONPATH=tests python3 tests/dos/dosbox_screenshots.py --dos-dir DIR [--out-dir docs]

The folder needs the test helpers SNAPSHOT.COM and HOLD.COM beside ADVERT.COM; `make
docs-pictures` does all this."""

import os
import sys
import time

import harness as h
from harness import dosbox as d


def main():
    dos_dir, out_dir = h.docs_picture_args(__doc__, "--dos-dir")
    with h.Xvfb() as xvfb, d.DosRun(dos_dir, "advert", xvfb.env(), hold=True) as run:
        window = run.window(xvfb)
        # The show loop: the first picture with every rotating register lit.
        h.wait_until(lambda: all(any(c) for c in run.screenshot(xvfb, window)[3][2:]),
                     timeout=90, interval=0.5, what="the show loop")
        time.sleep(1.0)
        run.screenshot(xvfb, window, keep=os.path.join(out_dir, "dos-show-loop.png"))
        h.press(xvfb, window, "Escape")
        run.wait_for_file("AFTER.BIN")
        # The text screen, 640 x 400 (a slow Ctrl+F5 of the show loop can still come in first),
        # taken while the blinking cursor is off, so that the same run gives the same picture.
        closing = os.path.join(out_dir, "dos-closing-screen.png")
        row, column = run.snapshot("AFTER.BIN").cursor

        def text_screen():
            width, height, pixels, _ = run.screenshot(xvfb, window, keep=closing)
            h.check((width, height) == (640, 400), f"the screenshot after Esc is {width} x {height}")
            top = row * 16 * width + column * 8
            background = pixels[top]
            underline = [pixels[top + line * width + x] for line in (13, 14, 15) for x in range(8)]
            h.check(all(p == background for p in underline), "the cursor is on")
        h.eventually(text_screen)


if __name__ == "__main__":
    try:
        main()
    except h.TestFailure as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)

