"""The terminal video through a pseudo-terminal whose other end answers as xterm does, the
programs built with their time of day pinned and no display to open a window on: the cells
hold advert-capture's canvas indices exactly, at 320 x 120 and sampled at 160 x 60, laid out
again on a resize, and the palette is one of the show loop's palettes; the bytes written a
second in the show loop (reported); every way out (Esc, ^C, SIGTERM, SIGHUP, the terminal
closing) leaves the terminal's modes, palette, screen and cursor as they were; a terminal
that does not answer the palette query gets the one-line error, CORVISHAM_VIDEO=terminal
draws in it all the same and CORVISHAM_VIDEO=window never draws in it."""

import os
import signal
import tempfile
import time

import harness as h
from harness import terminal as t
from test_advert import check_closing_screen


def check_drawn(program, indices, palettes, columns, rows, what):
    """Waits until the terminal's cells hold the canvas at columns x rows and its palette is
    one of palettes."""
    expected = t.expected_cells(indices, columns, rows)
    def attempt():
        h.check(program.running(), f"the program ended before {what}: {program.text()[-300:]!r}")
        cells, palette, alternate, cursor = program.snapshot(
            lambda m: (m.cells(), dict(m.palette), m.on_alternate, m.cursor_shown))
        h.check(alternate and not cursor, f"{what}: not on the alternate screen with the cursor hidden")
        wrong = [(x, y) for y in range(rows) for x in range(columns) if cells[y][x] != expected[y][x]]
        h.check(not wrong, f"{what}: {len(wrong)} cells differ, the first at {wrong[:1]}: "
                           f"{cells[wrong[0][1]][wrong[0][0]] if wrong else ''} not "
                           f"{expected[wrong[0][1]][wrong[0][0]] if wrong else ''}")
        shown = tuple(palette.get(i) for i in range(256))
        h.check(shown in palettes, f"{what}: the terminal's palette is none of the expected palettes")
    h.eventually(attempt, interval=0.1)


def check_left_as_found(program, settings, what, code):
    got = program.wait(20)
    output = program.text()
    h.check(got == code, f"exit code {got} after {what}, not {code}: {output[-300:]!r}")
    h.check(program.terminal_settings() == settings, f"the terminal's modes changed after {what}")
    h.check(output.rfind(b"\x1b]104") > output.rfind(b"\x1b]4;"), f"the palette is not reset after {what}")
    h.check(output.rfind(b"\x1b[?1049l") > output.rfind(b"\x1b[?1049h"),
            f"the alternate screen is left on after {what}")
    h.check_terminal_restored(output)
    return output


def measure_show_loop(program):
    """Bytes written a second and per palette update over two seconds of the show loop."""
    def count(m):
        return m.written, sum(1 for kind, _ in m.events if kind == "frame")
    start = time.monotonic()
    written0, frames0 = program.snapshot(count)
    h.wait_until(lambda: time.monotonic() - start >= 2.0, what="two seconds of the show loop")
    written1, frames1 = program.snapshot(count)
    elapsed = time.monotonic() - start
    updates = max(1, frames1 - frames0)
    return (written1 - written0) / elapsed, (written1 - written0) / updates, updates / elapsed


def references(build_dir):
    """advert-capture's canvas indices and palettes at the pinned time, for each program."""
    with tempfile.TemporaryDirectory() as work:
        return {program: t.capture(build_dir, work, program) for program in ("advert", "tiletest")}


def program_path(build_dir, program):
    return os.path.join(build_dir, "pinned", program)


def advert_drawn_resized_and_left_by_esc(build_dir, refs):
    """advert at 320 x 120: the canvas cell for cell, the show loop's palettes; resized to
    160 x 60 and to 400 x 150 it is laid out again; Esc ends it with the closing screen."""
    indices, palettes = refs["advert"]
    with t.Pty(program_path(build_dir, "advert"), t.pty_env()) as program:
        settings = program.initial_settings
        check_drawn(program, indices, palettes, 320, 120, "advert at 320 x 120")
        per_second, per_update, updates = measure_show_loop(program)
        print(f"show loop at 320 x 120: {per_second / 1000:.0f} KB/s, {per_update:.0f} bytes "
              f"per update, {updates:.1f} updates/s")
        # 35 palette turns a second at 250 KB/s leave 7,142 bytes for each.
        h.check(per_update <= 7142, f"{per_update:.0f} bytes per show-loop update")
        for columns, rows in ((160, 60), (400, 150)):
            program.resize(columns, rows)
            check_drawn(program, indices, palettes, columns, rows, f"advert resized to {columns} x {rows}")
        program.type(b"\x1b")
        output = check_left_as_found(program, settings, "Esc", 0)
        reset, left, closing = (output.rfind(b"\x1b]104"), output.rfind(b"\x1b[?1049l"),
                                output.find(b"  Call "))
        h.check(0 <= reset < left < closing, "the palette was not reset and the normal screen back "
                                             "before the closing screen")
        check_closing_screen(output)


