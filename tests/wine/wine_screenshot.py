"""Makes docs/windows-wine.png: advert.exe's show loop in its window under Wine, at the pinned
time, once the window shows it exactly as advert-capture does (Xvfb with a window manager, a
Wine prefix of its own). The window is made 640 x 480 to keep the picture small.

    PYTHONPATH=tests python3 tests/wine/wine_screenshot.py --build-dir BUILD [--out-dir docs]
"""

import os
import tempfile

import harness as h
from harness import wine


def main():
    build_dir, out_dir = h.docs_picture_args(__doc__)
    advert = os.path.join(wine.windows_dir(build_dir), "pinned", "advert.exe")
    indices, palettes = wine.references(build_dir, "advert")
    with wine.Prefix() as prefix, h.Xvfb(1024, 768) as xvfb, tempfile.TemporaryDirectory() as home, \
            h.WindowManager(xvfb, home), prefix.in_terminal(advert, xvfb) as program:
        window = wine.find_window(xvfb, "advert", program.running)
        h.x_tool(xvfb, "xdotool", "windowsize", str(window), "640", "480")
        h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == (640, 480), what="the resize")
        wine.check_picture(xvfb, window, indices, palettes, what="the show loop")
        h.write_png(h.screenshot(xvfb, window), os.path.join(out_dir, "windows-wine.png"))
        h.press(xvfb, window, "Escape")
        program.wait()


if __name__ == "__main__":
    main()
