"""tiletest's page in headless Chromium: at ?time= it shows advert-capture's tile (the indices
and registers the page drew from) while it waits, and a key ends it with exit code 0."""

import os

import harness as h
from harness import web as w

TIME = "21:09:33.07"


def test(build_dir, site, browser):
    with w.temporary_dir() as out:
        w.capture(build_dir, "--program", "tiletest", "--time", TIME, "--still", f"1:{out}/tile.png",
                  "--palette-log", f"{out}/log.txt")
        still = w.read_png(open(os.path.join(out, "tile.png"), "rb").read())
        log = h.palette_log(os.path.join(out, "log.txt"))

    w.open_page(browser, site, f"tiletest.html?time={TIME}")
    w.wait_status(browser, lambda s: s["waitingForKey"] and s["mode"] == 0x13, "tiletest to wait for its key")
    # The picture is drawn at the display's next refresh after the tile is complete.
    def drawn():
        indices, registers = w.page_picture(browser)
        return indices == still.indices and registers == log[1]
    try:
        h.wait_until(drawn, timeout=5, what="the page to show the tile")
    except h.TestFailure:
        indices, registers = w.page_picture(browser)
        raise h.TestFailure(f"the page's tile differs from advert-capture's at "
                            f"{sum(a != b for a, b in zip(indices, still.indices))} pixels; "
                            f"registers {'equal' if registers == log[1] else 'differ'}") from None

    browser.key("x", "KeyX", 88, text="x")
    ended = w.wait_status(browser, lambda s: s["ended"], "a key to end tiletest")
    h.check(ended["exitCode"] == 0 and ended["mode"] == 3, f"the key ended tiletest with {ended}")
    h.check("exit code 0" in ended["message"], f"the page says: {ended['message']!r}")


if __name__ == "__main__":
    w.run(test)
