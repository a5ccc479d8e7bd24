"""advert's and tiletest's pages for keyboard users and assistive technology, the same cases in
headless Chromium and in Firefox in a real window: Ctrl+F10 takes the keyboard from the running
program to the bar's controls and back, Tab and Shift+Tab go round the bar and back to the
picture, the Fullscreen button gives the keyboard back so that Esc still reaches the show, the
picture that has the keyboard back shows a ring in the letterbox (or the bar says so where there
is none), and axe-core finds no violation in the show loop or on the closing screen."""

import harness as h
from harness import axe, cdp, firefox
from harness import web as w

TIME = "07:15:00.42"
RING = (0x88, 0xCC, 0xFF)  # the ring's colour, #8cf

# Keys as harness.cdp types them: key, code, virtual key code, modifiers (2 Ctrl, 8 Shift), text.
CTRL_F10 = ("F10", "F10", 121, 2, None)
TAB = ("Tab", "Tab", 9, 0, None)
SHIFT_TAB = ("Tab", "Tab", 9, 8, None)
ESC = ("Escape", "Escape", 27, 0, None)
ENTER = ("Enter", "Enter", 13, 0, "\r")
SPACE = (" ", "Space", 32, 0, " ")


def press(browser, key):
    name, code, key_code, modifiers, text = key
    browser.key(name, code, key_code, modifiers, text=text)


def focused(browser):
    return browser.evaluate("document.activeElement.id || document.activeElement.tagName")


def expect_focus(browser, where, after):
    h.wait_until(lambda: focused(browser) == where, timeout=5, what=f"the focus on {where} after {after} "
                                                                      f"(it is on {focused(browser)})")


def ring(browser):
    """The ring around the picture: shown or not, and whether it lies just outside the picture."""
    return browser.evaluate("""(() => {
        const frame = document.getElementById('picture-frame'), style = getComputedStyle(frame);
        const r = frame.getBoundingClientRect(), s = VgaPage.status(), ratio = s.canvas[0] / innerWidth;
        const picture = s.picture.map(v => v / ratio);
        return {shown: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
                outside: parseFloat(style.outlineOffset) >= 0 &&
                         [r.left, r.top, r.width, r.height].every((v, i) => Math.abs(v - picture[i]) < 1),
                left: picture[0], middle: picture[1] + picture[3] / 2};
    })()""")


def start(browser, site, page="index.html"):
    w.open_page(browser, site, f"{page}?time={TIME}")
    # advert in its show loop; tiletest waiting for its key under the tile.
    return w.wait_status(browser, lambda s: s["mode"] == 0x13 and (s["frame"] >= 300 or s["waitingForKey"]),
                         f"{page}'s program to run")


def end_with_esc(browser, what):
    press(browser, ESC)
    w.wait_status(browser, lambda s: s["ended"], f"Esc to reach the show {what}", timeout=10)


def to_bar(browser):
    press(browser, CTRL_F10)
    expect_focus(browser, "landscape-link", "Ctrl+F10 in the show")
    w.wait_status(browser, lambda s: not s["barHidden"] and "keyboard is on these controls" in s["message"],
                  "the bar to show with the keyboard on it", timeout=5)


def tab_to_fullscreen_button(browser, site):
    """A fresh show, the keyboard on the bar, then Tab over the look button to Fullscreen."""
    start(browser, site)
    to_bar(browser)
    press(browser, TAB)
    expect_focus(browser, "look", "Tab from the link")
    press(browser, TAB)
    expect_focus(browser, "fullscreen", "Tab from the look button")


def check_back_on_picture(browser, after):
    expect_focus(browser, "stage", after)
    shown = ring(browser)
    h.check(shown["shown"] and shown["outside"], f"after {after} the picture's ring is {shown}")
    w.wait_status(browser, lambda s: not s["barHidden"] and "on the picture again" in s["message"],
                  f"the bar to say where the keyboard is after {after}", timeout=5)
    shot = w.read_png(browser.screenshot_png())
    colour = shot.at(int(shown["left"]) - 2, int(shown["middle"]))
    h.check(colour == RING, f"after {after} the letterbox beside the picture is {colour}, not the ring's {RING}")


def case_ctrl_f10_twice(browser, site):
    start(browser, site)
    h.check(not ring(browser)["shown"], "a ring around the picture before any key moved the keyboard")
    to_bar(browser)
    press(browser, CTRL_F10)
    check_back_on_picture(browser, "a second Ctrl+F10")
    end_with_esc(browser, "after Ctrl+F10 twice")


