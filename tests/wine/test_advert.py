"""advert.exe under Wine (Xvfb, a window manager, a pseudo-terminal for its console), built
with the time of day pinned: the show loop's picture exact against advert-capture's at that
time, through one of the show loop's palettes; Esc ends it with 0 and the closing screen in
its colours on the console; Ctrl+Pause, Ctrl+Scroll Lock, closing the window (Alt+F4) and
^C typed in its console end it with 255."""

import os
import re
import tempfile

import harness as h
from harness import terminal as t
from harness import wine
from e2e.test_advert import EXPECTED_ROWS

# The PC's colours as Wine's console writes them (SGR foregrounds).
WHITE, LIGHT_BLUE, LIGHT_RED, YELLOW, LIGHT_CYAN = 97, 94, 91, 93, 96
# (the row it starts, a fragment of it, the fragment's colour)
COLOURED = (("  Call", "Call", WHITE), ("  Call", "Corvisham BBS", LIGHT_BLUE), ("  Spec", "Specializing", WHITE),
            ("KVD", "KVD", LIGHT_BLUE), ("KVD", "is a distribution site for:", WHITE),
            ("  Halvorsk", "Halvorsk", YELLOW), ("  XKN", "XKN", YELLOW), ("  --", "--", WHITE),
            ("  --", "Oskrel", LIGHT_BLUE), ("  --", "/", LIGHT_CYAN), ("  --", "Halvorsk", LIGHT_BLUE))


def console_screen(output):
    """The console's 80 x 25 cells after the program's output, as a terminal shows them."""
    model = t.Model(80, 25)
    model.feed(output)
    return model.screen()


def check_closing_screen(output):
    screen = console_screen(output)
    rows = ["".join(cell[2] for cell in row).rstrip() for row in screen]
    shown = rows[:len(EXPECTED_ROWS)]
    for row, pattern in zip(shown, EXPECTED_ROWS):
        h.check(re.fullmatch(pattern, row), f"closing screen row {row!r} is not {pattern!r}; screen: {rows!r}")
    h.check(not any(rows[len(EXPECTED_ROWS):]), f"text below the closing screen: {rows!r}")

    def colours(row, fragment):
        at = rows[row].index(fragment)
        return {screen[row][x][0] for x in range(at, at + len(fragment))}
    for start, fragment, colour in COLOURED:
        row = next(i for i, text in enumerate(shown) if text.startswith(start))
        h.check(colours(row, fragment) == {colour},
                f"{fragment!r} is in colours {colours(row, fragment)}, not {colour}")
    digits = set()
    for match in re.finditer(r"\d+", rows[0]):
        digits |= {screen[0][x][0] for x in range(match.start(), match.end())}
    h.check(digits == {LIGHT_RED}, f"the number's digits are in {digits}")


def test(build_dir):
    advert = os.path.join(wine.windows_dir(build_dir), "pinned", "advert.exe")
    indices, palettes = wine.references(build_dir, "advert")
    with wine.Prefix() as prefix, h.Xvfb() as xvfb, tempfile.TemporaryDirectory() as home, \
            h.WindowManager(xvfb, home):
        # Esc: the closing screen on the console, exit code 0.
        with prefix.in_terminal(advert, xvfb) as program:
            window = wine.find_window(xvfb, "advert", program.running)
            wine.check_picture(xvfb, window, indices, palettes, what="the show loop")
            h.press(xvfb, window, "Escape")
            code = program.wait()
            h.check(code == 0, f"exit code {code} after Esc, not 0: {program.text()[-300:]!r}")
            check_closing_screen(program.text())

        # Every other way out: 255, and no closing screen.
        ways_out = [
            ("Ctrl+Pause", lambda p, w: h.press(xvfb, w, "ctrl+Pause")),
            ("Ctrl+Scroll Lock", lambda p, w: h.press(xvfb, w, "ctrl+Scroll_Lock")),
            ("Alt+F4", lambda p, w: h.press(xvfb, w, "alt+F4")),
            ("^C typed in the console", lambda p, w: p.type(b"\x03")),
        ]
        for name, act in ways_out:
            with prefix.in_terminal(advert, xvfb) as program:
                window = wine.find_window(xvfb, "advert", program.running)
                wine.check_picture(xvfb, window, indices, palettes, what=f"the show loop before {name}")
                act(program, window)
                code = program.wait()
                h.check(code == 255, f"exit code {code} after {name}, not 255: {program.text()[-300:]!r}")
                rows = ["".join(c[2] for c in row) for row in console_screen(program.text())]
                h.check(not any("Call" in row for row in rows), f"{name} reached the closing screen")


if __name__ == "__main__":
    h.run_test(test)
