"""Terminals that misbehave, for the terminal video's tests, imported as `from harness import
terminals as ts`: a pseudo-terminal (harness.terminal's Pty and Model) whose link can stall and
recover, or whose answers come late; the program's process state; waits for what it draws."""

import collections
import fcntl
import os
import re
import signal
import subprocess
import termios
import threading
import time

import harness as h
from harness import terminal as t

TIOCGPTPEER = 0x5441


class FaultyPty(t.Pty):
    """A Pty whose terminal stops reading on stall() and reads again on recover(), and whose
    answers come answer_delay seconds after the questions (0: at once). With a shell, the
    terminal's own end stays open after the program, as the shell that started it keeps it:
    what arrives then is echoed or waits to be read as it would for the shell."""

    def __init__(self, path, env, answer_delay=0.0, shell=False, **options):
        self.flowing = threading.Event()
        self.flowing.set()
        self.answer_delay = answer_delay
        self.answers_sent = []
        super().__init__(path, env, **options)
        self.model.strict = False
        self.shell = self._peer() if shell else None

    def wait(self, timeout=h.TIMEOUT):
        if self.shell is None:
            return super().wait(timeout)
        try:
            return self.process.wait(timeout)
        except Exception:
            raise h.TestFailure(f"the program did not end within {timeout:.0f} s") from None

    def wait_for_answers_sent(self):
        """Waits until every late answer has been sent."""
        for sent in self.answers_sent:
            h.check(sent.wait(h.TIMEOUT), "a late answer was never sent")

    def _peer(self):
        """The terminal's own end, as a program in it has it, opened anew (kept open, it would
        keep the terminal from seeing the program's end)."""
        return fcntl.ioctl(self.master, TIOCGPTPEER, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def stall(self):
        self.flowing.clear()

    def recover(self):
        self.flowing.set()

    def _received(self, chunk):
        self.flowing.wait()
        if not self.answer_delay:
            return super()._received(chunk)
        with self.model_lock:
            answers = self.model.feed(chunk)
        if answers and self.answering:
            sent = threading.Event()
            self.answers_sent.append(sent)
            def answer():
                try:
                    os.write(self.master, answers)
                except OSError:
                    pass
                sent.set()
            threading.Timer(self.answer_delay, answer).start()
        return True

    def link_full(self):
        """Whether the program can write no more: a byte (NUL, which terminals ignore) no
        longer fits into the stream."""
        peer = self._peer()
        try:
            os.write(peer, b"\0")
            return False
        except BlockingIOError:
            return True
        finally:
            os.close(peer)

    def left_to_read(self):
        """What the shell (or a program started in the terminal now) would read at once."""
        peer = self.shell if self.shell is not None else self._peer()
        try:
            attributes = termios.tcgetattr(peer)
            attributes[3] &= ~termios.ICANON
            attributes[6][termios.VMIN] = 0
            attributes[6][termios.VTIME] = 0
            termios.tcsetattr(peer, termios.TCSANOW, attributes)
            return os.read(peer, 4096)
        except BlockingIOError:
            return b""
        finally:
            if peer != self.shell:
                os.close(peer)

    def stop(self):
        self.recover()
        super().stop()
        if self.shell is not None:
            os.close(self.shell)
            self.shell = None


def process_state(pid):
    """The process's state letter (R, S, T for stopped, ...), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def wait_for_state(pid, letter, what):
    h.wait_until(lambda: process_state(pid) == letter, what=what)


def frames(program):
    return program.snapshot(lambda m: sum(1 for kind, _ in m.events if kind == "frame"))


def wait_for_frames(program, count, what):
    """Waits until count more frames than now have been drawn and answered."""
    first = frames(program)
    def drawn():
        h.check(program.running(), f"the program ended before {what}: {program.text()[-300:]!r}")
        return frames(program) >= first + count
    h.wait_until(drawn, what=what)


def raw(settings):
    """Whether the modes are the program's: no echo, no line editing."""
    return not settings[3] & (termios.ECHO | termios.ICANON)


def ended_within(program, seconds):
    """Waits for the program to end; the seconds it took (failing past seconds)."""
    start = time.monotonic()
    try:
        program.process.wait(seconds)
    except Exception:
        raise h.TestFailure(f"the program did not end within {seconds} s") from None
    return time.monotonic() - start


def check_given_back(program, settings, what):
    """The terminal as it was: the normal screen, the cursor shown, no palette entry of the
    program's left, the same modes."""
    shown = program.snapshot(lambda m: (m.on_alternate, m.cursor_shown,
                                        [i for i in range(256) if m.colour(i) != t.default_colour(i)]))
    h.check(shown[0] is False, f"{what}: the terminal is left on the alternate screen")
    h.check(shown[1], f"{what}: the cursor is left hidden")
    h.check(not shown[2], f"{what}: palette entries {shown[2][:8]}... are left changed")
    h.check(program.terminal_settings() == settings, f"{what}: the terminal's modes changed")


# ---- Real terminals under Xvfb ---------------------------------------------------------------

PALETTE_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "palette_probe_tool.py")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"

