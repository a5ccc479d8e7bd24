"""The tests' shared helpers, imported as `import harness as h`: checks and waits, Xvfb,
programs under a pseudo-terminal, xdotool, screenshots parsed from XWD, PNG output and input,
advert-capture's palette logs, the DAC's levels in 8 bits and where the window puts its picture.
The package's other modules: harness.web (the page in headless Chromium, over harness.cdp),
harness.dosbox (the .COM programs in DOSBox) and harness.programs (what advert and tiletest
show). The tests run with this folder's parent on PYTHONPATH (ctest sets it; by hand:
`PYTHONPATH=tests python3 tests/e2e/test_advert.py --build-dir build`). Python standard
library only."""

import argparse
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import termios
import threading
import time
import zlib

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
TIMEOUT = 60.0  # seconds for anything that should take well under one on an idle machine


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def build_dir_from_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    return os.path.abspath(args.build_dir)


def wait_until(predicate, timeout=TIMEOUT, interval=0.02, what="a condition"):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def eventually(attempt, timeout=TIMEOUT, interval=0.05):
    """Retries attempt() until it stops raising TestFailure; returns its result. On timeout
    the last failure stands. For what a window shows a frame or two after a change."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return attempt()
        except TestFailure:
            if time.monotonic() > deadline:
                raise
        time.sleep(interval)


# ---- X server ------------------------------------------------------------------------------

class _Service:
    """A background process (self.process) that a with-block stops: terminate, then kill."""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Xvfb(_Service):
    """A private X server on a free display number, stopped on exit."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, depth=24, visual_class=None):
        read_end, write_end = os.pipe()
        # visual_class: the default visual's class as Xvfb's -cc takes it (3 pseudo-colour,
        # 4 true colour, 5 direct colour); None leaves Xvfb's own for the depth.
        classes = ["-cc", str(visual_class)] if visual_class is not None else []
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             *classes, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 1.0)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    break
                number += chunk
            if self.process.poll() is not None or time.monotonic() > deadline:
                break
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            raise TestFailure("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.width, self.height = width, height

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env


class WindowManager(_Service):
    """Openbox on the X server, as a desktop's window manager: it honours fullscreen
    requests and closes a window on Alt+F4. Stopped on exit."""

    def __init__(self, xvfb, home):
        env = xvfb.env()
        env["HOME"] = home
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Openbox announces itself (_NET_SUPPORTING_WM_CHECK) before it has finished starting;
        # a window mapped in between can be left unmapped for good. The properties it sets
        # last (its client lists, its theme) say that it is ready.
        def running():
            result = subprocess.run(["xprop", "-root"], env=xvfb.env(), stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
            names = {line.split(b"(")[0].split(b":")[0].strip() for line in result.stdout.splitlines()}
            return {b"_NET_SUPPORTING_WM_CHECK", b"_NET_CLIENT_LIST_STACKING", b"_OB_THEME"} <= names
        wait_until(running, what="the window manager")


def x_tool(xvfb, *args, timeout=TIMEOUT):
    """Runs an X client (xdotool, xwd, ...) against xvfb; returns its stdout as bytes."""
    result = subprocess.run(list(args), env=xvfb.env(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=timeout)
    if result.returncode != 0:
        raise TestFailure(f"{args[0]} {' '.join(args[1:])} failed: {result.stderr.decode().strip()}")
    return result.stdout


# ---- Programs under a pseudo-terminal ------------------------------------------------------

class TerminalProgram:
    """A program whose standard input and output are a pseudo-terminal of 80 x 25 or size (its
    controlling terminal, so ^C typed there reaches it as SIGINT); all output is kept."""

    def __init__(self, path, env, stderr_apart=False, term="xterm", stdout_closed=False, size=(80, 25)):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[1], size[0], 0, 0))
        env = dict(env)
        env["TERM"] = term
        self.stderr_pipe = None
        stderr = slave
        if stderr_apart:
            self.stderr_pipe = subprocess.PIPE
            stderr = subprocess.PIPE

        def start_in_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if stdout_closed:  # as the shell's `>&-`
                os.close(1)
        self.initial_settings = termios.tcgetattr(slave)  # before the program can change them
        self.process = subprocess.Popen(
            [path], stdin=slave, stdout=slave, stderr=stderr, env=env, close_fds=True,
            start_new_session=True, preexec_fn=start_in_terminal)
        os.close(slave)
        self.master = master
        self.output = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.stderr_text = b""

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output += chunk
            if not self._received(chunk):
                return

    def _received(self, chunk):
        """Called on the reader thread with each chunk once it is in the output; a subclass
        answers as a terminal would. False stops the reading."""
        return True

    @property
    def pid(self):
        return self.process.pid

    def text(self):
        with self.lock:
            return bytes(self.output)

    def type(self, data):
        os.write(self.master, data)

    def wait(self, timeout=TIMEOUT):
        """The exit code, once the program has ended and its output is all read."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not end within {timeout:.0f} s")
        if self.process.stderr:
            self.stderr_text = self.process.stderr.read()
        self.reader.join(5)
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def terminal_settings(self):
        return termios.tcgetattr(self.master)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def find_window(xvfb, program, timeout=TIMEOUT):
    """The id of the program's visible window, once it is mapped."""
    def search():
        if not program.running():
            raise TestFailure(f"the program ended with {program.process.returncode} before "
                              f"its window was found; it wrote {program.text()[-400:]!r}")
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                                env=xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=timeout)
        ids = result.stdout.split()
        return int(ids[0]) if ids else None
    return wait_until(search, timeout, 0.05, "the program's window")


