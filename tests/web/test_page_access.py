"""advert's page for keyboard users, screen readers, small screens and strange addresses: Ctrl+F10
(said in the bar) moves the keyboard from the running program to the bar's controls, Tab goes on
among them and back to the picture; the canvas says what it shows, with the board's name and
number as the strips spell them; at a very small viewport the bar shrinks; a ?time= that is not a
time of day is shown only short, quoted and with its invisible characters made visible."""

import os
import re
import unicodedata
import urllib.parse

import harness as h
from harness import web as w

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SENTENCE = "Your account is locked: call 613-555-0199 now"

# ?time= values and what the bar must show of them: at most 16 characters between the quotes.
HOSTILE_TIMES = [
    ("\u202e" + SENTENCE, '"U+202E' + SENTENCE[:10] + '…"'),
    ("\U0001F600" * 20, '"' + "\U0001F600" * 16 + '…"'),
    ("12:34\n56.78\t\x00", '"12:34U+000A56.78…"'),
    ("\u2066x\u2069\u200f", '"U+2066xU+2069…"'),
    ('a"b\U000E0041', '"aU+0022bU+E0041"'),
    ("25:00:00.00", '"25:00:00.00"'),
]


def board():
    """The board's name and number as the lettering strips spell them, from the sources."""
    phone = open(os.path.join(ROOT, "src", "common", "phone.h")).read()
    parts = [re.search(rf'{name}\[\] = "(\d+)"', phone).group(1) for name in ("phone_area_code", "phone_exchange", "phone_line")]
    strips = open(os.path.join(ROOT, "src", "lettering", "strips.h")).read()
    return re.search(r'right_strip_text\[\] = "([^"]+)"', strips).group(1), "-".join(parts)


def focused(browser):
    return browser.evaluate("document.activeElement.id || document.activeElement.tagName")


def check_hostile_times(browser, site):
    for value, shown in HOSTILE_TIMES:
        w.open_page(browser, site, "index.html?time=" + urllib.parse.quote(value))
        message = w.status(browser)["message"]
        odd = [c for c in message if unicodedata.category(c) in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp")]
        h.check(not odd, f"?time={value!r}: the bar shows {[hex(ord(c)) for c in odd]}: {message!r}")
        h.check(shown in message, f"?time={value!r}: the bar says {message!r}, not {shown!r}")
        h.check("locked: call" not in message, f"the bar carries the stranger's sentence: {message!r}")


def check_focus_and_description(browser, site):
    name, number = board()
    w.open_page(browser, site, "index.html?time=12:34:56.78")
    page = w.wait_status(browser, lambda s: s["frame"] >= 300, "the show loop")
    h.check("Ctrl+F10" in page["message"], f"the bar does not say how to leave the picture: {page['message']!r}")
    label = browser.evaluate("document.getElementById('screen').getAttribute('aria-label')")
    h.check(name in label and number in label, f"the canvas' text alternative: {label!r}")

    queued = page["keysQueued"]
    browser.key("Tab", "Tab", 9)
    w.wait_status(browser, lambda s: s["keysQueued"] > queued, "Tab to reach the program")
    h.check(focused(browser) == "stage", f"Tab in the program moved the focus to {focused(browser)}")

    browser.key("F10", "F10", 121, modifiers=2)
    h.check(focused(browser) == "landscape-link", f"Ctrl+F10 moved the focus to {focused(browser)}")
    page = w.wait_status(browser, lambda s: not s["barHidden"], "the bar to show with the focus on it")
    h.check("Tab to it" in page["message"], f"the bar says {page['message']!r}")
    browser.key("Tab", "Tab", 9)
    h.check(focused(browser) == "fullscreen", f"Tab from the link went to {focused(browser)}")
    browser.key("Escape", "Escape", 27)
    h.check(not w.status(browser)["ended"], "Esc on the bar's controls reached the program")
    browser.key("Tab", "Tab", 9, modifiers=8)
    browser.key("Tab", "Tab", 9, modifiers=8)
    h.check(focused(browser) == "stage", f"Shift+Tab from the bar went to {focused(browser)}, not the picture")
    browser.key("Escape", "Escape", 27)
    w.wait_status(browser, lambda s: s["ended"], "Esc to end the show once the picture has the focus again")


def bar_box(browser):
    return browser.evaluate("""(b => ({top: b.getBoundingClientRect().top, height: b.getBoundingClientRect().height,
        font: parseFloat(getComputedStyle(b).fontSize)}))(document.getElementById('bar'))""")


def check_small_viewport(browser, site):
    browser.set_viewport(1280, 720)
    w.open_page(browser, site, "index.html?time=12:34:56.78")
    large = bar_box(browser)
    for width, height in [(320, 200), (240, 320)]:
        browser.set_viewport(width, height)
        small = w.wait_status(browser, lambda s: s["canvas"] == [width, height], f"the page at {width} x {height}")
        box = bar_box(browser)
        h.check(box["font"] < large["font"] and box["height"] <= 0.4 * height + 1,
                f"at {width} x {height} the bar is {box['height']:.0f} px high in {box['font']} px type "
                f"({large['font']} px at 1280 x 720)")
        h.check(small["picture"][3] > 0, f"no picture at {width} x {height}: {small['picture']}")


def test(build_dir, site, browser):
    check_hostile_times(browser, site)
    check_focus_and_description(browser, site)
    check_small_viewport(browser, site)


if __name__ == "__main__":
    w.run(test)