# Run in the terminal: its palette and modes before and after, the program without a display,
# its exit code; then the terminal stays open for the test to look at.
REAL_WRAPPER = ('trap : INT; "$3" "$4" "$2/palette-before"; stty -a > "$2/before"; '
                'env -u DISPLAY -u WAYLAND_DISPLAY "$1"; echo $? > "$2/code"; stty -a > "$2/after"; '
                '"$3" "$4" "$2/palette-after"; echo done > "$2/ended"; exec sleep 600')

XTERM_256 = ["xterm", "-tn", "xterm-256color", "-fn", t.FONT, "-b", "0", "-bw", "0", "+sb"]


def terminal_command(name, columns, rows, command):
    """The command line that opens terminal name at columns x rows cells running command (a
    list), in a small font."""
    size = f"{columns}x{rows}"
    if name == "kitty":
        return ["kitty", "-o", "font_size=4", "-o", f"initial_window_width={columns}c", "-o",
                f"initial_window_height={rows}c", "-o", "remember_window_size=no", "-o", "window_padding_width=0",
                "-o", "confirm_os_window_close=0", *command]
    if name == "alacritty":
        return ["alacritty", "-o", "font.size=4", "-o", f"window.dimensions.columns={columns}", "-o",
                f"window.dimensions.lines={rows}", "-e", *command]
    if name == "konsole":
        return ["konsole", "--nofork", "--hide-menubar", "--hide-tabbar", "-p", f"TerminalColumns={columns}",
                "-p", f"TerminalRows={rows}", "-p", "Font=Monospace,4", "-e", *command]
    if name == "sakura":
        return ["sakura", "-c", str(columns), "-r", str(rows), "-f", "Monospace 4", "-x",
                " ".join("'" + part.replace("'", "'\\''") + "'" for part in command)]
    if name == "mlterm":
        return ["mlterm", "-geometry", size, "-w", "4", "-e", *command]
    if name == "st":
        return ["stterm", "-g", size, "-f", "Monospace:pixelsize=5", "-e", *command]
    if name == "urxvt":
        return ["urxvt", "-geometry", size, "-fn", "xft:Monospace:pixelsize=5", "+sb", "-e", *command]
    if name == "tmux":
        return [*XTERM_256, "-geometry", size, "-e", "tmux", "-L", f"corvisham-{os.getpid()}", "-f", "/dev/null",
                "new-session", " ".join("'" + part.replace("'", "'\\''") + "'" for part in command), ";",
                "set", "status", "off"]
    if name == "screen":
        return [*XTERM_256, "-geometry", size, "-e", "screen", "-c", "/dev/null", *command]
    if name == "xterm":
        return [*XTERM_256, "-geometry", size, "-e", *command]
    raise ValueError(name)


