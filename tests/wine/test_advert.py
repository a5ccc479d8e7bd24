"""advert.exe under Wine (Xvfb, a window manager, a pseudo-terminal for its console), built
with the time of day pinned: in every case the show loop's picture exact against
advert-capture's at that time, through one of the show loop's palettes; Esc and Ctrl+[ end it
with 0 and the closing screen in its colours on the console; Ctrl+Pause, Ctrl+Scroll Lock,
closing the window (Alt+F4) and ^C typed in its console end it with 255."""

import os
import re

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


class Run:
    """What the cases share: the Wine desktop, advert.exe and the headless run's picture."""

    def __init__(self, build_dir):
        self.advert = os.path.join(wine.windows_dir(build_dir), "pinned", "advert.exe")
        self.indices, self.palettes = wine.references(build_dir, "advert")
        self.desktop = wine.Desktop()

    def show_loop(self, program, what):
        """advert's window, once it shows the show loop exactly."""
        window = self.desktop.find_window("advert", program.running)
        wine.check_picture(self.desktop.xvfb, window, self.indices, self.palettes, what=what)
        return window


def ends_with_closing_screen(key):
    """key in the show loop: exit code 0, the closing screen on the console."""
    def case(build_dir, run):
        with run.desktop.in_terminal(run.advert) as program:
            window = run.show_loop(program, f"the show loop before {key}")
            run.desktop.press(window, key)
            code = program.wait()
            h.check(code == 0, f"exit code {code} after {key}, not 0: {program.text()[-300:]!r}")
            check_closing_screen(program.text())
    return case


def breaks_off(act):
    """act(desktop, program, window) in the show loop: exit code 255, no closing screen."""
    def case(build_dir, run):
        with run.desktop.in_terminal(run.advert) as program:
            window = run.show_loop(program, "the show loop")
            act(run.desktop, program, window)
            code = program.wait()
            h.check(code == 255, f"exit code {code}, not 255: {program.text()[-300:]!r}")
            rows = ["".join(c[2] for c in row) for row in console_screen(program.text())]
            h.check(not any("Call" in row for row in rows), "the closing screen was written")
    return case


CASES = [
    ("Esc", ends_with_closing_screen("Escape")),
    ("Ctrl+[", ends_with_closing_screen("ctrl+bracketleft")),
    ("Ctrl+Pause", breaks_off(lambda d, p, w: d.press(w, "ctrl+Pause"))),
    ("Ctrl+Scroll Lock", breaks_off(lambda d, p, w: d.press(w, "ctrl+Scroll_Lock"))),
    ("Alt+F4", breaks_off(lambda d, p, w: d.press(w, "alt+F4"))),
    ("Ctrl+C in the console", breaks_off(lambda d, p, w: p.type(b"\x03"))),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=Run)
