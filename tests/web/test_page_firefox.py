"""The pages in Firefox ESR, with the cases that test_advert_page, test_tiletest_page,
test_page_inputs and test_page_fallbacks run in headless Chromium: advert's show loop against
advert-capture's still of the same ?time= with its palette turning, on the 2D canvas (Firefox's
WebGL here is llvmpipe) and with WebGL when asked for, its keys, Esc to the closing screen;
Ctrl+Pause and Ctrl+Scroll Lock to exit code 255 and "^C"; the page from file://; tiletest's
tile and its key; and in a profile with WebGL turned off, the 2D canvas's picture and closing
screen."""

import harness as h
from harness import firefox
from harness import web as w
import test_advert_page
import test_page_fallbacks
import test_page_inputs
import test_tiletest_page


# Each case: (build_dir, site, browser, references): references as test_page_fallbacks.capture
# gives them, (still, log, show, closing_text), of its ?time=.
def advert(build_dir, site, browser, references):
    test_advert_page.test(build_dir, site, browser)


def ctrl_pause(build_dir, site, browser, references):
    test_page_inputs.check_ctrl_break(browser, site, "Pause", "Pause", 19)


def ctrl_scroll_lock(build_dir, site, browser, references):
    test_page_inputs.check_ctrl_break(browser, site, "ScrollLock", "ScrollLock", 145)


def file_url(build_dir, site, browser, references):
    still, log, show, _ = references
    test_page_fallbacks.check_file_url(build_dir, browser, still, log, show)


def tiletest(build_dir, site, browser, references):
    test_tiletest_page.test(build_dir, site, browser)


def without_webgl(build_dir, site, browser, references):
    test_page_fallbacks.check_drawn_without_webgl(browser, site, *references)


def in_firefox(case, prefs=None):
    """The case run in Firefox with prefs in its profile, one Firefox kept for the rows that share them."""
    def run(build_dir, prepared):
        site, browsers, references = prepared
        browser = browsers.get(repr(sorted((prefs or {}).items())), lambda: firefox.Browser(1600, 1200, prefs=prefs))
        case(build_dir, site, browser, references)
    return run


CASES = [
    ("advert: the show loop, its palette, the ways of drawing, keys, Esc to the closing screen", in_firefox(advert)),
    ("advert: Ctrl+Pause", in_firefox(ctrl_pause)),
    ("advert: Ctrl+Scroll Lock", in_firefox(ctrl_scroll_lock)),
    ("advert from file://", in_firefox(file_url)),
    ("tiletest", in_firefox(tiletest)),
    ("advert with WebGL turned off", in_firefox(without_webgl, prefs={"webgl.disabled": True})),
]


def main():
    browsers = w.Browsers()
    opened = []

    def prepare(build_dir):
        with w.temporary_dir() as out:
            references = test_page_fallbacks.capture(build_dir, out)
        opened.append(w.Site(build_dir))
        return opened[0], browsers, references
    try:
        h.run_cases(CASES, prepare=prepare)
    finally:
        browsers.close()
        for site in opened:
            site.close()


if __name__ == "__main__":
    main()