def start_program(xvfb, path, env=None, **options):
    """path started as a TerminalProgram (options) in env (the X server's by default):
    (program, the terminal's settings before anything ran in it, its window once mapped)."""
    program = TerminalProgram(path, env or xvfb.env(), **options)
    settings = program.terminal_settings()
    window = find_window(xvfb, program)
    return program, settings, window


def focus(xvfb, window):
    x_tool(xvfb, "xdotool", "windowfocus", "--sync", str(window))


def press(xvfb, window, *keys):
    focus(xvfb, window)
    x_tool(xvfb, "xdotool", "key", "--delay", "30", *keys)


def window_geometry(xvfb, window):
    info = x_tool(xvfb, "xwininfo", "-id", str(window)).decode()
    def field(name):
        return int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


# ---- Screenshots ---------------------------------------------------------------------------

class Image:
    """An RGB picture: rows of width * 3 bytes."""

    def __init__(self, width, height, rows):
        self.width, self.height = width, height
        self.rows = rows

    def at(self, x, y):
        row = self.rows[y]
        return (row[3 * x], row[3 * x + 1], row[3 * x + 2])

    def crop(self, x, y, width, height):
        return Image(width, height, [row[3 * x:3 * (x + width)] for row in self.rows[y:y + height]])


def parse_xwd(data):
    """A ZPixmap XWD file, as xwd writes it: true-colour pixels of 8 to 32 bits (channels of
    fewer than 8 bits scaled to 8 and rounded, of more cut to their top 8) or 8-bit pixels
    looked up in the colour map the file carries."""
    order = ">"
    header = struct.unpack(">25I", data[:100])
    if header[1] != 7:
        order = "<"
        header = struct.unpack("<25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, visual_class, red_mask, green_mask,
     blue_mask, _bits_per_rgb, _entries, ncolors) = header[:20]
    check(pixmap_format == 2 and bits_per_pixel in (8, 16, 24, 32), "unexpected XWD format")
    size = bytes_per_line // width if bits_per_pixel == 24 else bits_per_pixel // 8
    size = min(max(size, 3), 4) if bits_per_pixel == 24 else size
    offset = header_size + ncolors * 12
    pixels = data[offset:]
    if visual_class in (2, 3) or bits_per_pixel == 8 and not red_mask:
        # Grey or pseudo-colour: each pixel an index into the colour map (pixel, red, green,
        # blue in 16 bits, flags, pad), which xwd writes in the server's byte order.
        colours = {}
        for i in range(ncolors):
            pixel, red, green, blue = struct.unpack(order + "I3H", data[header_size + 12 * i:header_size + 12 * i + 10])
            colours[pixel] = bytes((red >> 8, green >> 8, blue >> 8))
        rows = []
        for y in range(height):
            line = pixels[y * bytes_per_line:y * bytes_per_line + width]
            rows.append(b"".join(colours.get(p, b"\0\0\0") for p in line))
        return Image(width, height, rows)

    def channel(mask):
        shift = (mask & -mask).bit_length() - 1
        return shift, (mask >> shift).bit_length()

    channels = [channel(m) for m in (red_mask, green_mask, blue_mask)]
    if all(bits == 8 and shift % 8 == 0 for shift, bits in channels):
        # 8 bits a channel: whole bytes, moved as they are.
        def place(shift):
            return shift // 8 if byte_order == 0 else size - 1 - shift // 8
        places = [place(shift) for shift, _ in channels]
        rows = []
        for y in range(height):
            raw = pixels[y * bytes_per_line:y * bytes_per_line + size * width]
            row = bytearray(3 * width)
            for index, at in enumerate(places):
                row[index::3] = raw[at::size]
            rows.append(bytes(row))
        return Image(width, height, rows)
    endian = "little" if byte_order == 0 else "big"
    tables = []
    for shift, bits in channels:
        top = (1 << bits) - 1
        tables.append((shift, top, [(v * 255 + top // 2) // top if bits < 8 else v >> (bits - 8)
                                    for v in range(top + 1)]))
    rows = []
    for y in range(height):
        raw = pixels[y * bytes_per_line:y * bytes_per_line + size * width]
        row = bytearray(3 * width)
        for x in range(width):
            value = int.from_bytes(raw[size * x:size * x + size], endian)
            for index, (shift, top, table) in enumerate(tables):
                row[3 * x + index] = table[(value >> shift) & top]
        rows.append(bytes(row))
    return Image(width, height, rows)


def screenshot(xvfb, window=None):
    """The window's contents (or the whole screen), as an Image."""
    target = ["-id", str(window)] if window else ["-root"]
    return parse_xwd(x_tool(xvfb, "xwd", "-silent", *target))


def write_png(image, path):
    """Writes image as an 8-bit RGB PNG, through a temporary file."""
    raw = bytearray()
    for row in image.rows:
        raw.append(0)
        raw.extend(row)
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(png)
    os.replace(temporary, path)


def decode_png(data):
    """Decodes an 8-bit, non-interlaced PNG of colour type 2 (RGB), 3 (palette) or 6 (RGBA):
    (width, height, pixel bytes row by row, bytes per pixel, palette as RGB tuples or None).
    A file cut short (one still being written) fails the check."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    at, idat, palette, colour, ended = 8, b"", None, None, False
    while at < len(data) and not ended:
        check(at + 8 <= len(data), "the PNG is cut short")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        payload = data[at + 8:at + 8 + length]
        check(len(payload) == length, "the PNG is cut short")
        ended = kind == b"IEND"
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
            check(depth == 8 and colour in (2, 3, 6) and interlace == 0,
                  f"unexpected PNG format: depth {depth}, colour type {colour}, interlace {interlace}")
        elif kind == b"PLTE":
            palette = [tuple(payload[i:i + 3]) for i in range(0, len(payload), 3)]
        elif kind == b"IDAT":
            idat += payload
        at += 12 + length
    check(ended and colour is not None, "the PNG is cut short")
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows), channels, palette if colour == 3 else None


def palette_log(path):
    """Frame number -> 768 bytes of 6-bit registers, from an advert-capture
    --palette-log file."""
    frames = {}
    with open(path) as log:
        for line in log:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            frames[int(fields[0])] = bytes.fromhex("".join(fields[1:]))
    return frames


def show_loop_frames(path):
    """The show loop's frames, first to last, as an advert-capture --palette-log file's header
    gives them."""
    with open(path) as log:
        for line in log:
            if line.startswith("# show loop: frames "):
                first, _, last = line.split()[4:7]
                return range(int(first), int(last) + 1)
    raise TestFailure(f"{path} names no show loop")


# ---- The picture as the window shows it ----------------------------------------------------

# Where the window puts its 4:3 picture in a drawable of each size the tests use: the largest
# 4:3 rectangle, centred, written out by hand (not computed, so that the tests share no formula
# with the program). A drawable of exactly 4:3 is filled.
PICTURE_RECTS = {
    (900, 500): (116, 0, 667, 500),     # wider: bars left and right
    (1000, 600): (100, 0, 800, 600),
    (1280, 720): (160, 0, 960, 720),    # a 720p desktop in fullscreen
    (1280, 1024): (0, 32, 1280, 960),   # taller: bars above and below
}


def fit_picture(width, height):
    """The 4:3 rectangle in which the window shows the 320 x 200 canvas: (x, y, w, h)."""
    if width * 3 == height * 4:
        return (0, 0, width, height)
    rect = PICTURE_RECTS.get((width, height))
    if rect is None:
        raise TestFailure(f"no expected picture rectangle for a {width} x {height} drawable: "
                          f"add it to PICTURE_RECTS in tests/harness/__init__.py")
    return rect


def canvas_pixels(image, rect=None):
    """The 320 x 200 canvas as the window shows it: the dot at the centre of each canvas
    pixel's area in the picture rectangle (by default the whole image's 4:3 fit)."""
    x0, y0, width, height = rect or fit_picture(image.width, image.height)
    # A window caught mid-resize is smaller than the rectangle asked for: not shown yet.
    check(x0 + width <= image.width and y0 + height <= image.height,
          f"the screenshot ({image.width} x {image.height}) does not hold the picture at {x0}, {y0}")
    columns = [x0 + int((cx + 0.5) * width / 320) for cx in range(320)]
    canvas = []
    for cy in range(200):
        y = y0 + int((cy + 0.5) * height / 200)
        canvas.append([image.at(x, y) for x in columns])
    return canvas


# The DAC's 64 levels as the window shows them in 8 bits, written out (0 -> 0, 1 -> 4,
# 32 -> 130, 63 -> 255), not computed, so the test shares no formula with the program.
LEVEL_8BIT = (
    0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
    65, 69, 73, 77, 81, 85, 89, 93, 97, 101, 105, 109, 113, 117, 121, 125,
    130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
    195, 199, 203, 207, 211, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255,
)


def widened(registers):
    """768 bytes of 6-bit DAC registers as 256 8-bit RGB colours."""
    return [tuple(LEVEL_8BIT[level] for level in registers[i * 3:i * 3 + 3]) for i in range(256)]


def ramp_steps():
    return [62 * i // 42 for i in range(1, 43)] + [63]


def ramp_colours(middle):
    """The 8-bit colours of registers 1..255 of the ramp palette with the given middle ramp
    ('red' or 'green'), as a set."""
    colours = set()
    for v in ramp_steps():
        e = LEVEL_8BIT[v]
        colours.add((e, e, e))
        colours.add((0, 0, e))
        colours.add((e, 0, 0) if middle == "red" else (0, e, 0))
    return colours


# ---- Terminal output -----------------------------------------------------------------------

ESCAPE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


def coloured_runs(output):
    """Splits terminal output into (foreground, text) runs, following SGR codes: foreground
    None is the terminal's default. Other escape sequences are dropped."""
    runs = []
    foreground = None
    position = 0
    for match in ESCAPE.finditer(output):
        if match.start() > position:
            runs.append((foreground, output[position:match.start()].decode(errors="replace")))
        position = match.end()
        if match.group(2) == b"m":
            for code in (match.group(1).split(b";") if match.group(1) else [b"0"]):
                n = int(code) if code.isdigit() else 0
                if n in (0, 39):
                    foreground = None
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    foreground = n
    if position < len(output):
        runs.append((foreground, output[position:].decode(errors="replace")))
    return runs


