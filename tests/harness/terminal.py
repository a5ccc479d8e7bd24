"""The terminal video seen from the terminal's side, imported as `from harness import terminal
as t`: a model of the terminal that decodes what the program writes (cells, palette, screens)
and answers its questions as xterm does, a pseudo-terminal that runs a program against it,
what the cells must hold for a canvas at a terminal size, advert-capture's reference at the
pinned time, and xterm under Xvfb with its screenshots checked cell by cell."""

import fcntl
import os
import re
import signal
import struct
import subprocess
import termios
import threading

import harness as h
from harness import web as w

# The time of day the programs in the build's pinned/ folder were built with
# (src/platform/videos/videos.cmake).
PINNED_TIME = "21:09:42.17"

UPPER_HALF = "\u2580"

# Where the picture goes, in columns and dot rows (two a cell), for the sizes the tests use:
# written out, not computed. 320 x 120 and its multiples show each pixel one column wide.
PICTURE_CELLS = {
    (320, 120): (0, 0, 320, 240),
    (400, 150): (40, 30, 320, 240),   # larger, but not twice: the same, centred
    (160, 60): (0, 0, 160, 120),
}


def expected_cells(indices, columns, rows):
    """The (upper, lower) palette indices of each cell, row by row, for a 320 x 200 canvas of
    indices: each dot the canvas pixel under its centre, register 0 around the picture."""
    x0, y0, width, height = PICTURE_CELLS[(columns, rows)]
    def dot(x, y):
        px, py = x - x0, y - y0
        if not (0 <= px < width and 0 <= py < height):
            return 0
        return indices[int((py + 0.5) * 200 / height) * 320 + int((px + 0.5) * 320 / width)]
    return [[(dot(x, 2 * row), dot(x, 2 * row + 1)) for x in range(columns)] for row in range(rows)]


def default_colour(index):
    """The model terminal's own colour of palette entry index."""
    return ((index * 37) % 256, (index * 91) % 256, (index * 53) % 256)


SEQUENCE = re.compile(rb"\x1b\[([0-9;?]*)([@-~])|\x1b\]([^\x07\x1b]*)(\x07|\x1b\\)|\x1b[^\[\]]")
# A control sequence cut short by an ESC, which (as in xterm) cancels it and begins the next.
CANCELLED = re.compile(rb"\x1b\[[0-9;?]*(?=\x1b)")


