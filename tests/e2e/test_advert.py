"""advert in a real X server and a pseudo-terminal: during the show loop the window shows the
landscape in the green ramp's colours with the block logo KVD cut out in black and both
lettering strips in the margins; Esc ends it with 0 and the closing screen in its colours in
the terminal, left with default colours; Ctrl+Pause in the show loop ends it with 255."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402

BLACK = (0, 0, 0)
LOGO = (50, 21, 257, 81)        # screen columns 50..256, rows 21..80
LANDSCAPE = (30, 2, 290, 195)   # the recentred landscape, its two top rows blanked
LEFT_STRIP = (9, 20)            # screen columns 9..19
RIGHT_STRIP = (299, 310)        # screen columns 299..309


def inside(box, x, y):
    return box[0] <= x < box[2] and box[1] <= y < box[3]


def check_show_loop(xvfb, window):
    """Waits until the window shows the show loop's picture (after both fades) and checks it."""
    h.eventually(lambda: check_picture(h.canvas_pixels(h.screenshot(xvfb, window))), interval=0.1)


def check_picture(canvas):
    ramp = h.ramp_colours("green")
    logo = [canvas[y][x] for y in range(LOGO[1], LOGO[3]) for x in range(LOGO[0], LOGO[2])]
    black_in_logo = sum(1 for c in logo if c == BLACK)
    h.check(black_in_logo > 0.15 * len(logo), f"the logo box holds only {black_in_logo} black pixels")
    land = [canvas[y][x] for y in range(LANDSCAPE[1], LANDSCAPE[3])
            for x in range(LANDSCAPE[0], LANDSCAPE[2]) if not inside(LOGO, x, y)]
    h.check(sum(1 for c in land if c == BLACK) < 0.01 * len(land),
            "the landscape around the logo has black holes")
    h.check(len(set(land)) > 40, "the landscape shows too few colours")

    # Three letters: three runs of logo columns holding black, with gaps between them.
    columns = [any(canvas[y][x] == BLACK for y in range(LOGO[1], LOGO[3]))
               for x in range(LOGO[0], LOGO[2])]
    runs = sum(1 for i, dark in enumerate(columns) if dark and (i == 0 or not columns[i - 1]))
    h.check(runs == 3, f"the logo has {runs} letters, not 3")

    # The strips: lit in ramp colours in their columns, black margins around them.
    for name, (first, end) in (("left", LEFT_STRIP), ("right", RIGHT_STRIP)):
        strip = [canvas[y][x] for y in range(200) for x in range(first, end)]
        lit = [c for c in strip if c != BLACK]
        h.check(len(lit) > 100, f"the {name} lettering strip is dark")
        h.check(all(c in ramp for c in lit), f"the {name} strip has colours outside the ramp")
    for x in list(range(0, LEFT_STRIP[0])) + list(range(LEFT_STRIP[1], LANDSCAPE[0])) + \
            list(range(LANDSCAPE[2], RIGHT_STRIP[0])) + list(range(RIGHT_STRIP[1], 320)):
        h.check(all(canvas[y][x] == BLACK for y in range(200)), f"screen column {x} is not black")


EXPECTED_ROWS = [
    r"  Call Corvisham BBS \(\d{3}-\d{3}-\d{4}\)\.",
    "",
    re.escape("  Specializing in programming and demo/intro files, help, and discussion.  Tons"),
    re.escape("of files, CD-Rom, and many users (some of which know what they're talking about"),
    re.escape(":) ) who can help/talk with you about coding."),
    "",
    "KVD is a distribution site for:",
    "  Halvorsk", "  RZB", "  Dunmarrow", "  BRU-KEZ", "  Glimmerfell", "  XKN",
    "",
    "  -- Oskrel / Halvorsk",
    "",
]

WHITE, LIGHT_BLUE, LIGHT_RED, YELLOW, LIGHT_CYAN = 97, 94, 91, 93, 96


def check_closing_screen(output):
    screen = h.after_last_clear(output)
    runs = h.coloured_runs(screen)
    text = "".join(t for _, t in runs)
    rows = text.replace("\r\n", "\n").split("\n")
    h.check(len(rows) == len(EXPECTED_ROWS), f"the closing screen has {len(rows)} rows: {rows!r}")
    for row, pattern in zip(rows, EXPECTED_ROWS):
        h.check(re.fullmatch(pattern, row), f"closing screen row {row!r} is not {pattern!r}")

    def colour_of(fragment):
        found = [c for c, t in runs if fragment in t]
        h.check(found, f"{fragment!r} is not on the closing screen as one run")
        return found[0]
    for fragment, colour in (("  Call ", WHITE), ("Corvisham BBS ", LIGHT_BLUE), (").", WHITE),
                             ("KVD ", LIGHT_BLUE), ("is a distribution site for:", WHITE),
                             ("  Specializing", WHITE), ("  Halvorsk", YELLOW), ("  XKN", YELLOW),
                             ("  -- ", WHITE), ("Oskrel ", LIGHT_BLUE), ("/ ", LIGHT_CYAN)):
        h.check(colour_of(fragment) == colour,
                f"{fragment!r} is in colour {colour_of(fragment)}, not {colour}")
    digits = [c for c, t in runs if re.fullmatch(r"\d+", t)]
    h.check(len(digits) == 3 and set(digits) == {LIGHT_RED}, f"the number's digits are in {digits}")
    h.check_terminal_restored(output)


def test(build_dir):
    advert = os.path.join(build_dir, "advert")
    with h.Xvfb() as xvfb:
        with h.TerminalProgram(advert, xvfb.env()) as program:
            settings = program.terminal_settings()
            window = h.find_window(xvfb, program)
            check_show_loop(xvfb, window)
            h.check(program.running(), "advert ended before Esc")
            h.press(xvfb, window, "Escape")
            code = program.wait()
            h.check(code == 0, f"exit code {code} after Esc, not 0")
            check_closing_screen(program.text())
            h.check(program.terminal_settings() == settings, "the terminal's settings changed")

        output = h.check_ctrl_break(xvfb, advert, check_show_loop)
        h.check(b"Call" not in output, "Ctrl-Break in the show loop reached the closing screen")


if __name__ == "__main__":
    h.run_test(test)