def after_last_clear(output):
    """The output written after the last clearing of the screen (ESC[2J)."""
    index = output.rfind(b"\x1b[2J")
    return output[index + 4:] if index >= 0 else output


def check_ctrl_break(xvfb, path, wait_shown):
    """Starts the program in a terminal, waits until wait_shown(xvfb, window) has seen its
    picture and presses Ctrl+Pause in the window: it must end at once with 255, write nothing
    of its own to the terminal (its "^C" goes onto the picture) and leave the terminal as it
    was. Returns the program's terminal output."""
    with TerminalProgram(path, xvfb.env()) as program:
        window = find_window(xvfb, program)
        wait_shown(xvfb, window)
        press(xvfb, window, "ctrl+Pause")
        code = program.wait()
        output = program.text()
        check(code == 255, f"exit code {code} after Ctrl+Pause, not 255: {output[-400:]!r}")
        check(b"^C" not in output, "Ctrl+Pause in the window wrote ^C to the terminal")
        check_terminal_restored(output)
        return output


def check_terminal_restored(output):
    """The program's last escape codes leave default colours and a visible cursor."""
    codes = [m.group(0) for m in ESCAPE.finditer(output)]
    check(codes, "the program wrote no escape codes at all")
    last_sgr = [c for c in codes if c.endswith(b"m")]
    check(last_sgr and last_sgr[-1] in (b"\x1b[0m", b"\x1b[m", b"\x1b[39m"),
          f"the last colour code is {last_sgr[-1:]!r}, not a reset")
    cursor = [c for c in codes if c in (b"\x1b[?25h", b"\x1b[?25l")]
    check(not cursor or cursor[-1] == b"\x1b[?25h", "the cursor is left hidden")


def run_test(test):
    """Runs test(build_dir) and exits 0 on success, 1 with a message on failure."""
    build_dir = build_dir_from_args()
    try:
        test(build_dir)
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
    print("ok")
    sys.exit(0)
