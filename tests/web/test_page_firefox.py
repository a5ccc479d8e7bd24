"""The pages in Firefox ESR, with the cases that test_advert_page, test_tiletest_page,
test_page_inputs and test_page_fallbacks run in headless Chromium: advert's show loop against
advert-capture's still of the same ?time= with its palette turning, on the 2D canvas (Firefox's
WebGL here is llvmpipe) and with WebGL when asked for, its keys, Esc to the closing screen;
Ctrl+Pause to exit code 255 and "^C"; the page from file://; tiletest's tile and its key; and
in a profile with WebGL turned off, the 2D canvas's picture and closing screen."""

import harness as h
from harness import firefox
from harness import web as w
import test_advert_page
import test_page_fallbacks
import test_page_inputs
import test_tiletest_page


def test(build_dir):
    with w.Site(build_dir) as site, w.temporary_dir() as out:
        still, log, show, closing_text = test_page_fallbacks.capture(build_dir, out)
        with firefox.Browser(1600, 1200) as browser:
            test_advert_page.test(build_dir, site, browser)
            test_page_inputs.check_ctrl_break(browser, site, "Pause", "Pause", 19)
            test_page_fallbacks.check_file_url(build_dir, browser, still, log, show)
            test_tiletest_page.test(build_dir, site, browser)
        with firefox.Browser(1600, 1200, prefs={"webgl.disabled": True}) as browser:
            test_page_fallbacks.check_drawn_without_webgl(browser, site, still, log, show, closing_text)


if __name__ == "__main__":
    def whole(build_dir):
        try:
            test(build_dir)
        except firefox.BidiError as error:
            raise h.TestFailure(f"firefox: {error}") from None
    h.run_test(whole)
