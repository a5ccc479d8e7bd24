"""The terminal video's two paths through a pseudo-terminal whose other end has the palette
faults of real terminals: where the palette passes the probe (its sets and listed resets take
effect) the cells carry palette indices and each frame's registers go out in OSC 4 sequences
of at most seven pairs; where it does not (sets ignored or cut to their first pair, no OSC 104,
no palette answers, a multiplexer), the cells carry each register's colour, 24-bit where
COLORTERM says so, else the nearest of the 256-colour cube. CORVISHAM_TERMINAL forces either.
Every terminal shows the show loop's picture in its colours, Esc ends advert with 0, and the
terminal's palette, screen, cursor and modes are as they were."""

import os
import re
import tempfile
import time

import harness as h
from harness import terminal as t
from harness import terminals as ts

COLUMNS, ROWS = 160, 60


def drawn_in(program, expected, palettes, path):
    """The palette among palettes the terminal showed the canvas in as the last frame ended,
    or a TestFailure."""
    h.check(program.running(), f"the program ended: {program.text()[-300:]!r}")
    frame = program.snapshot(lambda m: m.at_frame_end)
    h.check(frame is not None, "no frame yet")
    cells, palette = frame
    if path == "palette":
        shown = tuple(palette.get(i) for i in range(256))
        h.check(cells == expected, "the cells do not hold the canvas's indices")
        h.check(shown in palettes, "the terminal's palette is none of the show loop's")
        return shown
    for palette in palettes:
        colour = (lambda i: palette[i]) if path == "truecolour" else (lambda i: ts.nearest_cube(palette[i]))
        if all(cells[y][x] == (colour(expected[y][x][0]), colour(expected[y][x][1]))
               for y in range(ROWS) for x in range(COLUMNS)):
            return palette
    raise h.TestFailure(f"the cells' colours are those of none of the show loop's palettes ({path})")


def longest_palette_sequence(output):
    """The most index;colour pairs in one OSC 4 the program wrote."""
    return max((body.count(b"rgb:") for body in re.findall(rb"\x1b\]4;([^\x07\x1b]*)", output)), default=0)


def measure(program, seconds=2.0):
    """Bytes per frame and frames a second over seconds of the show loop."""
    def count(m):
        return m.written, sum(1 for kind, _ in m.events if kind == "frame")
    start = time.monotonic()
    written0, frames0 = program.snapshot(count)
    h.wait_until(lambda: time.monotonic() - start >= seconds, what="the measurement")
    written1, frames1 = program.snapshot(count)
    frames = max(1, frames1 - frames0)
    return (written1 - written0) / frames, frames / (time.monotonic() - start)


def check_path(build_dir, refs, model, path, env=None, term="xterm", asked=True):
    indices, palettes = refs
    palettes = list(palettes)
    advert = os.path.join(build_dir, "pinned", "advert")
    expected = t.expected_cells(indices, COLUMNS, ROWS)
    with ts.FaultyPty(advert, t.pty_env(**(env or {})), columns=COLUMNS, rows=ROWS, model=model,
                      term=term) as program:
        program.model.keep_frames = True
        settings = program.initial_settings
        first = h.eventually(lambda: drawn_in(program, expected, palettes, path), interval=0.2)
        per_frame, rate = measure(program)
        print(f"  {path} path at {COLUMNS} x {ROWS}: {per_frame:.0f} bytes a frame, {rate:.1f} frames/s")
        # The palette turns: the picture is seen in another of the show loop's palettes.
        h.eventually(lambda: h.check(drawn_in(program, expected, palettes, path) != first, "no turn"),
                     interval=0.1)
        output = program.text()
        graphics = output[output.find(b"\x1b[?1049h"):]
        if path == "palette":
            h.check(b"\x1b]4;0;rgb:" in graphics, "the palette path sets no registers")
            h.check(longest_palette_sequence(output) <= 7,
                    f"an OSC 4 of {longest_palette_sequence(output)} pairs")
        else:
            h.check(b"\x1b]4;" not in graphics, "the direct path sets palette registers")
        h.check((b"\x1b]4;16;?" in output) == asked,
                "the palette was asked about" if not asked else "the palette was not asked about")
        program.type(b"\x1b")
        code = program.wait(20)
        h.check(code == 0, f"exit code {code} after Esc")
        ts.check_given_back(program, settings, f"Esc on the {path} path")
        stray = program.snapshot(lambda m: m.stray_terminators)
        h.check(stray == 0, f"{stray} string terminators with no string to end (kitty logs each as an error)")
        h.check_terminal_restored(program.text())


def linux_console_refused(build_dir, refs):
    """The Linux console (TERM=linux, 16 colours): the one line and nothing drawn, unless
    forced."""
    advert = os.path.join(build_dir, "pinned", "advert")
    line = ("advert: cannot open a window: no display (is DISPLAY set?), and the Linux console shows 16 colours "
            "(CORVISHAM_VIDEO=terminal draws in it all the same)")
    with t.Pty(advert, t.pty_env(), term="linux", stderr_apart=True) as program:
        code = program.wait(20)
        lines = program.stderr_text.decode(errors="replace").splitlines()
        h.check(code == 1 and lines == [line], f"TERM=linux: exit code {code}, said {lines!r}")
        h.check(program.text() == b"", f"TERM=linux: the terminal was written to: {program.text()[:80]!r}")


TRUECOLOUR = {"COLORTERM": "truecolor"}

CASES = [
    ("xterm: the palette", lambda b, r: check_path(b, r, {}, "palette")),
    ("Alacritty: sequences of eight pairs dropped", lambda b, r: check_path(b, r, {"max_pairs": 7}, "palette")),
    ("mlterm: no bare OSC 104", lambda b, r: check_path(b, r, {"bare_reset": False}, "palette")),
    ("Konsole: sets ignored", lambda b, r: check_path(b, r, {"sets": "none"}, "truecolour", TRUECOLOUR)),
    ("st: the first pair only", lambda b, r: check_path(b, r, {"sets": "first"}, "cube")),
    ("rxvt-unicode: no OSC 104, answers ended by a lone ESC",
     lambda b, r: check_path(b, r, {"bare_reset": False, "listed_reset": False, "answer_end": "\x1b"}, "cube")),
    ("no palette answers", lambda b, r: check_path(b, r, {"answers_palette": False}, "cube")),
    ("tmux: not asked", lambda b, r: check_path(b, r, {}, "truecolour", TRUECOLOUR, term="tmux-256color",
                                                 asked=False)),
    ("GNU screen: not asked", lambda b, r: check_path(b, r, {}, "cube", term="screen", asked=False)),
    ("CORVISHAM_TERMINAL=direct", lambda b, r: check_path(b, r, {}, "cube", {"CORVISHAM_TERMINAL": "direct"},
                                                          asked=False)),
    ("CORVISHAM_TERMINAL=palette", lambda b, r: check_path(b, r, {"bare_reset": False}, "palette",
                                                           {"CORVISHAM_TERMINAL": "palette"}, asked=False)),
    ("the Linux console: refused", linux_console_refused),
]


def references(build_dir):
    with tempfile.TemporaryDirectory() as work:
        return t.capture(build_dir, work, "advert")


if __name__ == "__main__":
    h.run_cases(CASES, prepare=references)
