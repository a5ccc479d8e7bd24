"""tiletest in a real X server: the tile shown through the red ramp palette at the top left of
a black picture, a key ends it with 0, Ctrl+Pause with 255, and without a display it says so
in one line."""

import os

import harness as h
from harness.programs import check_tile, shown_canvas


def test(build_dir):
    tiletest = os.path.join(build_dir, "tiletest")
    with h.Xvfb() as xvfb:
        # A key ends the wait: text mode (the terminal cleared), exit code 0.
        with h.TerminalProgram(tiletest, xvfb.env()) as program:
            window = h.find_window(xvfb, program)
            x, y, width, height = h.window_geometry(xvfb, window)
            h.check(width * 3 == height * 4, f"the window is {width} x {height}, not 4:3")
            check_tile(shown_canvas(xvfb, window))
            h.check(program.running(), "tiletest ended before a key was pressed")
            h.press(xvfb, window, "x")
            code = program.wait()
            h.check(code == 0, f"exit code {code} after a key, not 0")
            output = program.text()
            h.check(b"\x1b[2J" in output, "the terminal was not cleared on the way to text mode")
            h.check_terminal_restored(output)

        # Ctrl+Pause is Ctrl-Break: exit code 255, straight from graphics mode.
        output = h.check_ctrl_break(xvfb, tiletest, shown_canvas)
        h.check(b"\x1b[2J" not in output, "Ctrl-Break went through text mode")

    # No display at all: one line on the error output and a non-zero exit, no crash.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with h.TerminalProgram(tiletest, env, stderr_apart=True) as program:
        code = program.wait()
        lines = program.stderr_text.decode(errors="replace").splitlines()
        h.check(code not in (0, 255) and code > 0, f"exit code {code} without a display")
        h.check(len(lines) == 1 and lines[0].startswith("tiletest: cannot open a window"),
                f"without a display it said {lines!r}")


if __name__ == "__main__":
    h.run_test(test)