class RealTerminal(h._Service):
    """program in terminal name under xvfb, at columns x rows cells; files in work."""

    def __init__(self, xvfb, name, program, columns, rows, work, env=None):
        self.xvfb, self.work, self.name = xvfb, work, name
        for file in ("before", "after", "code", "ended", "palette-before", "palette-after"):
            if os.path.exists(os.path.join(work, file)):
                os.remove(os.path.join(work, file))
        command = ["bash", "-c", REAL_WRAPPER, "wrapper", program, work, PYTHON, PALETTE_TOOL]
        environment = xvfb.env()
        environment.update(env or {})
        environment["HOME"] = work
        environment.setdefault("XDG_RUNTIME_DIR", work)
        self.process = subprocess.Popen(terminal_command(name, columns, rows, command), env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

        def window():
            h.check(self.process.poll() is None, f"{name} ended at once")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   env=xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            return int(found[-1]) if found else None
        self.window = h.wait_until(window, what=f"{name}'s window")

    def screenshot(self):
        return h.screenshot(self.xvfb, self.window)

    def press(self, *keys):
        h.press(self.xvfb, self.window, *keys)

    def started(self):
        return os.path.exists(os.path.join(self.work, "before"))

    def ended(self):
        """The program's exit code, once the wrapper has recorded what came after it; checks
        that the terminal's modes and palette are as before."""
        h.wait_until(lambda: os.path.exists(os.path.join(self.work, "ended")),
                     what=f"the program in {self.name} to end")
        def read(file):
            with open(os.path.join(self.work, file), "rb") as f:
                return f.read()
        def modes(file):
            return re.sub(rb"rows \d+; columns \d+;", b"", read(file))
        h.check(modes("before") == modes("after"),
                f"{self.name}: stty -a differs after the program:\n{modes('before')}\n{modes('after')}")
        h.check(read("palette-before") == read("palette-after"),
                f"{self.name}: the palette or cursor differs after the program: {read('palette-before')[:120]!r} "
                f"then {read('palette-after')[:120]!r}")
        return int(read("code"))

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()


def colour_counts(image):
    """How many pixels of each colour, an (r, g, b) tuple, the image has."""
    counts = collections.Counter()
    for row in image.rows:
        counts.update(zip(*[iter(row)] * 3))
    return counts


CUBE_LEVELS = (0, 95, 135, 175, 215, 255)


def nearest_cube(colour):
    """The 256-colour cube's (16..231) or grey ramp's (232..255) index nearest to colour."""
    def distance(a, b):
        return sum((x - y) ** 2 for x, y in zip(a, b))
    steps = [min(range(6), key=lambda i: (c - CUBE_LEVELS[i]) ** 2) for c in colour]
    best = 16 + 36 * steps[0] + 6 * steps[1] + steps[2]
    best_distance = distance(colour, [CUBE_LEVELS[i] for i in steps])
    for grey in range(24):
        level = 8 + 10 * grey
        if distance(colour, (level,) * 3) < best_distance:
            best, best_distance = 232 + grey, distance(colour, (level,) * 3)
    return best


def cube_colour(index):
    """The colour of a cube or grey-ramp entry as xterm's default palette has it."""
    if index >= 232:
        return (8 + 10 * (index - 232),) * 3
    index -= 16
    return (CUBE_LEVELS[index // 36], CUBE_LEVELS[index // 6 % 6], CUBE_LEVELS[index % 6])


def in_cube(colour):
    return cube_colour(nearest_cube(colour))


def picture_match(counts, index_counts, palette, map_colour=None):
    """How well a screenshot's colours (colour_counts) are the canvas's through palette (its
    indices counted in index_counts): the share of the picture's dots whose colour the
    screenshot has in proportion (0 to 1), over the picture's colours alone; and the share of
    the screenshot's pixels in those colours."""
    expected = collections.Counter()
    for index, count in index_counts.items():
        colour = tuple(palette[index])
        expected[map_colour(colour) if map_colour else colour] += count
    shown = {colour: counts.get(colour, 0) for colour in expected}
    total_shown = sum(shown.values())
    if not total_shown:
        return 0.0, 0.0
    total_expected = sum(expected.values())
    overlap = sum(min(shown[c] / total_shown, expected[c] / total_expected) for c in expected)
    return overlap, total_shown / sum(counts.values())
