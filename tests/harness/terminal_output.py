"""What a program writes to its terminal: coloured runs, the last clearing, the terminal
left as it was, and Ctrl+Pause in the window ending the program."""

import re

from harness.checks import check
from harness.pseudo_terminal import TerminalProgram
from harness.xserver import find_window, press


ESCAPE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


def coloured_runs(output):
    """Splits terminal output into (foreground, text) runs, following SGR codes: foreground
    None is the terminal's default. Other escape sequences are dropped."""
    runs = []
    foreground = None
    position = 0
    for match in ESCAPE.finditer(output):
        if match.start() > position:
            runs.append((foreground, output[position:match.start()].decode(errors="replace")))
        position = match.end()
        if match.group(2) == b"m":
            for code in (match.group(1).split(b";") if match.group(1) else [b"0"]):
                n = int(code) if code.isdigit() else 0
                if n in (0, 39):
                    foreground = None
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    foreground = n
    if position < len(output):
        runs.append((foreground, output[position:].decode(errors="replace")))
    return runs


def after_last_clear(output):
    """The output written after the last clearing of the screen (ESC[2J)."""
    index = output.rfind(b"\x1b[2J")
    return output[index + 4:] if index >= 0 else output


def check_ctrl_break(xvfb, path, wait_shown):
    """Starts the program in a terminal, waits until wait_shown(xvfb, window) has seen its
    picture and presses Ctrl+Pause in the window: it must end at once with 255, write nothing
    of its own to the terminal (its "^C" goes onto the picture) and leave the terminal as it
    was. Returns the program's terminal output."""
    with TerminalProgram(path, xvfb.env()) as program:
        window = find_window(xvfb, program)
        wait_shown(xvfb, window)
        press(xvfb, window, "ctrl+Pause")
        code = program.wait()
        output = program.text()
        check(code == 255, f"exit code {code} after Ctrl+Pause, not 255: {output[-400:]!r}")
        check(b"^C" not in output, "Ctrl+Pause in the window wrote ^C to the terminal")
        check_terminal_restored(output)
        return output


def check_terminal_restored(output):
    """The program's last escape codes leave default colours and a visible cursor."""
    codes = [m.group(0) for m in ESCAPE.finditer(output)]
    check(codes, "the program wrote no escape codes at all")
    last_sgr = [c for c in codes if c.endswith(b"m")]
    check(last_sgr and last_sgr[-1] in (b"\x1b[0m", b"\x1b[m", b"\x1b[39m"),
          f"the last colour code is {last_sgr[-1:]!r}, not a reset")
    cursor = [c for c in codes if c in (b"\x1b[?25h", b"\x1b[?25l")]
    check(not cursor or cursor[-1] == b"\x1b[?25h", "the cursor is left hidden")
