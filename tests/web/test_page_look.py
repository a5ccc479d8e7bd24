"""The page's crt look in headless Chromium: with ?look=crt the page draws with WebGL even on its
software renderer, and tiletest's tile looks as the CPU look draws the same frame at the same
size (look-reference), 99.9 % of the channel values within 3 levels; so does the 2D canvas,
where the program's WebAssembly draws the CPU look itself; the bar's button switches to sharp
and back, saying which; a picture too small for the look's lines stays sharp, the bar saying
why."""

import os
import subprocess

import harness as h
from harness import web as w

TIME = "21:09:33.07"
TOLERANCE = 3            # levels per channel: GPU arithmetic against the CPU's
WITHIN_SHARE = 0.999     # of the channel values
TILE = (340, 400)        # device pixels at 1600 x 1200 that hold the tile (65 x 65 canvas pixels)


def reference(build_dir, indices, registers, width, height):
    with w.temporary_dir() as out:
        frame = os.path.join(out, "frame.bin")
        with open(frame, "wb") as f:
            f.write(indices + registers)
        data = subprocess.run([os.path.join(build_dir, "look-reference"), "crt", str(width), str(height), frame],
                              stdout=subprocess.PIPE, check=True, timeout=h.TIMEOUT).stdout
    header = f"P6\n{width} {height}\n255\n".encode()
    h.check(data.startswith(header), f"look-reference wrote {data[:20]!r}")
    return data[len(header):]


def open_look(browser, site, query, what):
    w.open_page(browser, site, f"tiletest.html?time={TIME}&{query}")
    return w.wait_status(browser, lambda s: s["waitingForKey"] and s["lookShown"] is not None, what)


def check_agrees_with_the_cpu(build_dir, browser, status, drawing):
    h.check(status["drawing"] == drawing and status["lookShown"] == "crt",
            f"drew with {status['drawing']} in the {status['lookShown']} look")
    x0, y0, width, height = status["picture"]
    h.check((width, height) == (1600, 1200), f"the picture is {width} x {height}")
    indices, registers = w.page_picture(browser)
    expected = reference(build_dir, indices, registers, width, height)
    shot = w.read_png(browser.screenshot_png())
    total = worst = outside = 0
    for y in range(TILE[1]):
        for x in range(TILE[0]):
            got = shot.at(x0 + x, y0 + y)
            at = 3 * (y * width + x)
            for c in range(3):
                d = abs(got[c] - expected[at + c])
                worst = max(worst, d)
                outside += d > TOLERANCE
                total += 1
    h.check(outside <= (1 - WITHIN_SHARE) * total,
            f"{drawing}: {outside} of {total} channel values differ from the CPU look by more than {TOLERANCE} "
            f"(worst {worst})")


def check_webgl_and_2d_agree_with_the_cpu(build_dir, site, browser):
    status = open_look(browser, site, "look=crt", "tiletest's tile in the crt look")
    check_agrees_with_the_cpu(build_dir, browser, status, "webgl")
    h.check("CRT look: 400 lines." in status["message"], f"the bar says {status['message']!r}")
    status = open_look(browser, site, "look=crt&drawing=2d", "the crt look on the 2D canvas")
    check_agrees_with_the_cpu(build_dir, browser, status, "2d")
    h.check("CRT look: 400 lines, drawn on the CPU." in status["message"], f"the bar says {status['message']!r}")


def check_the_button_switches(build_dir, site, browser):
    open_look(browser, site, "look=crt", "the crt look")
    for look, said in (("sharp", "Sharp look."), ("crt", "CRT look: 400 lines.")):
        browser.evaluate("document.getElementById('look').click()")
        status = w.wait_status(browser, lambda s: s["lookShown"] == look, f"the button to show the {look} look")
        h.check(status["message"].startswith(said), f"after the button the bar says {status['message']!r}")
    label = browser.evaluate("document.getElementById('look').textContent")
    h.check(label == "Sharp look", f"in the crt look the button reads {label!r}")


def check_where_it_stays_sharp(build_dir, site, browser):
    browser.set_viewport(760, 570)  # 570 rows: fewer than three device pixels for each of 200 lines
    try:
        status = open_look(browser, site, "look=crt", "the picture at 760 x 570")
        h.check(status["lookShown"] == "sharp" and "too small for its lines" in status["message"],
                f"at 760 x 570: the {status['lookShown']} look, the bar saying {status['message']!r}")
    finally:
        browser.set_viewport(1600, 1200)
    status = open_look(browser, site, "", "the page as it opens")
    h.check(status["look"] == "sharp" and status["lookShown"] == "sharp", f"by default: {status}")


def test(build_dir, site, browser):
    for check in (check_webgl_and_2d_agree_with_the_cpu, check_the_button_switches, check_where_it_stays_sharp):
        check(build_dir, site, browser)


if __name__ == "__main__":
    w.run(test)
