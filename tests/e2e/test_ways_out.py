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


def tiletest(build_dir):
    return os.path.join(build_dir, "tiletest")


def key_ends_tiletest(what, output_check, **options):
    """A case: tiletest started with options ends on a key with 0 and the terminal as it was;
    output_check(output) holds of what it wrote."""
    def case(build_dir):
        with h.Xvfb() as xvfb:
            program, settings, window = h.start_program(xvfb, tiletest(build_dir), **options)
            with program:
                shown_canvas(xvfb, window)
                h.press(xvfb, window, "x")
                check_ended(program, settings, f"a key with {what}", 0, escapes=False)
                output = program.text()
                h.check(output_check(output), f"with {what} the terminal got {output[-300:]!r}")
    return case


def ctrl_c_in_the_terminal(build_dir):
    """^C typed in the terminal in graphics mode: the shell's prompt on a fresh line, not after
    the terminal's own ^C echo."""
    with h.Xvfb() as xvfb:
        program, settings, window = h.start_program(xvfb, tiletest(build_dir))
        with program:
            shown_canvas(xvfb, window)
            program.type(b"\x03")
            check_ended(program, settings, "^C in the terminal", 255)
            output = program.text()
            h.check(re.search(rb"\^C(\x1b\[[0-9;?]*[A-Za-z])*\r\n$", output),
                    f"after ^C the terminal is not left on a fresh line: {output[-60:]!r}")


def another_client(what, command):
    """A case: another X client (command, given the window's id) destroys the window or kills
    the program's connection; the program ends with 255."""
    def case(build_dir):
        with h.Xvfb() as xvfb:
            program, settings, window = h.start_program(xvfb, tiletest(build_dir), stderr_apart=True)
            with program:
                shown_canvas(xvfb, window)
                h.x_tool(xvfb, *command, str(window))
                check_ended(program, settings, what, 255)
    return case


def sigterm_with_the_server_stopped(build_dir):
    """SIGTERM while the X server is stopped, in the show loop, where every frame drawn waits
    for the server."""
    with h.Xvfb() as xvfb:
        program, settings, window = h.start_program(xvfb, os.path.join(build_dir, "advert"),
                                                    stderr_apart=True)
        with program:
            check_show_loop(xvfb, window)
            os.kill(xvfb.process.pid, signal.SIGSTOP)
            try:
                time.sleep(0.3)  # for the window to run into the stopped server
                os.kill(program.pid, signal.SIGTERM)
                check_ended(program, settings, "SIGTERM with the X server stopped", 255)
            finally:
                os.kill(xvfb.process.pid, signal.SIGCONT)


def the_server_dying(build_dir):
    """The X server dies under the program: one line, exit code 1."""
    with h.Xvfb() as xvfb:
        program, settings, window = h.start_program(xvfb, tiletest(build_dir), stderr_apart=True)
        with program:
            shown_canvas(xvfb, window)
            xvfb.process.kill()
            xvfb.process.wait()
            check_ended(program, settings, "the X server's death", 1,
                        line=re.escape(f"tiletest: lost the connection to display {xvfb.display}"))


def stale_wayland_display(with_runtime_dir):
    """A case: a stale WAYLAND_DISPLAY and no X display, with or without XDG_RUNTIME_DIR: one
    line from the program, none from libraries. The pseudo-terminal does not answer the palette
    query, so the terminal is not drawn in."""
    def case(build_dir):
        with tempfile.TemporaryDirectory() as runtime:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XDG_RUNTIME_DIR")}
            env["WAYLAND_DISPLAY"] = "wayland-stale"
            if with_runtime_dir:
                env["XDG_RUNTIME_DIR"] = runtime
            with h.TerminalProgram(tiletest(build_dir), env, stderr_apart=True) as program:
                check_ended(program, program.initial_settings, "a stale WAYLAND_DISPLAY", 1,
                            line=re.escape("tiletest: cannot open a window: cannot connect to "
                                           "display wayland-stale, and the terminal did not answer "
                                           "a palette query (CORVISHAM_VIDEO=terminal draws in it "
                                           "all the same)"), escapes=False)
    return case


CASES = [
    # Standard output closed: the program's console must not become the X connection.
    ("standard output closed", key_ends_tiletest("standard output closed", lambda out: out == b"",
                                                 stdout_closed=True)),
    # TERM=dumb: plain text only, as when the output is not a terminal.
    ("TERM=dumb", key_ends_tiletest("TERM=dumb", lambda out: b"\x1b" not in out, term="dumb")),
    ("^C in the terminal", ctrl_c_in_the_terminal),
    ("the window closed by xdotool windowclose", another_client("xdotool windowclose",
                                                                ["xdotool", "windowclose"])),
    ("the connection killed by xkill", another_client("xkill", ["xkill", "-id"])),
    ("SIGTERM with the X server stopped", sigterm_with_the_server_stopped),
    ("the X server dying", the_server_dying),
    ("a stale WAYLAND_DISPLAY with XDG_RUNTIME_DIR", stale_wayland_display(True)),
    ("a stale WAYLAND_DISPLAY without XDG_RUNTIME_DIR", stale_wayland_display(False)),
]


if __name__ == "__main__":
    h.run_cases(CASES)
