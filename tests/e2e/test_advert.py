"""advert in a real X server and a pseudo-terminal: during the show loop the window shows the
landscape in the green ramp's colours with the block logo KVD cut out in black and both
lettering strips in the margins; Esc ends it with 0 and the closing screen in its colours in
the terminal, left with default colours; Ctrl+Pause in the show loop ends it with 255."""

import os
import re

import harness as h
from harness.programs import check_show_loop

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
