"""advert's page in a browser (headless Chromium here, Firefox in test_page_firefox): at ?time=
the show loop shows advert-capture's landscape (the indices and registers the page drew from,
and a 1600 x 1200 screenshot in which every canvas pixel is an even 5 x 6 block of its exact
colour) with its palette turning; the page draws on the 2D canvas where WebGL is a software
renderer, and with WebGL when ?drawing=webgl asks, the same pixels; keys reach the program as
the window's BIOS words; Esc ends the show with the closing screen, drawn and as text, equal to
advert-capture's, exit code 0 said on the page, and a link back to this landscape."""

import base64
import os

import harness as h
from harness import web as w

TIME = "07:15:00.42"

# Keys as the DevTools protocol types them (key, code, virtual key code, modifiers: 1 Alt,
# 2 Ctrl, 8 Shift) and the BIOS word of a US PC keyboard for each, written out.
KEYS = [
    (("a", "KeyA", 65, 0), 0x1E61),
    (("A", "KeyA", 65, 8), 0x1E41),
    (("a", "KeyA", 65, 2), 0x1E01),
    (("a", "KeyA", 65, 1), 0x1E00),
    (("1", "Digit1", 49, 0), 0x0231),
    (("!", "Digit1", 49, 8), 0x0221),
    (("F1", "F1", 112, 0), 0x3B00),
    (("F1", "F1", 112, 8), 0x5400),
    (("F12", "F12", 123, 0), 0x8600),
    (("ArrowUp", "ArrowUp", 38, 0), 0x4800),
    (("ArrowLeft", "ArrowLeft", 37, 2), 0x7300),
    (("Enter", "Enter", 13, 0), 0x1C0D),
    ((" ", "Space", 32, 0), 0x3920),
    (("Tab", "Tab", 9, 8), 0x0F00),
    (("Backspace", "Backspace", 8, 0), 0x0E08),
    (("-", "Minus", 189, 0), 0x0C2D),
    (("8", "Numpad8", 104, 0), 0x4800),  # Num Lock off: the cursor key
]


def shown_palette(browser, log, show):
    """The first show-loop frame whose palette the page last drew with."""
    _, registers = w.page_picture(browser)
    frames = [f for f in show if log[f] == registers]
    h.check(frames, "the page's registers are none of the show loop's palettes")
    return frames[0]


def check_show_picture(browser, still, log, show):
    indices, _ = w.page_picture(browser)
    h.check(indices == still.indices,
            f"the page's canvas differs from advert-capture's at {sum(a != b for a, b in zip(indices, still.indices))} "
            "of 64,000 pixels")
    return shown_palette(browser, log, show)


def check_palette_turning(browser, log, show):
    """The registers the page draws from go on to other show-loop palettes, as the colours turn."""
    seen = {shown_palette(browser, log, show)}
    def turned():
        seen.add(shown_palette(browser, log, show))
        return len(seen) >= 3
    h.wait_until(turned, timeout=10, what="the page's palette to turn through three show-loop palettes")


def check_screenshot(browser, still, log, show):
    """Each canvas pixel an even 5 x 6 block whose colour is its index's in one show-loop palette."""
    shot = w.read_png(browser.screenshot_png())
    h.check((shot.width, shot.height) == (1600, 1200), f"screenshot is {shot.width} x {shot.height}")
    colour_of = {}
    for y in range(200):
        for x in range(320):
            colour = shot.at(5 * x, 6 * y)
            block = {shot.at(5 * x + dx, 6 * y + dy) for dy in range(6) for dx in range(5)}
            h.check(block == {colour}, f"canvas pixel ({x}, {y}) is not one even 5 x 6 block: {sorted(block)}")
            index = still.indices[y * 320 + x]
            h.check(colour_of.setdefault(index, colour) == colour,
                    f"index {index} shows as {colour_of[index]} and as {colour} in one screenshot")
    for frame in show:
        palette = h.widened(log[frame])
        if all(palette[index] == colour for index, colour in colour_of.items()):
            return frame
    raise h.TestFailure("the screenshot's colours are none of the show loop's palettes")