class Model:
    """A terminal of columns x rows cells as far as the programs use one: cursor moves, SGR
    256-colour and 16-colour foregrounds and backgrounds, erasing, the alternate screen, OSC 4
    and OSC 104, the status and attribute queries, 24-bit SGR. Each cell is (foreground,
    background, character); None is the terminal's default colour, a 24-bit colour an (r, g, b)
    tuple. Palette: index -> 8-bit RGB, for the entries the program set (the others show the
    terminal's own, default_colour). A DA1 request on the alternate screen is a frame's end.

    The palette's faults of real terminals, for the probe's tests: sets="all" applies every
    pair of an OSC 4, "first" only its first (st), "none" none (Konsole); max_pairs drops an
    OSC 4 of more pairs (Alacritty: 7); answers_palette=False answers no query (tmux);
    bare_reset=False ignores a bare OSC 104 (mlterm), listed_reset=False any (rxvt-unicode);
    answer_end is what ends a colour answer (rxvt-unicode: a lone ESC)."""

    def __init__(self, columns, rows, sets="all", max_pairs=None, answers_palette=True, bare_reset=True,
                 listed_reset=True, answer_end="\x1b\\"):
        self.sets, self.max_pairs, self.answers_palette = sets, max_pairs, answers_palette
        self.answer_end = answer_end
        self.bare_reset, self.listed_reset = bare_reset, listed_reset
        self.stray_terminators = 0  # ST (ESC \\) with no string to end: kitty logs each as an error
        self.at_frame_end = None  # (cells, palette) as the last frame ended, once keep_frames
        self.keep_frames = False
        self.columns, self.rows = columns, rows
        self.normal = self._blank()
        self.alternate = self._blank()
        self.on_alternate = False
        self.palette = {}
        self.row = self.column = 0
        self.foreground = self.background = None
        self.cursor_shown = True
        self.pending = b""
        self.text = b""            # characters written on the normal screen, in order
        self.events = []           # ("query" | "probe" | "attributes" | "frame", bytes so far)
        self.written = 0
        # False: a palette sequence cut short by the program's way out is dropped, not an error
        # (a terminal whose link stalled has the unread part of the output thrown away).
        self.strict = True

    def _blank(self):
        return [[(None, None, " ") for _ in range(self.columns)] for _ in range(self.rows)]

    def screen(self):
        return self.alternate if self.on_alternate else self.normal

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.normal, self.alternate = self._blank(), self._blank()
        self.row = self.column = 0

    def cells(self):
        """The current screen's (upper, lower) indices: a half block's foreground and
        background, a space's background twice."""
        def indices(cell):
            foreground, background, character = cell
            return (foreground, background) if character == UPPER_HALF else (background, background)
        return [[indices(cell) for cell in row] for row in self.screen()]

    def feed(self, data):
        """Decodes bytes the program wrote; returns the answers a terminal would send."""
        self.written += len(data)
        data = self.pending + data
        answers = b""
        at = 0
        while at < len(data):
            byte = data[at]
            if byte == 0x1B:
                match = SEQUENCE.match(data, at)
                cancelled = None if match else CANCELLED.match(data, at)
                if cancelled:
                    at = cancelled.end()
                    continue
                if not match:
                    osc = data[at + 1:at + 2] in (b"", b"]")
                    if len(data) - at < (1 << 16 if osc else 256):
                        break  # the rest of a sequence comes with the next bytes
                    at += 1
                    continue
                answers += self._sequence(match)
                at = match.end()
            elif byte >= 0x80:
                end = at + 1
                while end < len(data) and 0x80 <= data[end] < 0xC0:
                    end += 1
                if end == len(data) and end - at < 3:
                    break
                self._put(data[at:end].decode(errors="replace"))
                at = end
            else:
                if byte == 0x0D:
                    self.column = 0
                elif byte == 0x0A:
                    self.row = min(self.row + 1, self.rows - 1)
                elif byte >= 0x20:
                    self._put(chr(byte))
                if not self.on_alternate:
                    self.text += bytes([byte])
                at += 1
        self.pending = data[at:]
        return answers

    def _put(self, character):
        if self.column >= self.columns:
            self.column = 0
            self.row = min(self.row + 1, self.rows - 1)
        self.screen()[self.row][self.column] = (self.foreground, self.background, character)
        self.column += 1

    def _sequence(self, match):
        if match.group(2) is not None:
            return self._csi(match.group(1).decode(), match.group(2).decode())
        if match.group(3) is not None:
            return self._osc(match.group(3).decode())
        if match.group(0) == b"\x1b\\":
            self.stray_terminators += 1
        return b""

    def _csi(self, parameters, final):
        numbers = [int(p) if p.isdigit() else 0 for p in parameters.split(";")] if parameters else []
        if final in "Hf":
            self.row = max(1, numbers[0] if numbers else 1) - 1
            self.column = max(1, numbers[1] if len(numbers) > 1 else 1) - 1
        elif final == "C":
            self.column += max(1, numbers[0] if numbers else 1)
        elif final == "J" and numbers == [2]:
            screen = self.screen()
            for row in range(self.rows):
                screen[row] = [(None, self.background, " ")] * self.columns
        elif final == "m":
            self._sgr(numbers or [0])
        elif final in "hl" and parameters.startswith("?"):
            on = final == "h"
            if "1049" in parameters[1:].split(";"):
                if on and not self.on_alternate:
                    self.alternate = self._blank()
                self.on_alternate = on
            if "25" in parameters[1:].split(";"):
                self.cursor_shown = on
        elif final == "n" and numbers == [5]:
            self.events.append(("frame", self.written))
            return b"\x1b[0n"
        elif final == "c" and not parameters:
            self.events.append(("frame" if self.on_alternate else "attributes", self.written))
            if self.keep_frames and self.on_alternate:
                self.at_frame_end = (self.cells(), dict(self.palette))
            return b"\x1b[?64;1;2;6;22c"
        return b""

    def _sgr(self, numbers):
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                self.foreground = self.background = None
            elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
                if n == 38:
                    self.foreground = numbers[i + 2]
                else:
                    self.background = numbers[i + 2]
                i += 2
            elif n in (38, 48) and i + 4 < len(numbers) and numbers[i + 1] == 2:
                colour = tuple(numbers[i + 2:i + 5])
                if n == 38:
                    self.foreground = colour
                else:
                    self.background = colour
                i += 4
            elif 30 <= n <= 37 or 90 <= n <= 97:
                self.foreground = n
            elif n == 39:
                self.foreground = None
            elif n == 49:
                self.background = None
            i += 1

    def colour(self, index):
        """What the palette entry index shows now."""
        return self.palette.get(index, default_colour(index))

    def _osc(self, body):
        parts = body.split(";")
        answers = b""
        if parts[0] == "104":
            if len(parts) > 1 and self.listed_reset:  # the entries listed
                for index in parts[1:]:
                    if index:
                        self.palette.pop(int(index), None)
            elif len(parts) == 1 and self.bare_reset:
                self.palette = {}
        elif parts[0] == "4":
            pairs = list(zip(parts[1::2], parts[2::2]))
            if self.max_pairs is not None and len(pairs) > self.max_pairs:
                return b""
            for number, (index, colour) in enumerate(pairs):
                if colour == "?":
                    self.events.append(("probe", self.written))
                    if self.answers_palette:
                        r, g, b = self.colour(int(index))
                        answers += f"\x1b]4;{index};rgb:{r:02x}{r:02x}/{g:02x}{g:02x}/{b:02x}{b:02x}{self.answer_end}".encode()
                    continue
                found = re.fullmatch(r"rgb:([0-9a-f]{2})/([0-9a-f]{2})/([0-9a-f]{2})", colour)
                if not found and not self.strict:
                    continue
                h.check(found, f"palette entry {index} set to {colour!r}")
                if self.sets == "none" or (self.sets == "first" and number > 0):
                    continue
                self.palette[int(index)] = tuple(int(c, 16) for c in found.groups())
        return answers


