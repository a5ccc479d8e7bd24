"""advert's page where a browser gives it less: opened from file:// (as an unzipped site is) it
runs to the show loop with advert-capture's picture; without WebGL, or with a WebGL that cannot
draw, it draws the same picture exactly on a 2D canvas, and the closing screen visibly; with no
canvas drawing at all it says so and shows the closing screen's text in colour instead; copied
without its program's script, it says which file is missing."""

import os
import shutil

import harness as h
from harness import cdp
from harness import web as w
from test_advert_page import check_screenshot, check_show_picture

TIME = "07:15:00.42"
NO_CANVAS = "HTMLCanvasElement.prototype.getContext = function () { return null; };"
# WebGL there, but its shaders do not compile (as with a broken driver).
BROKEN_WEBGL = "WebGLRenderingContext.prototype.getShaderParameter = function () { return false; };"


def capture(build_dir, out):
    w.capture(build_dir, "--time", TIME, "--still", f"show:{out}/show.png", "--palette-log", f"{out}/log.txt",
              "--closing-text", f"{out}/closing.txt")
    still = w.read_png(open(os.path.join(out, "show.png"), "rb").read())
    log = h.palette_log(os.path.join(out, "log.txt"))
    show = h.show_loop_frames(os.path.join(out, "log.txt"))
    return still, log, show, open(os.path.join(out, "closing.txt")).read()


def start(browser, url):
    browser.focus_page()
    browser.navigate(url)
    return browser.wait_for("VgaPage.status().ready", what="the program to start")


def end_show(browser):
    browser.key("Escape", "Escape", 27)
    ended = w.wait_status(browser, lambda s: s["ended"], "the program to end after Esc")
    h.check(ended["exitCode"] == 0 and ended["mode"] == 3, f"Esc ended with {ended}")


def check_file_url(build_dir, browser, still, log, show):
    page = os.path.abspath(os.path.join(build_dir, "web", "index.html"))
    start(browser, f"file://{page}?time={TIME}")
    w.wait_status(browser, lambda s: s["shownFrame"] >= show[0] + 10 and s["barHidden"],
                  "the show loop from file://, the bar faded out")
    check_show_picture(browser, still, log, show)
    check_screenshot(browser, still, log, show)


def check_drawn_without_webgl(browser, site, still, log, show, closing_text):
    """In a browser without WebGL, even when asked for, the 2D canvas draws the show's picture
    and the closing screen."""
    start(browser, site.url(f"index.html?time={TIME}&drawing=webgl"))
    page = w.wait_status(browser, lambda s: s["shownFrame"] >= show[0] + 10 and s["barHidden"],
                         "the show loop without WebGL, the bar faded out")
    h.check((page["drawing"], page["drawingReason"]) == ("2d", "no WebGL"),
            f"the page draws with {page['drawing']} ({page['drawingReason']!r}), not a 2D canvas for want of WebGL")
    check_show_picture(browser, still, log, show)
    check_screenshot(browser, still, log, show)
    end_show(browser)
    screen = browser.wait_for("(s => s.pixels && s.text && s)(VgaPage.textScreen())", timeout=10,
                              what="the closing screen to be drawn")
    h.check(screen["text"] + "\n" == closing_text, "the closing screen's text differs")
    shot = w.read_png(browser.screenshot_png())
    lit = sum(1 for y in range(0, shot.height, 4) for x in range(0, shot.width, 4) if shot.at(x, y) != (0, 0, 0))
    h.check(lit > shot.width * shot.height // 16 // 50, f"the closing screen is not on the page ({lit} lit dots)")


def check_without_webgl(build_dir, site, still, log, show, closing_text):
    with cdp.Browser(1600, 1200, extra_args=["--disable-webgl", "--disable-3d-apis"]) as browser:
        check_drawn_without_webgl(browser, site, still, log, show, closing_text)


def check_broken_webgl(site, still, log, show):
    with cdp.Browser(1600, 1200) as browser:
        browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": BROKEN_WEBGL})
        start(browser, site.url(f"index.html?time={TIME}&drawing=webgl"))
        page = w.wait_status(browser, lambda s: s["shownFrame"] >= show[0] + 10, "the show loop with WebGL broken")
        h.check((page["drawing"], page["drawingReason"]) == ("2d", "WebGL failed"),
                f"with WebGL's shaders failing the page draws with {page['drawing']} ({page['drawingReason']!r})")
        check_show_picture(browser, still, log, show)


def check_without_canvas(site, browser, closing_text):
    browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": NO_CANVAS})
    start(browser, site.url(f"index.html?time={TIME}"))
    page = w.status(browser)
    h.check(page["drawing"] is None and "cannot be shown" in page["message"], f"the page says: {page['message']!r}")
    w.wait_status(browser, lambda s: s["mode"] == 0x13 and s["frame"] >= 100, "the program to run undrawn")
    end_show(browser)
    shown = browser.wait_for("""(l => l.textContent && {text: l.textContent, colour: getComputedStyle(l).color,
        visible: getComputedStyle(l).display !== 'none'})(document.getElementById('text-layer'))""",
                             timeout=10, what="the closing screen's text")
    h.check(shown["text"] + "\n" == closing_text, "the closing screen's text differs")
    h.check(shown["visible"] and shown["colour"] not in ("rgba(0, 0, 0, 0)", "transparent"),
            f"the closing screen's text is not visible: {shown}")


def check_program_missing(build_dir, browser):
    """The page copied without its program's script says which file it needs, and keeps saying it."""
    with w.temporary_dir() as copy:
        for name in ("index.html", "page.js", "page.css"):
            shutil.copy(os.path.join(build_dir, "web", name), copy)
        browser.navigate(f"file://{copy}/index.html")
        page = w.wait_status(browser, lambda s: "advert.js did not load" in s["message"], "the page to miss advert.js")
        browser.wait_for("performance.now() > 5000", what="the time the bar would fade out after")
        page = w.status(browser)
        h.check(not page["ready"] and not page["barHidden"], f"the bar no longer says it: {page}")


def test(build_dir, site, browser):
    with w.temporary_dir() as out:
        still, log, show, closing_text = capture(build_dir, out)
    check_file_url(build_dir, browser, still, log, show)
    check_without_webgl(build_dir, site, still, log, show, closing_text)
    check_broken_webgl(site, still, log, show)
    check_program_missing(build_dir, browser)
    check_without_canvas(site, browser, closing_text)


if __name__ == "__main__":
    w.run(test)