def check_keys(browser):
    for (key, code, key_code, modifiers), word in KEYS:
        before = w.status(browser)["keysQueued"]
        text = key if len(key) == 1 and modifiers in (0, 8) else None
        browser.key(key, code, key_code, modifiers, text=text)
        got = w.wait_status(browser, lambda s: s["keysQueued"] > before or s["ended"],
                            f"{key} ({code}, modifiers {modifiers}) to queue a word", timeout=5)
        h.check(not got["ended"], f"{key} ({code}) ended the show")
        h.check(got["lastKeyWord"] == word,
                f"{key} ({code}, modifiers {modifiers}) queued {got['lastKeyWord']:#06x}, not {word:#06x}")
        # The show loop takes one byte a frame; a full buffer would drop the keys after it.
        w.wait_status(browser, lambda s: not s["keyInBuffer"], "the show loop to read the key")


# The ways of drawing the page is asked for in its address, and what it then draws with.
DRAWINGS = [("", "2d", "software WebGL"), ("&drawing=webgl", "webgl", ""), ("&drawing=2d", "2d", "asked for")]


def check_drawing_choice(browser, site, still, log, show):
    """The test browsers' WebGL is a software renderer (SwiftShader, llvmpipe), so the page draws
    on the 2D canvas unless WebGL is asked for; either way the same pixels."""
    for query, drawing, reason in DRAWINGS:
        w.open_page(browser, site, f"index.html?time={TIME}{query}")
        page = w.wait_status(browser, lambda s: s["shownFrame"] >= show[0] + 10 and s["barHidden"],
                             f"the show loop at ?{query[1:] or 'time='}, the bar faded out")
        h.check((page["drawing"], page["drawingReason"]) == (drawing, reason),
                f"at ?{query[1:] or 'time='} the page draws with {page['drawing']} ({page['drawingReason']!r}; "
                f"renderer {page['renderer']!r}), not {drawing} ({reason!r})")
        check_show_picture(browser, still, log, show)
        check_screenshot(browser, still, log, show)


def test(build_dir, site, browser):
    with w.temporary_dir() as out:
        w.capture(build_dir, "--time", TIME, "--still", f"show:{out}/show.png", "--palette-log", f"{out}/log.txt",
                  "--closing-png", f"{out}/closing.png", "--closing-text", f"{out}/closing.txt")
        still = w.read_png(open(os.path.join(out, "show.png"), "rb").read())
        log = h.palette_log(os.path.join(out, "log.txt"))
        show = h.show_loop_frames(os.path.join(out, "log.txt"))
        closing = w.read_png(open(os.path.join(out, "closing.png"), "rb").read())
        closing_text = open(os.path.join(out, "closing.txt")).read()

    w.open_page(browser, site, f"index.html?time={TIME}")
    first = w.wait_status(browser, lambda s: s["shownFrame"] >= show[0] + 10 and s["barHidden"],
                          "the show loop, with the page's controls faded out")
    h.check(first["time"] == TIME and first["timeError"] is None, f"the page took the time as {first['time']}")
    h.check(first["picture"] == [0, 0, 1600, 1200], f"the picture fills the page: {first['picture']}")
    check_show_picture(browser, still, log, show)
    check_screenshot(browser, still, log, show)
    check_palette_turning(browser, log, show)
    check_keys(browser)
    h.check(w.status(browser)["mode"] == 0x13, "keys other than Esc ended the show")
    check_drawing_choice(browser, site, still, log, show)

    browser.key("Escape", "Escape", 27)
    ended = w.wait_status(browser, lambda s: s["ended"], "the program to end after Esc")
    h.check(ended["exitCode"] == 0 and ended["mode"] == 3, f"Esc ended with {ended}")
    h.check("exit code 0" in ended["message"], f"the page says: {ended['message']!r}")
    h.check(ended["link"] == f"/index.html?time={TIME}", f"link to this landscape: {ended['link']}")
    h.check(browser.evaluate("!document.getElementById('again').hidden"), "no offer to run again")

    screen = browser.wait_for("(s => s.pixels && s.text && s)(VgaPage.textScreen())", timeout=10,
                              what="the closing screen to be drawn")
    pixels = base64.b64decode(screen["pixels"])
    h.check((closing.width, closing.height) == (720, 400), f"closing.png is {closing.width} x {closing.height}")
    wrong = [(i % 720, i // 720) for i in range(720 * 400) if tuple(pixels[i * 4:i * 4 + 3]) != closing.rgb[i]]
    h.check(not wrong, f"the drawn closing screen differs from advert-capture's at {len(wrong)} pixels, "
                       f"first at {wrong[:1]}")
    h.check(screen["text"] + "\n" == closing_text,
            f"the closing screen's text differs:\n{screen['text']!r}\nexpected\n{closing_text!r}")


if __name__ == "__main__":
    w.run(test)
