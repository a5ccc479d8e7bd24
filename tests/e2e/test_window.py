"""The window on a desktop (Xvfb with a window manager), with tiletest in it, on the CPU and the
GPU drawing path: letterboxing at 4:3 in a window of another shape, fullscreen and back with
F11 and Alt+Enter (keys the program never sees), minimising, and every way out: closing the window, SIGTERM and SIGHUP
end it with 255, ^C typed in its terminal is Ctrl-Break (255), and an unreachable display
gives one line and a non-zero exit. The terminal is left as it was every time."""

import os
import signal
import tempfile

import harness as h
from harness.programs import check_tile

BLACK = (0, 0, 0)


def wait_for_size(xvfb, window, width, height):
    h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == (width, height),
                 what=f"the window to become {width} x {height}")


def check_shown_tile(xvfb, window=None, rect=None):
    """Waits until the screen shows the tile in rect, black elsewhere."""
    def attempt():
        image = h.screenshot(xvfb, window)
        check_tile(h.canvas_pixels(image, rect))
        if rect:
            check_black_outside(image, rect)
    h.eventually(attempt)


def check_black_outside(image, rect):
    x0, y0, width, height = rect
    for y in range(0, image.height, 7):
        for x in range(0, image.width, 7):
            inside = x0 <= x < x0 + width and y0 <= y < y0 + height
            h.check(inside or image.at(x, y) == BLACK, f"the letterbox is not black at {x}, {y}")


def check_left_as_found(program, settings_before):
    output = program.text()
    h.check_terminal_restored(output)
    h.check(program.terminal_settings() == settings_before, "the terminal's settings changed")


def start(xvfb, tiletest, drawing=None):
    env = xvfb.env()
    if drawing:
        env["CORVISHAM_DRAWING"] = drawing
    return h.start_program(xvfb, tiletest, env)


def test(build_dir):
    tiletest = os.path.join(build_dir, "tiletest")
    with h.Xvfb() as xvfb, tempfile.TemporaryDirectory() as home, h.WindowManager(xvfb, home):
        # On both drawing paths (the GPU one on Xvfb's software rasteriser, forced).
        for drawing in ("cpu", "gpu"):
            program, settings, window = start(xvfb, tiletest, drawing)
            with program:
                # A window of another shape: the 4:3 picture in the middle, black bars beside it.
                h.x_tool(xvfb, "xdotool", "windowsize", str(window), "1000", "600")
                wait_for_size(xvfb, window, 1000, 600)
                check_shown_tile(xvfb, window, h.fit_picture(1000, 600))

                # Fullscreen and back, by either hotkey; the program waiting for a key sees none.
                for hotkey in ("F11", "alt+Return"):
                    h.press(xvfb, window, hotkey)
                    wait_for_size(xvfb, window, xvfb.width, xvfb.height)
                    check_shown_tile(xvfb, None, h.fit_picture(xvfb.width, xvfb.height))
                    h.press(xvfb, window, hotkey)
                    wait_for_size(xvfb, window, 1000, 600)
                    h.check(program.running(), f"{hotkey} reached the program as a key")

                # Minimised and restored: the picture comes back as it was.
                h.x_tool(xvfb, "xdotool", "windowminimize", "--sync", str(window))
                h.x_tool(xvfb, "xdotool", "windowactivate", "--sync", str(window))
                check_shown_tile(xvfb, window, h.fit_picture(1000, 600))

                # Closing the window, as the window manager does on Alt+F4.
                h.press(xvfb, window, "alt+F4")
                code = program.wait()
                h.check(code == 255, f"exit code {code} after closing the window ({drawing}), not 255: "
                                     f"{program.text()[-400:]!r}")
                check_left_as_found(program, settings)

        # Signals: termination and hang-up end it with 255; ^C in the terminal is Ctrl-Break.
        ways_out = [
            ("SIGTERM", lambda p: os.kill(p.pid, signal.SIGTERM)),
            ("SIGHUP", lambda p: os.kill(p.pid, signal.SIGHUP)),
            ("^C typed in the terminal", lambda p: p.type(b"\x03")),
        ]
        for name, act in ways_out:
            program, settings, window = start(xvfb, tiletest)
            with program:
                check_shown_tile(xvfb, window)
                act(program)
                code = program.wait()
                h.check(code == 255, f"exit code {code} after {name}, not 255: "
                                     f"{program.text()[-400:]!r}")
                check_left_as_found(program, settings)

    # A display that cannot be reached: one line, a non-zero exit, no crash.
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    env["DISPLAY"] = ":4093"
    with h.TerminalProgram(tiletest, env, stderr_apart=True) as program:
        code = program.wait()
        lines = program.stderr_text.decode(errors="replace").splitlines()
        h.check(0 < code < 255, f"exit code {code} with an unreachable display")
        h.check(len(lines) == 1 and lines[0].startswith("tiletest: cannot open a window"),
                f"with an unreachable display it said {lines!r}")


if __name__ == "__main__":
    h.run_test(test)
