"""Ways out forced from outside the program, and the terminal around it: standard output
closed (`>&-`), SIGTERM while the X server is stopped, the window destroyed (xdotool
windowclose) or its client killed (xkill) by another client, the X server dying, a stale
WAYLAND_DISPLAY with no X display, TERM=dumb, and ^C typed in the terminal. Each with its exit
code, its one line on the error output where there is one, and the terminal left as it was."""

import os
import re
import signal
import tempfile
import time

import harness as h
from harness.programs import check_show_loop
from harness.programs import shown_canvas


def check_ended(program, settings, what, code, line=None, escapes=True):
    """The exit code, the error output (nothing, or the one line matching `line`) and the
    terminal as it was."""
    got = program.wait(20)
    h.check(got == code, f"exit code {got} after {what}, not {code}: {program.text()[-300:]!r} "
                         f"{program.stderr_text[-300:]!r}")
    if program.stderr_pipe:
        lines = program.stderr_text.decode(errors="replace").splitlines()
        if line is None:
            h.check(len(lines) <= 1, f"after {what} the error output has {len(lines)} lines: {lines!r}")
        else:
            h.check(len(lines) == 1 and re.fullmatch(line, lines[0]),
                    f"after {what} the error output is {lines!r}, not one line like {line!r}")
    if escapes:
        h.check_terminal_restored(program.text())
    h.check(program.terminal_settings() == settings, f"the terminal's settings changed after {what}")


def test(build_dir):
    tiletest = os.path.join(build_dir, "tiletest")
    advert = os.path.join(build_dir, "advert")
    with h.Xvfb() as xvfb:
        # Standard output closed: the program's console must not become the X connection.
        program, settings, window = h.start_program(xvfb, tiletest, stdout_closed=True)
        with program:
            shown_canvas(xvfb, window)
            h.press(xvfb, window, "x")
            check_ended(program, settings, "a key with standard output closed", 0, escapes=False)
            h.check(program.text() == b"", "with standard output closed the terminal got output")

        # TERM=dumb: plain text only, as when the output is not a terminal.
        program, settings, window = h.start_program(xvfb, tiletest, term="dumb")
        with program:
            shown_canvas(xvfb, window)
            h.press(xvfb, window, "x")
            check_ended(program, settings, "a key with TERM=dumb", 0, escapes=False)
            h.check(b"\x1b" not in program.text(), f"TERM=dumb got escape codes: {program.text()!r}")

        # ^C typed in the terminal in graphics mode: the shell's prompt on a fresh line, not
        # after the terminal's own ^C echo.
        program, settings, window = h.start_program(xvfb, tiletest)
        with program:
            shown_canvas(xvfb, window)
            program.type(b"\x03")
            check_ended(program, settings, "^C in the terminal", 255)
            output = program.text()
            h.check(re.search(rb"\^C(\x1b\[[0-9;?]*[A-Za-z])*\r\n$", output),
                    f"after ^C the terminal is not left on a fresh line: {output[-60:]!r}")

        # Another client destroys the window, or kills the program's connection.
        for what, command in (("xdotool windowclose", ["xdotool", "windowclose"]),
                              ("xkill", ["xkill", "-id"])):
            program, settings, window = h.start_program(xvfb, tiletest, stderr_apart=True)
            with program:
                shown_canvas(xvfb, window)
                h.x_tool(xvfb, *command, str(window))
                check_ended(program, settings, what, 255)

        # SIGTERM while the X server is stopped, in the show loop, where every frame drawn
        # waits for the server.
        program, settings, window = h.start_program(xvfb, advert, stderr_apart=True)
        with program:
            check_show_loop(xvfb, window)
            os.kill(xvfb.process.pid, signal.SIGSTOP)
            try:
                time.sleep(0.3)  # for the window to run into the stopped server
                os.kill(program.pid, signal.SIGTERM)
                check_ended(program, settings, "SIGTERM with the X server stopped", 255)
            finally:
                os.kill(xvfb.process.pid, signal.SIGCONT)

    # The X server dies under the program: one line, exit code 1.
    with h.Xvfb() as xvfb:
        program, settings, window = h.start_program(xvfb, tiletest, stderr_apart=True)
        with program:
            shown_canvas(xvfb, window)
            xvfb.process.kill()
            xvfb.process.wait()
            check_ended(program, settings, "the X server's death", 1,
                        line=re.escape(f"tiletest: lost the connection to display {xvfb.display}"))

    # A stale WAYLAND_DISPLAY and no X display: one line from the program, none from libraries.
    # The pseudo-terminal does not answer the palette query, so the terminal is not drawn in.
    with tempfile.TemporaryDirectory() as runtime:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XDG_RUNTIME_DIR")}
        env["WAYLAND_DISPLAY"] = "wayland-stale"
        for runtime_dir in (runtime, None):
            if runtime_dir:
                env["XDG_RUNTIME_DIR"] = runtime_dir
            else:
                env.pop("XDG_RUNTIME_DIR", None)
            with h.TerminalProgram(tiletest, env, stderr_apart=True) as program:
                settings = program.initial_settings
                check_ended(program, settings, f"a stale WAYLAND_DISPLAY (XDG_RUNTIME_DIR {runtime_dir})",
                            1, line=re.escape("tiletest: cannot open a window: cannot connect to "
                                              "display wayland-stale, and the terminal did not answer "
                                              "a palette query (CORVISHAM_VIDEO=terminal draws in it "
                                              "all the same)"), escapes=False)


if __name__ == "__main__":
    h.run_test(test)