def case_tab_around_the_bar(browser, site):
    tab_to_fullscreen_button(browser, site)
    press(browser, ESC)
    h.check(not w.status(browser)["ended"], "Esc on the bar's controls reached the program")
    press(browser, TAB)
    check_back_on_picture(browser, "Tab from the last control")
    queued = w.status(browser)["keysQueued"]
    press(browser, TAB)
    w.wait_status(browser, lambda s: s["keysQueued"] > queued, "Tab on the picture to reach the program")
    h.check(focused(browser) == "stage", f"Tab on the picture moved the focus to {focused(browser)}")
    to_bar(browser)
    press(browser, SHIFT_TAB)
    expect_focus(browser, "stage", "Shift+Tab from the first control")
    end_with_esc(browser, "after Shift+Tab")


def case_fullscreen_button(browser, site):
    try:
        fullscreen_then_esc(browser, site)
    finally:  # the next case starts from a window
        browser.evaluate("document.fullscreenElement && document.exitFullscreen()")
        browser.wait_for("document.fullscreenElement === null", timeout=10, what="fullscreen to end")


def fullscreen_then_esc(browser, site):
    tab_to_fullscreen_button(browser, site)
    press(browser, ENTER)
    browser.wait_for("document.fullscreenElement !== null", timeout=10, what="fullscreen after Enter on its button")
    expect_focus(browser, "stage", "entering fullscreen")
    w.wait_status(browser, lambda s: s["barHidden"], "the bar to hide in fullscreen with the keyboard on the picture")
    queued = w.status(browser)["keysQueued"]
    press(browser, SPACE)
    w.wait_status(browser, lambda s: s["keysQueued"] > queued, "Space in fullscreen to reach the program")
    h.check(browser.evaluate("document.fullscreenElement !== null"), "Space in fullscreen left it")
    if browser.escape_leaves_fullscreen:
        # The browser keeps Esc to leave fullscreen; the next one is the show's.
        browser.key(*ESC[:3], seen=False)
        browser.wait_for("document.fullscreenElement === null", timeout=10, what="Esc to leave fullscreen")
        expect_focus(browser, "stage", "leaving fullscreen")
    end_with_esc(browser, "after the Fullscreen button")


def case_no_letterbox(browser, site):
    """At 4:3 the picture fills the page: no room for the ring, the bar says where the keyboard is."""
    width, height = browser.width, browser.height
    browser.set_viewport(960, 720)
    try:
        start(browser, site)
        to_bar(browser)
        press(browser, CTRL_F10)
        expect_focus(browser, "stage", "Ctrl+F10 on the bar")
        w.wait_status(browser, lambda s: not s["barHidden"] and "on the picture again" in s["message"],
                      "the bar to say the keyboard is back", timeout=5)
        end_with_esc(browser, "at 4:3")
    finally:
        browser.set_viewport(width, height)


# The bar shown or hidden, not fading in or out (axe would weigh its half-faded colours).
BAR_SETTLED = """(s => s.opacity === '1' || s.visibility === 'hidden')(getComputedStyle(document.getElementById('bar')))"""


def case_axe(browser, site):
    for page in ("index.html", "tiletest.html"):
        start(browser, site, page)
        browser.wait_for(BAR_SETTLED, what="the bar to have faded in or out")
        found = axe.violations(browser)
        h.check(not found, f"axe in {page}'s running program: " + "; ".join(found))
        press(browser, ESC)
        w.wait_status(browser, lambda s: s["ended"], f"{page}'s program to end")
        browser.wait_for("getComputedStyle(document.getElementById('bar')).opacity === '1'",
                         what="the bar to have faded in")
        found = axe.violations(browser)
        h.check(not found, f"axe in {page}'s closing screen: " + "; ".join(found))


CASES = [
    ("Ctrl+F10 twice", case_ctrl_f10_twice),
    ("Tab and Shift+Tab around the bar", case_tab_around_the_bar),
    ("the Fullscreen button, then Esc", case_fullscreen_button),
    ("the keyboard back without a letterbox", case_no_letterbox),
    ("axe", case_axe),
]
BROWSERS = [
    ("Chromium", lambda: cdp.Browser(1280, 720)),
    ("Firefox", lambda: firefox.Browser(1280, 720)),
]


def main():
    browsers = w.Browsers()
    site = {}

    def row(browser_name, start_browser, case):
        def run(build_dir, served):
            case(browsers.get(browser_name, start_browser), served)
        return run
    try:
        h.run_cases([(f"{browser_name}: {case_name}", row(browser_name, start_browser, case))
                     for browser_name, start_browser in BROWSERS for case_name, case in CASES],
                    prepare=lambda build_dir: site.setdefault("site", w.Site(build_dir)))
    finally:
        browsers.close()
        if "site" in site:
            site["site"].close()


if __name__ == "__main__":
    main()
