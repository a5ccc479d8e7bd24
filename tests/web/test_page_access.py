"""advert's page for screen readers, small screens, high-density screens and strange addresses:
the picture is named by the page's heading and described once, with the board's name and
number as the strips spell them, and the bar says Ctrl+F10 leaves it (test_page_keyboard has
the keyboard's ways round the page); where the picture is small the bar shrinks, its type still
legible; under device emulation the canvas has the device's pixels and the text over it lies on
the picture; a ?time= that is not a time of day is shown only short, quoted and with its
invisible characters made visible."""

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


def check_description(browser, site):
    """The picture is one landmark's application, named by the page's heading and described
    once, with the board's name and number as the strips spell them."""
    name, number = board()
    w.open_page(browser, site, "index.html?time=12:34:56.78")
    page = w.wait_status(browser, lambda s: s["frame"] >= 300, "the show loop")
    h.check("Ctrl+F10" in page["message"], f"the bar does not say how to leave the picture: {page['message']!r}")
    tree = browser.evaluate("""(stage => ({
        role: stage.getAttribute('role'), landmark: stage.closest('main') !== null,
        name: document.getElementById(stage.getAttribute('aria-labelledby')).textContent,
        heading: document.querySelector('h1').textContent,
        description: document.getElementById(stage.getAttribute('aria-describedby')).textContent,
        labelled: [...document.querySelectorAll('[aria-label]')].map(e => e.id),
    }))(document.getElementById('stage'))""")
    h.check(tree["role"] == "application" and tree["landmark"], f"the picture's place in the page: {tree}")
    h.check(tree["name"] == tree["heading"] == "Corvisham BBS advert", f"the picture's name: {tree}")
    h.check(name in tree["description"] and number in tree["description"], f"the picture's description: {tree}")
    h.check(not tree["labelled"], f"labels besides the heading's, said twice: {tree['labelled']}")

    queued = page["keysQueued"]
    browser.key("Tab", "Tab", 9)
    w.wait_status(browser, lambda s: s["keysQueued"] > queued, "Tab to reach the program")
    h.check(focused(browser) == "stage", f"Tab in the program moved the focus to {focused(browser)}")


def bar_box(browser):
    """The bar's place, its type size, and the smallest type of any text in it."""
    return browser.evaluate("""(b => ({top: b.getBoundingClientRect().top, height: b.getBoundingClientRect().height,
        font: parseFloat(getComputedStyle(b).fontSize),
        smallest: Math.min(...[...b.querySelectorAll('*')].filter(e => e.textContent.trim() && !e.hidden)
                                 .map(e => parseFloat(getComputedStyle(e).fontSize)))}))(document.getElementById('bar'))""")


# Viewports where the picture is under 480 CSS pixels high, and the share of their height the
# bar may cover there (a phone held either way, and smaller).
SMALL_VIEWPORTS = [((320, 200), 0.4), ((240, 320), 0.4), ((844, 390), 0.12), ((390, 844), 0.4)]
LEGIBLE = 12  # CSS pixels: the smallest type the bar uses


def check_small_viewport(browser, site):
    browser.set_viewport(1280, 720)
    w.open_page(browser, site, "index.html?time=12:34:56.78")
    large = bar_box(browser)
    h.check(large["smallest"] >= LEGIBLE, f"at 1280 x 720 the bar has {large['smallest']} px type")
    for (width, height), share in SMALL_VIEWPORTS:
        browser.set_viewport(width, height)
        small = w.wait_status(browser, lambda s: s["canvas"] == [width, height], f"the page at {width} x {height}")
        box = bar_box(browser)
        h.check(box["font"] < large["font"] and box["height"] <= share * height + 1,
                f"at {width} x {height} the bar is {box['height']:.0f} px high in {box['font']} px type "
                f"({large['font']} px at 1280 x 720)")
        h.check(box["smallest"] >= LEGIBLE, f"at {width} x {height} the bar has {box['smallest']} px type")
        h.check(small["picture"][3] > 0, f"no picture at {width} x {height}: {small['picture']}")


def check_device_pixels(browser, site):
    """Under device emulation at 3 device pixels a CSS pixel (where the browser reports the
    canvas' device-pixel box in CSS pixels), the canvas is still drawn at device resolution,
    and the closing screen's text and the picture's ring lie where the picture is."""
    browser.send("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 3,
                                                         "mobile": False})
    try:
        w.open_page(browser, site, "index.html?time=12:34:56.78")
        page = w.wait_status(browser, lambda s: s["canvas"] == [1170, 2532] and s["frame"] >= 100,
                             "the canvas at 1170 x 2532 device pixels")
        h.check(page["picture"] == [0, 827, 1170, 878], f"the picture's place on the canvas: {page['picture']}")
        browser.key("Escape", "Escape", 27)
        w.wait_status(browser, lambda s: s["ended"], "Esc to end the show")
        places = browser.evaluate("""['text-layer', 'picture-frame'].map(id => (r => [r.left, r.top, r.width, r.height])(
            document.getElementById(id).getBoundingClientRect()))""")
        expected = [v / 3 for v in page["picture"]]
        for name, place in zip(("the closing screen's text", "the picture's ring"), places):
            h.check(all(abs(a - b) < 1 for a, b in zip(place, expected)),
                    f"{name} lies at {place}, the picture at {expected} (CSS pixels)")
    finally:
        browser.set_viewport(browser.width, browser.height)


def test(build_dir, site, browser):
    check_hostile_times(browser, site)
    check_description(browser, site)
    check_small_viewport(browser, site)
    check_device_pixels(browser, site)


if __name__ == "__main__":
    w.run(test)