def tiletest_left_by_an_escape_sequence_key(build_dir, refs):
    """tiletest's tile, ended by a key that comes as an escape sequence (Up)."""
    indices, palettes = refs["tiletest"]
    with t.Pty(program_path(build_dir, "tiletest"), t.pty_env()) as program:
        settings = program.initial_settings
        check_drawn(program, indices, palettes, 320, 120, "tiletest's tile")
        program.type(b"\x1b[A")
        check_left_as_found(program, settings, "Up in tiletest", 0)


def show_loop_ended_by(what, end):
    """A case: advert ended in the show loop by end(program), exit code 255, no closing screen."""
    def case(build_dir, refs):
        indices, palettes = refs["advert"]
        with t.Pty(program_path(build_dir, "advert"), t.pty_env()) as program:
            settings = program.initial_settings
            check_drawn(program, indices, palettes, 320, 120, f"advert before {what}")
            end(program)
            output = check_left_as_found(program, settings, what, 255)
            h.check(b"Call" not in output, f"{what} in the show loop reached the closing screen")
    return case


def terminal_closing(build_dir, refs):
    """The terminal closing under the program: it ends (as on SIGHUP) and leaves nothing behind."""
    indices, palettes = refs["advert"]
    with t.Pty(program_path(build_dir, "advert"), t.pty_env()) as program:
        check_drawn(program, indices, palettes, 320, 120, "advert before the terminal closes")
        os.close(program.master)
        code = program.wait(20)
        h.check(code == 255, f"exit code {code} after the terminal closed, not 255")


def silent_terminal_refused(build_dir, refs):
    """A terminal that does not answer: one line naming the way out, the modes as they were,
    nothing drawn."""
    line = ("advert: cannot open a window: no display (is DISPLAY set?), and the terminal did not "
            "answer a palette query (CORVISHAM_VIDEO=terminal draws in it all the same)")
    with t.Pty(program_path(build_dir, "advert"), t.pty_env(), answering=False, stderr_apart=True) as program:
        settings = program.initial_settings
        code = program.wait(20)
        lines = program.stderr_text.decode(errors="replace").splitlines()
        h.check(code == 1 and lines == [line], f"a silent terminal: exit code {code}, said {lines!r}")
        h.check(program.terminal_settings() == settings, "a silent terminal's modes changed")
        h.check(b"\x1b[?1049h" not in program.text(), "a silent terminal was drawn in")


def silent_terminal_forced(build_dir, refs):
    """CORVISHAM_VIDEO=terminal: a terminal that does not answer is drawn in all the same, and
    not asked for its palette."""
    with t.Pty(program_path(build_dir, "advert"), t.pty_env(CORVISHAM_VIDEO="terminal"),
               answering=False) as program:
        settings = program.initial_settings
        h.wait_until(lambda: b"\x1b]4;0;rgb:" in program.text(), what="a forced terminal to be drawn in")
        h.check(b"\x1b]4;0;?" not in program.text(), "a forced terminal was asked for its palette")
        os.kill(program.pid, signal.SIGTERM)
        check_left_as_found(program, settings, "SIGTERM in a forced terminal", 255)


def window_forced_without_a_display(build_dir, refs):
    """CORVISHAM_VIDEO=window: no display is the window's error, the terminal untouched."""
    with t.Pty(program_path(build_dir, "advert"), t.pty_env(CORVISHAM_VIDEO="window"),
               stderr_apart=True) as program:
        code = program.wait(20)
        lines = program.stderr_text.decode(errors="replace").splitlines()
        h.check(code == 1 and lines == ["advert: cannot open a window: no display (is DISPLAY set?)"],
                f"CORVISHAM_VIDEO=window without a display: exit code {code}, said {lines!r}")
        h.check(program.text() == b"", f"CORVISHAM_VIDEO=window wrote to the terminal: {program.text()!r}")


CASES = [
    ("advert drawn, resized and left by Esc", advert_drawn_resized_and_left_by_esc),
    ("tiletest left by Up", tiletest_left_by_an_escape_sequence_key),
    ("^C in the show loop", show_loop_ended_by("^C", lambda p: p.type(b"\x03"))),
    ("SIGTERM in the show loop", show_loop_ended_by("SIGTERM", lambda p: os.kill(p.pid, signal.SIGTERM))),
    ("SIGHUP in the show loop", show_loop_ended_by("SIGHUP", lambda p: os.kill(p.pid, signal.SIGHUP))),
    ("the terminal closing", terminal_closing),
    ("a silent terminal refused", silent_terminal_refused),
    ("a silent terminal forced", silent_terminal_forced),
    ("CORVISHAM_VIDEO=window without a display", window_forced_without_a_display),
]


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
