"""Makes the crt look's page pictures of docs/: advert's page in headless Chromium at 1600 x 1200
(?time=12:34:56.78, drawn with WebGL), in the show loop sharp and then, after the bar's "CRT
look" button, crt, side by side reduced four times (look-page.png), and a 400 x 300 piece of
each at 1:1 (look-page-crop.png). The bar is kept out of the pictures.

Usage: look_page_screenshots.py --build-dir BUILD [--out-dir docs]"""

import os

import harness as h
from harness import cdp, web as w
from harness.image import Image
from harness.picture_sheets import reduced, side_by_side

CROP = (560, 420, 400, 300)


def decoded(png):
    picture = w.read_png(png)
    rows = [bytes(v for pixel in picture.rgb[y * picture.width:(y + 1) * picture.width] for v in pixel)
            for y in range(picture.height)]
    return Image(picture.width, picture.height, rows)


def main():
    build_dir, out_dir = h.docs_picture_args(__doc__)
    with w.Site(build_dir) as site, cdp.Browser(1600, 1200) as browser:
        w.open_page(browser, site, "index.html?time=12:34:56.78&drawing=webgl")
        w.wait_status(browser, lambda s: s["frame"] >= 260 and s["lookShown"] == "sharp", "the show loop")
        browser.evaluate("document.getElementById('bar').style.display = 'none'")
        sharp = browser.screenshot_png()  # decoded afterwards, the two a moment apart
        browser.evaluate("document.getElementById('look').click()")
        w.wait_status(browser, lambda s: s["lookShown"] == "crt", "the crt look after the button")
        crt = browser.screenshot_png()
    sharp, crt = decoded(sharp), decoded(crt)
    h.write_png(side_by_side(reduced(sharp, 4), reduced(crt, 4)), os.path.join(out_dir, "look-page.png"))
    h.write_png(side_by_side(sharp.crop(*CROP), crt.crop(*CROP)), os.path.join(out_dir, "look-page-crop.png"))


if __name__ == "__main__":
    main()
