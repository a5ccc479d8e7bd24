"""The terminal video in a real terminal: Debian's xterm under Xvfb with a 5 x 8 bitmap font,
the programs built with their time of day pinned and no display of their own. At 320 x 120
cells every cell's two halves carry the exact colours of advert-capture's show-loop canvas
through one of the show loop's palettes (as the web page's test compares); resized to 160 x
60 the picture is sampled; Esc ends advert with 0 and the closing screen in the terminal,
^C with 255, each with the terminal's modes as they were (stty -a); tiletest shows its tile
and a key ends it with 0."""

import os
import re
import signal
import subprocess
import tempfile

import harness as h
from harness import terminal as t
from test_advert import check_closing_screen
from test_terminal_pty import capture

FONT = "-misc-fixed-medium-r-normal--8-80-75-75-c-50-iso10646-1"  # 5 x 8 cells
CELL_WIDTH, CELL_HEIGHT = 5, 8

# Run in xterm: the terminal's modes before and after, the program without a display, its
# exit code; then the terminal stays open for the test to look at.
WRAPPER = ('trap : INT; stty -a > "$2/before"; env -u DISPLAY -u WAYLAND_DISPLAY "$1"; '
           'echo $? > "$2/code"; stty -a > "$2/after.part"; mv "$2/after.part" "$2/after"; exec sleep 600')


class Xterm(h._Service):
    """program in an xterm of columns x rows cells, its output logged to work/log."""

    def __init__(self, xvfb, program, columns, rows, work):
        self.xvfb, self.work = xvfb, work
        for name in ("before", "after", "code", "log"):
            if os.path.exists(os.path.join(work, name)):
                os.remove(os.path.join(work, name))
        self.process = subprocess.Popen(
            ["xterm", "-geometry", f"{columns}x{rows}+0+0", "-fn", FONT, "-b", "0", "-bw", "0", "+sb",
             "-l", "-lf", os.path.join(work, "log"), "-e", "bash", "-c", WRAPPER, "wrapper", program, work],
            env=xvfb.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def window():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   env=xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            return int(found[0]) if found else None
        self.window = h.wait_until(window, what="xterm's window")

    def program_pid(self):
        """The program's process: the child of xterm's shell."""
        def find():
            shells = subprocess.run(["pgrep", "-P", str(self.process.pid)], stdout=subprocess.PIPE).stdout.split()
            for shell in shells:
                children = subprocess.run(["pgrep", "-P", shell.decode()], stdout=subprocess.PIPE).stdout.split()
                if children:
                    return int(children[0])
            return None
        return h.wait_until(find, what="the program in xterm")

    def still_screenshot(self):
        """The window's picture with the program stopped and xterm done painting."""
        pid = self.program_pid()
        os.kill(pid, signal.SIGSTOP)
        try:
            last = [None]
            def settled():
                shot = h.screenshot(self.xvfb, self.window)
                same = last[0] is not None and shot.rows == last[0].rows
                last[0] = shot
                return shot if same else None
            return h.wait_until(settled, interval=0.2, what="xterm to finish painting")
        finally:
            os.kill(pid, signal.SIGCONT)

    def press(self, *keys):
        h.press(self.xvfb, self.window, *keys)

    def ended(self):
        """The program's exit code and xterm's log of everything it wrote."""
        path = os.path.join(self.work, "code")
        h.wait_until(lambda: os.path.exists(os.path.join(self.work, "after")), what="the program to end")
        with open(path) as f:
            code = int(f.read())
        # The size is the window's, changed by a resize; the rest is the program's to restore.
        def modes(name):
            return re.sub(r"rows \d+; columns \d+;", "", open(os.path.join(self.work, name)).read())
        h.check(modes("before") == modes("after"),
                f"stty -a differs after the program:\n{modes('before')}\n{modes('after')}")
        return code, open(os.path.join(self.work, "log"), "rb").read()


def check_cells(shot, indices, palettes, what):
    """Every cell's upper and lower half (5 x 4 dots each) in one colour, that of its palette
    index, the same palette throughout and one of palettes."""
    columns, rows = shot.width // CELL_WIDTH, shot.height // CELL_HEIGHT
    h.check((columns * CELL_WIDTH, rows * CELL_HEIGHT) == (shot.width, shot.height),
            f"{what}: xterm's window is {shot.width} x {shot.height}, not whole cells")
    expected = t.expected_cells(indices, columns, rows)
    colour_of = {}
    for row in range(rows):
        for half in range(2):
            for line in range(row * CELL_HEIGHT + half * 4, row * CELL_HEIGHT + half * 4 + 4):
                pixels = shot.rows[line]
                for column in range(columns):
                    index = expected[row][column][half]
                    start = 3 * CELL_WIDTH * column
                    block = pixels[start:start + 3 * CELL_WIDTH]
                    colour = colour_of.setdefault(index, bytes(block[:3]))
                    h.check(block == colour * CELL_WIDTH,
                            f"{what}: cell ({column}, {row}) {'lower' if half else 'upper'} half is not "
                            f"all the colour {tuple(colour)} of index {index}")
    for palette in palettes:
        if all(bytes(palette[index]) == colour for index, colour in colour_of.items()):
            return
    raise h.TestFailure(f"{what}: the colours are none of the expected palettes")


def test(build_dir):
    advert = os.path.join(build_dir, "pinned", "advert")
    tiletest = os.path.join(build_dir, "pinned", "tiletest")
    with tempfile.TemporaryDirectory() as work:
        show_indices, show_palettes = capture(build_dir, work, "advert")
        tile_indices, tile_palettes = capture(build_dir, work, "tiletest")
        with h.Xvfb(1700, 1000) as xvfb:
            with Xterm(xvfb, advert, 320, 120, work) as xterm:
                h.eventually(lambda: check_cells(xterm.still_screenshot(), show_indices, show_palettes,
                                                 "advert at 320 x 120"), interval=0.2)
                h.x_tool(xvfb, "xdotool", "windowsize", str(xterm.window), "800", "480")
                h.eventually(lambda: check_cells(xterm.still_screenshot(), show_indices, show_palettes,
                                                 "advert resized to 160 x 60"), interval=0.2)
                xterm.press("Escape")
                code, log = xterm.ended()
                h.check(code == 0, f"exit code {code} after Esc, not 0")
                check_closing_screen(log)

            with Xterm(xvfb, advert, 320, 120, work) as xterm:
                h.eventually(lambda: check_cells(xterm.still_screenshot(), show_indices, show_palettes,
                                                 "advert before ^C"), interval=0.2)
                xterm.press("ctrl+c")
                code, log = xterm.ended()
                h.check(code == 255, f"exit code {code} after ^C, not 255")
                h.check(b"Call" not in log, "^C in the show loop reached the closing screen")
                h.check_terminal_restored(log)

            with Xterm(xvfb, tiletest, 320, 120, work) as xterm:
                h.eventually(lambda: check_cells(xterm.still_screenshot(), tile_indices, tile_palettes,
                                                 "tiletest's tile"), interval=0.2)
                xterm.press("x")
                code, log = xterm.ended()
                h.check(code == 0, f"exit code {code} after a key in tiletest, not 0")


if __name__ == "__main__":
    h.run_test(test)
