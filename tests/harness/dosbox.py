"""DOSBox for the DOS tests, imported as `from harness import dosbox as d`: a C: drive of its
own for each run, a batch file that runs one .COM and keeps its exit code and what it left on
screen, DOSBox's own screenshots (Ctrl+F5) read from their PNG files, and the headless
references to compare them with. Python standard library only."""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib

import harness as h

DOS_TIME = "21:09:42.17"  # the pinned time of day the test build of the programs carries
ESC = "011B"              # BIOS key words: scan code, character code
ENTER = "1C0D"
TEXT_CELLS = 80 * 25
VECTORS = (0x09, 0x1B, 0x23)  # the vectors the programs take over


def _exit_code_chain():
    """Batch lines that write ERRORLEVEL, exactly, to EXIT.TXT (DOSBox itself exits 0)."""
    lines = [f"if errorlevel {n} goto e{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":e{n}", f"echo {n}>EXIT.TXT", "goto done"]
    return lines + [":done"]


class Snapshot:
    """What SNAPSHOT.COM saw: the text screen, the cursor, the video mode and the vectors."""

    def __init__(self, data, what):
        h.check(len(data) == 2 * TEXT_CELLS + 3 + 1024,
                f"{what} holds {len(data)} bytes, not a snapshot")
        self.cells = data[:2 * TEXT_CELLS]
        self.cursor = (data[4000], data[4001])
        self.mode = data[4002] & 0x7F
        table = data[4003:]
        self.vectors = {n: struct.unpack_from("<HH", table, 4 * n) for n in range(256)}

    def rows(self):
        return [bytes(self.cells[r * 160:(r + 1) * 160:2]).decode("cp437").rstrip()
                for r in range(25)]


def compare_screens(seen, expected, what):
    """seen and expected hold 80 x 25 cells (character, attribute) plus cursor and mode."""
    differences = [(i // 80, i % 80) for i in range(TEXT_CELLS)
                   if seen.cells[2 * i:2 * i + 2] != expected.cells[2 * i:2 * i + 2]]
    if differences:
        row, column = differences[0]
        i = 2 * (row * 80 + column)
        raise h.TestFailure(
            f"{what}: {len(differences)} of 2000 cells differ from the headless screen, the first "
            f"at row {row + 1} column {column + 1}: {seen.cells[i:i + 2].hex()} against "
            f"{expected.cells[i:i + 2].hex()} (character, attribute); rows seen:\n  "
            + "\n  ".join(seen.rows()))
    h.check(seen.cursor == expected.cursor,
            f"{what}: cursor at row, column {seen.cursor}, headless {expected.cursor}")
    h.check(seen.mode == expected.mode, f"{what}: video mode {seen.mode}, headless {expected.mode}")


class DosRun:
    """One DOSBox session that runs PROGRAM.COM from a batch file and quits.

    keys: BIOS key words put into the keyboard buffer just before the program starts.
    env: the environment DOSBox runs in (an X server's, or one for SDL's dummy driver).
    hold: DOSBox stays, showing what the program left, instead of quitting after it.
    before: batch lines (helpers) to run just before the program.
    machine: the PC DOSBox emulates (its machine setting: svga_s3, vgaonly, ega, cga,
    hercules...)"""

    def __init__(self, dos_dir, program, env, keys=(), cycles="max", hold=False, before=(),
                 machine="svga_s3"):
        self.drive = tempfile.mkdtemp(prefix="dosbox-test-")
        self.captures = os.path.join(self.drive, "captures")
        os.mkdir(self.captures)
        self.program = program.upper()
        helpers = ["SNAPSHOT"] + (["PUTKEYS"] if keys else []) + (["HOLD"] if hold else [])
        helpers += [line.split()[0] for line in before]
        for name in [self.program] + helpers:
            path = os.path.join(dos_dir, name + ".COM")
            h.check(os.path.exists(path), f"{path} is missing: build the DOS programs first")
            shutil.copy(path, self.drive)
        lines = ["@echo off", "SNAPSHOT BEFORE.BIN"]
        if keys:
            lines.append("PUTKEYS " + " ".join(keys))
        lines += before
        lines.append(self.program)
        lines += _exit_code_chain()
        lines += ["SNAPSHOT AFTER.BIN"]
        lines.append("HOLD" if hold else "exit")
        with open(os.path.join(self.drive, "RUN.BAT"), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        self.config = os.path.join(self.drive, "dosbox.conf")
        with open(self.config, "w") as f:
            f.write(f"""[sdl]
output=surface
usescancodes=true
[render]
scaler=none
aspect=false
frameskip=0
[cpu]
core=auto
cycles={cycles}
[dosbox]
machine={machine}
captures={self.captures}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{self.drive}"
c:
RUN.BAT
""")
        env = dict(env)
        env["SDL_AUDIODRIVER"] = "dummy"
        env["HOME"] = self.drive  # DOSBox keeps its own settings under HOME
        self.log_path = os.path.join(self.drive, "dosbox.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(["dosbox", "-conf", self.config, "-noconsole"],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        cwd=self.drive)

    def log_tail(self):
        with open(self.log_path, "rb") as f:
            return f.read()[-600:].decode(errors="replace")

    def running(self):
        return self.process.poll() is None

    def window(self, xvfb):
        def search():
            if not self.running():
                raise h.TestFailure(f"DOSBox ended before its window was found: {self.log_tail()}")
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "dosbox"],
                                    env=xvfb.env(), stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
            ids = result.stdout.split()
            return int(ids[0]) if ids else None
        return h.wait_until(search, what="DOSBox's window")

    def screenshot(self, xvfb, window, keep=None):
        """DOSBox's own screenshot of the screen as it stands: (width, height, pixels,
        palette); keep: a path to copy its PNG file to. Ctrl+F5 is pressed again when no file
        follows (DOSBox takes no keys while it starts up)."""
        before = set(os.listdir(self.captures))

        def written():
            if not self.running():
                raise h.TestFailure(f"DOSBox ended while a screenshot was awaited: {self.log_tail()}")
            for name in sorted(set(os.listdir(self.captures)) - before):
                if name.endswith(".png"):
                    path = os.path.join(self.captures, name)
                    try:
                        image = read_indexed_png(path)
                    except (h.TestFailure, zlib.error):
                        return None  # still being written
                    if keep:
                        shutil.copyfile(path, keep)
                    return image
            return None

        for _ in range(10):
            h.press(xvfb, window, "ctrl+F5")
            try:
                return h.wait_until(written, timeout=2, what="DOSBox's screenshot file")
            except h.TestFailure:
                if not self.running():
                    raise
        raise h.TestFailure("DOSBox wrote no screenshot after ten presses of Ctrl+F5")

    def wait(self, timeout=h.TIMEOUT):
        """The program's exit code and the snapshots of what was there before it and what
        it left, once DOSBox has quit."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise h.TestFailure(f"DOSBox did not quit within {timeout:.0f} s; it logged: "
                                f"{self.log_tail()}")
        return self.results()

    def held(self, timeout=h.TIMEOUT):
        """The same as wait, for a run that holds: once the program has ended."""
        self.wait_for_file("AFTER.BIN", timeout)
        return self.results()

    def results(self):
        exit_file = os.path.join(self.drive, "EXIT.TXT")
        h.check(os.path.exists(exit_file),
                f"the batch file wrote no exit code; DOSBox logged: {self.log_tail()}")
        with open(exit_file) as f:
            code = int(f.read().strip())
        return code, self.snapshot("AFTER.BIN"), self.snapshot("BEFORE.BIN")

    def wait_for_file(self, name, timeout=h.TIMEOUT):
        path = os.path.join(self.drive, name)
        h.wait_until(lambda: os.path.exists(path) or not self.running(), timeout=timeout,
                     what=f"{name} on DOSBox's drive")
        h.check(os.path.exists(path), f"DOSBox quit before writing {name}: {self.log_tail()}")

    def snapshot(self, name):
        path = os.path.join(self.drive, name)
        h.check(os.path.exists(path), f"SNAPSHOT.COM wrote no {name}; DOSBox logged: "
                                      f"{self.log_tail()}")
        with open(path, "rb") as f:
            return Snapshot(f.read(), name)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.drive, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def check_vectors_restored(before, after, what):
    for n in VECTORS:
        h.check(after.vectors[n] == before.vectors[n],
                f"{what}: int {n:02X}h points to {after.vectors[n][1]:04X}:{after.vectors[n][0]:04X} "
                f"after the program, {before.vectors[n][1]:04X}:{before.vectors[n][0]:04X} before it")


# ---- PNG -----------------------------------------------------------------------------------

def read_indexed_png(path):
    """An 8-bit indexed PNG as (width, height, pixel bytes row by row, [(r, g, b)] palette)."""
    with open(path, "rb") as f:
        width, height, pixels, _, palette = h.decode_png(f.read())
    h.check(palette is not None, f"{path}: not an indexed PNG")
    return width, height, pixels, palette


# ---- Headless references -------------------------------------------------------------------

def capture_still(build_dir, work, program, frame):
    """advert-capture's still at frame, at DOS_TIME: (pixel bytes, 6-bit registers)."""
    still = os.path.join(work, f"{program}-still.png")
    subprocess.run([os.path.join(build_dir, "tools", "capture", "advert-capture"),
                    "--program", program, "--time", DOS_TIME, "--still", f"{frame}:{still}"],
                   check=True, stdout=subprocess.DEVNULL)
    width, height, pixels, palette = read_indexed_png(still)
    h.check((width, height) == (320, 200), f"the capture's still is {width} x {height}")
    return pixels, [tuple(c >> 2 for c in entry) for entry in palette]


def show_loop_palettes(build_dir, work):
    """The 256 registers (6-bit) at every frame of advert's show loop, one whole cycle and more
    with the capture's default Esc frame."""
    log = os.path.join(work, "palette.log")
    subprocess.run([os.path.join(build_dir, "tools", "capture", "advert-capture"),
                    "--time", DOS_TIME, "--palette-log", log], check=True,
                   stdout=subprocess.DEVNULL)
    frames = h.palette_log(log)
    palettes = {tuple(tuple(frames[f][i:i + 3]) for i in range(0, 768, 3))
                for f in h.show_loop_frames(log)}
    h.check(len(palettes) > 100, f"only {len(palettes)} distinct show-loop palettes in the log")
    return palettes


def headless_run(build_dir, work, program, key, attribute="07"):
    """What a headless run ends with, key typed before it starts (or "break:N", a Ctrl-Break
    at frame N) and the cell under the cursor in attribute then: (exit code, the text screen
    as a Snapshot, the 64,000 bytes of the graphics picture)."""
    path = os.path.join(work, f"{program}-{key.replace(':', '-')}-{attribute}-screen.bin")
    result = subprocess.run([os.path.join(build_dir, "tests", "dos-screen-reference"), program,
                             DOS_TIME, key, path, attribute], check=True, stdout=subprocess.PIPE)
    with open(path, "rb") as f:
        data = f.read()
    h.check(len(data) == 2 * TEXT_CELLS + 3 + 64000, f"{path} holds {len(data)} bytes")
    text = Snapshot(data[:2 * TEXT_CELLS + 3] + bytes(1024), "the headless screen")
    return int(result.stdout), text, data[2 * TEXT_CELLS + 3:]


def headless_screen(build_dir, work, program, key, attribute="07"):
    """The exit code and text screen of headless_run."""
    code, text, _ = headless_run(build_dir, work, program, key, attribute)
    return code, text


def dos_palette(palette, what):
    """A screenshot's 8-bit palette as the 6-bit registers it shows, checked to be one."""
    registers = []
    for index, entry in enumerate(palette):
        six = tuple(c >> 2 for c in entry)
        # DOSBox widens the 6 bits for its screenshots as the window does.
        h.check(tuple(h.LEVEL_8BIT[c] for c in six) == entry,
                f"{what}: palette entry {index} {entry} is no widened 6-bit colour")
        registers.append(six)
    return registers


def first_difference(seen, expected):
    for i, (a, b) in enumerate(zip(seen, expected)):
        if a != b:
            return f"first at ({i % 320}, {i // 320}): {a} against {b}"
    return "none"


def wait_for_picture(run, xvfb, window, expected_pixels, palette_ok, what, timeout=90):
    """Screenshots until the screen shows expected_pixels through a palette palette_ok
    accepts; returns (pixels, registers). On timeout, says what the last screenshot held."""
    last = {}

    def attempt():
        width, height, pixels, palette = run.screenshot(xvfb, window)
        last["seen"] = (width, height, pixels, palette)
        if (width, height) != (320, 200) or pixels != expected_pixels:
            return None
        registers = dos_palette(palette, what)
        return (pixels, registers) if palette_ok(registers) else None

    try:
        return h.wait_until(attempt, timeout=timeout, interval=0.3, what=what)
    except h.TestFailure:
        if "seen" not in last:
            raise
        width, height, pixels, palette = last["seen"]
        if (width, height) != (320, 200):
            raise h.TestFailure(f"{what}: the last screenshot was {width} x {height}, not mode 0x13")
        differing = sum(1 for a, b in zip(pixels, expected_pixels) if a != b)
        raise h.TestFailure(
            f"{what}: the last screenshot differs from the headless picture in {differing} of "
            f"64000 pixels ({first_difference(pixels, expected_pixels)}); "
            f"palette accepted: {differing == 0 and palette_ok(dos_palette(palette, what))}")


def check_key_ends_run(run, xvfb, window, key, screen, what):
    """Presses key in DOSBox's window while the program waits for it; the program must end
    with exit code 0, leaving the text screen screen and the interrupt vectors it found."""
    h.check(run.running(), f"{run.program}.COM ended before {what}")
    h.press(xvfb, window, key)
    code, after, before = run.wait()
    h.check(code == 0, f"exit code {code} after {what}, not 0")
    compare_screens(after, screen, f"the screen after {what}")
    check_vectors_restored(before, after, f"after {what}")


def dummy_env():
    """DOSBox with no X server at all: SDL's dummy video driver."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_VIDEODRIVER"] = "dummy"
    return env