class Pty(h.TerminalProgram):
    """A program in a pseudo-terminal of columns x rows whose other end is a Model that
    answers as xterm does (answering=False: a terminal that never answers). A thread reads
    and decodes everything; snapshot(f) runs f(model) under its lock."""

    def __init__(self, path, env, columns=320, rows=120, answering=True, model=None, **options):
        self.model = Model(columns, rows, **(model or {}))
        self.answering = answering
        self.model_lock = threading.Lock()
        super().__init__(path, env, size=(columns, rows), **options)

    def resize(self, columns, rows):
        """Gives the terminal a new size, as a terminal window resized does (SIGWINCH)."""
        with self.model_lock:
            self.model.resize(columns, rows)
            fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def _received(self, chunk):
        with self.model_lock:
            answers = self.model.feed(chunk)
        if answers and self.answering:
            try:
                os.write(self.master, answers)
            except OSError:
                return False
        return True

    def wait(self, timeout=h.TIMEOUT):
        """The exit code, once the program has ended and all it wrote is decoded."""
        code = super().wait(timeout)
        self.reader.join(timeout)
        h.check(not self.reader.is_alive(), "the terminal's output was not all read")
        return code

    def snapshot(self, f):
        with self.model_lock:
            return f(self.model)


def pty_env(**extra):
    """The environment for a program that must find no display, with extra variables."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


# ---- The reference: advert-capture at the pinned time -------------------------------------

def capture(build_dir, work, program):
    """advert-capture's show-loop still (indices) and, for advert, its show-loop palettes."""
    still = os.path.join(work, f"{program}.png")
    log = os.path.join(work, f"{program}.log")
    w.capture(build_dir, "--program", program, "--time", PINNED_TIME, "--still", f"show:{still}",
              "--palette-log", log)
    picture = w.read_png(open(still, "rb").read())
    frames = h.palette_log(log)
    show = h.show_loop_frames(log) if program == "advert" else range(1, 2)
    return picture.indices, {tuple(h.widened(frames[f])) for f in show}


# ---- xterm under Xvfb ----------------------------------------------------------------------

FONT = "-misc-fixed-medium-r-normal--8-80-75-75-c-50-iso10646-1"  # 5 x 8 cells
CELL_WIDTH, CELL_HEIGHT = 5, 8

# Run in xterm: the terminal's modes before and after, the program without a display, its
# exit code; then the terminal stays open for the test to look at.
# The marker it writes after the program tells when xterm has read all the program wrote.
ENDED = b"[the program ended]"
WRAPPER = ('trap : INT; stty -a > "$2/before"; env -u DISPLAY -u WAYLAND_DISPLAY "$1"; '
           'echo $? > "$2/code"; stty -a > "$2/after.part"; mv "$2/after.part" "$2/after"; '
           'echo "' + ENDED.decode() + '"; exec sleep 600')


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
        """The program's exit code and xterm's log of everything it wrote (once xterm has
        read it all: a busy xterm may still be behind the program when it ends)."""
        path = os.path.join(self.work, "code")
        log_path = os.path.join(self.work, "log")
        def logged():
            if not os.path.exists(log_path):
                return None
            with open(log_path, "rb") as f:
                log = f.read()
            return log[:log.rfind(ENDED)] if ENDED in log else None
        log = h.wait_until(logged, what="xterm to read all the program wrote")
        with open(path) as f:
            code = int(f.read())
        # The size is the window's, changed by a resize; the rest is the program's to restore.
        def modes(name):
            return re.sub(r"rows \d+; columns \d+;", "", open(os.path.join(self.work, name)).read())
        h.check(modes("before") == modes("after"),
                f"stty -a differs after the program:\n{modes('before')}\n{modes('after')}")
        return code, log


def check_cells(shot, indices, palettes, what):
    """Every cell's upper and lower half (5 x 4 dots each) in one colour, that of its palette
    index, the same palette throughout and one of palettes."""
    columns, rows = shot.width // CELL_WIDTH, shot.height // CELL_HEIGHT
    h.check((columns * CELL_WIDTH, rows * CELL_HEIGHT) == (shot.width, shot.height),
            f"{what}: xterm's window is {shot.width} x {shot.height}, not whole cells")
    expected = expected_cells(indices, columns, rows)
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
