"""Makes docs/web-page.png: advert's page in headless Chromium, 1280 x 720 (so letterboxed), in
the show loop at ?time=12:34:56.78 with the page's controls shown as a moving mouse shows them;
with --keyboard, the page after Ctrl+F10 twice instead: the keyboard back on the picture, its
ring in the letterbox and the bar saying so.

Usage: page_screenshot.py --build-dir BUILD [--keyboard] [--output docs/web-page.png]"""

import argparse
import os

from harness import cdp, web as w


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "web-page.png"))
    parser.add_argument("--keyboard", action="store_true", help="the keyboard given back to the picture")
    args = parser.parse_args()
    with w.Site(os.path.abspath(args.build_dir)) as site, cdp.Browser(1280, 720) as browser:
        w.open_page(browser, site, "index.html?time=12:34:56.78")
        w.wait_status(browser, lambda s: s["frame"] >= 260 and s["barHidden"], "the show loop")
        if args.keyboard:
            for _ in range(2):
                browser.key("F10", "F10", 121, modifiers=2)
            w.wait_status(browser, lambda s: "on the picture again" in s["message"], "the bar to say so")
        else:
            browser.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": 640, "y": 400})
            w.wait_status(browser, lambda s: not s["barHidden"], "the controls to show")
        browser.evaluate("new Promise(r => setTimeout(r, 600))")  # the bar's fade-in
        png = browser.screenshot_png()
    with open(args.output, "wb") as out:
        out.write(png)
    print(f"wrote {os.path.normpath(args.output)} ({len(png)} bytes)")


if __name__ == "__main__":
    main()
