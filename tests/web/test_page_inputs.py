"""advert's page in headless Chromium, its other ways in and out: Ctrl+Pause and Ctrl+Scroll Lock
are Ctrl-Break, ending with 255 and "^C" on the picture, said on the page; a tap on a touch
screen stands for Esc; a malformed ?time= is reported on the page and the current time used;
a page held up (as a tab in the background is) goes on without a burst of catch-up frames;
a page that could not take the keyboard asks for a click."""

import harness as h
from harness import web as w

# "^C" as the BIOS teletype draws it at the top left: the VGA ROM font's 8 x 8 glyphs in
# palette index 15 ("#") on index 0 (".").
CARET_C_ROWS = [
    "...#......####..",
    "..###....##..##.",
    ".##.##..##......",
    "##...##.##......",
    "........##......",
    ".........##..##.",
    "..........####..",
    "................",
]


def check_ctrl_break(browser, site, key, code, key_code):
    w.open_page(browser, site, "index.html?time=12:34:56.78")
    w.wait_status(browser, lambda s: s["frame"] >= 200, "the show loop")
    browser.key(key, code, key_code, modifiers=2)
    ended = w.wait_status(browser, lambda s: s["ended"], f"Ctrl+{key} to end the program")
    h.check(ended["exitCode"] == 255, f"Ctrl+{key} ended with {ended['exitCode']}, not 255")
    h.check(ended["mode"] == 0x13, "Ctrl-Break left graphics mode; the display should stay as it stands")
    h.check("Ctrl-Break" in ended["message"] and "255" in ended["message"], f"the page says: {ended['message']!r}")

    def top_left():
        indices, _ = w.page_picture(browser)
        return ["".join("#" if indices[y * 320 + x] == 15 else "." if indices[y * 320 + x] == 0 else "?"
                        for x in range(16)) for y in range(8)]
    try:
        h.wait_until(lambda: top_left() == CARET_C_ROWS, timeout=5, what='"^C" on the picture')
    except h.TestFailure:
        raise h.TestFailure('the picture\'s top left is not "^C":\n' + "\n".join(top_left())) from None


def check_no_burst(browser):
    """The page's main thread held for 500 ms in the show loop: in the 300 ms after it, the
    program's waits come one a retrace, not the 35 it missed at once."""
    waits = browser.evaluate("""new Promise(resolve => {
        const until = performance.now() + 500; while (performance.now() < until) {}
        const first = Module._web_waits(), start = performance.now();
        setTimeout(() => resolve([first, Module._web_waits(), performance.now() - start]), 300);
    })""")
    after = (waits[1] - waits[0]) / (waits[2] / 1000)
    h.check(after < 70.086 * 1.5 + 10, f"{waits[1] - waits[0]} waits in the {waits[2]:.0f} ms after a stall: "
                                        "a burst of catch-up frames")


def check_tap(browser, site):
    browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    w.open_page(browser, site, "index.html?time=25:00:00.00")
    page = w.status(browser)
    h.check(page["timeError"] and "25:00:00.00" in page["message"], f"no word on the bad time: {page['message']!r}")
    h.check(page["time"] and page["time"] != "25:00:00.00", f"the page used {page['time']}")
    h.check(page["link"] == f"/index.html?time={page['time']}", f"link to this landscape: {page['link']}")
    w.wait_status(browser, lambda s: s["frame"] >= 200, "the show loop")
    check_no_burst(browser)
    browser.tap(800, 600)
    ended = w.wait_status(browser, lambda s: s["ended"], "a tap to end the show")
    h.check(ended["exitCode"] == 0 and ended["mode"] == 3, f"the tap ended with {ended}")
    browser.send("Emulation.setTouchEmulationEnabled", {"enabled": False})


def check_focus_hint(browser, site):
    """Headless Chromium without focus emulation gives no page the keyboard focus."""
    browser.send("Emulation.setFocusEmulationEnabled", {"enabled": False})
    browser.navigate(site.url("index.html"))
    page = w.wait_status(browser, lambda s: s["ready"] and s["focusHint"], "the page to ask for a click", timeout=10)
    h.check("Click the picture" in page["message"] and not page["barHidden"], f"the page says: {page['message']!r}")


def test(build_dir, site, browser):
    check_focus_hint(browser, site)
    check_ctrl_break(browser, site, "Pause", "Pause", 19)
    check_ctrl_break(browser, site, "ScrollLock", "ScrollLock", 145)
    check_tap(browser, site)


if __name__ == "__main__":
    w.run(test)
