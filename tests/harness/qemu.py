"""QEMU for the DOS tests, imported as `from harness import qemu as q`: a PC with a real BIOS
(SeaBIOS, and SeaVGABIOS on QEMU's standard or Cirrus VGA) that boots LOADER.BIN
(tests/dos/loader.S) from a floppy image with one .COM program after it. The loader gives the
program its few DOS functions and tells on the debug port what happens, with times on the
guest's own timer chip; the monitor (QMP on a Unix socket) stops and continues the machine,
types keys, reads its memory and takes screendumps.

Timing runs use QEMU's virtual clock driven by the instruction count (-icount): the guest's
timer chip, real-time clock and VGA retrace all run on it, so that every time measured in the
guest is the same however busy the host is.

Run as `python3 -m harness.qemu DOS_DIR PROGRAM [VGA]` (tests/ on PYTHONPATH), it shows the
program in QEMU's window in real time, as `make dos-qemu` does, the loader's report in the
terminal. Python standard library only."""

import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time

import harness as h
from harness import dosbox as d

FLOPPY_BYTES = 1474560
LOADER_SECTORS = 4
TIMER_HZ = 1193182
TICK_SECONDS = 65536 / TIMER_HZ
QEMU = "qemu-system-i386"
# 64 ns of virtual time an instruction: a PC of about 15 million instructions a second.
ICOUNT = "shift=6,sleep=on"
# The BIOS keyboard flags' bits (0040:0017) of the modifiers keys() can hold.
MODIFIER_FLAGS = {"shift": 0x02, "ctrl": 0x04, "alt": 0x08}


def clocks_into_tick(status, count):
    """Where in its tick channel 0 was, from its read-back status and count: the count falls
    by 2 in mode 3 (the output bit telling the halves apart), by 1 in the other modes."""
    fallen = (-count) & 0xFFFF
    if status & 0x06 != 0x06:
        return fallen
    return (0 if status & 0x80 else 32768) + fallen // 2


def guest_seconds(tick, status, count):
    return (tick * 65536 + clocks_into_tick(status, count)) / TIMER_HZ


def code_range(dos_dir, program, function):
    """Where a function of the program lies in its segment, from the linker's map: (start,
    end). function: the demangled name up to its parameters, e.g. "platform::delay"."""
    with open(os.path.join(dos_dir, program.upper() + ".map")) as f:
        text = f.read()
    match = re.search(r"\.text\.\S+\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+\S+\n\s+0x[0-9a-f]+\s+"
                      + re.escape(function) + r"\(", text)
    h.check(match, f"{program}'s map names no {function}")
    start, size = int(match.group(1), 16), int(match.group(2), 16)
    return start, start + size


def floppy_image(dos_dir, program, path, watch=(0, 0)):
    """A 1.44 MB floppy image: the loader, then PROGRAM.COM, its length and the code to watch
    written into the loader's boot sector."""
    with open(os.path.join(dos_dir, "LOADER.BIN"), "rb") as f:
        loader = bytearray(f.read())
    h.check(len(loader) == LOADER_SECTORS * 512, f"LOADER.BIN holds {len(loader)} bytes")
    with open(os.path.join(dos_dir, program.upper() + ".COM"), "rb") as f:
        code = f.read()
    sectors = (len(code) + 511) // 512
    struct.pack_into("<HHH", loader, 0x1F0, sectors, *watch)
    image = bytes(loader) + code + bytes(sectors * 512 - len(code))
    with open(path, "wb") as f:
        f.write(image + bytes(FLOPPY_BYTES - len(image)))


class Time:
    """A time the loader reported: the tick count and channel 0's status and count."""

    def __init__(self, fields):
        self.tick, self.status, self.count = (int(field, 16) for field in fields)
        self.seconds = guest_seconds(self.tick, self.status, self.count)


class Screen:
    """The loader's report at the program's exit: exit code, video mode, cursor, the 80 x 25
    text cells in text mode (character, attribute) and the vectors before and after."""

    def __init__(self, lines):
        self.code = self.mode = self.cursor = None
        self.exit_time = None
        self.before = self.after = None
        rows = {}
        for line in lines:
            fields = line.split()
            if fields[0] == "start":
                self.before = _vectors(fields[1:])
            elif fields[0] == "exit":
                self.code = int(fields[1], 16)
                self.exit_time = Time(fields[3:6])
            elif fields[0] == "after":
                self.after = _vectors(fields[1:])
            elif fields[0] == "mode":
                self.mode = int(fields[1], 16)
            elif fields[0] == "cursor":
                self.cursor = (int(fields[1], 16), int(fields[2], 16))
            elif fields[0] == "row":
                rows[int(fields[1], 16)] = bytes.fromhex(fields[2])
        self.cells = b"".join(rows[r] for r in range(25)) if len(rows) == 25 else None

    def rows(self):
        if self.cells is None:
            return []
        return [bytes(self.cells[r * 160:(r + 1) * 160:2]).decode("cp437").rstrip()
                for r in range(25)]


def _vectors(fields):
    vectors = {}
    for field in fields:
        number, address = field.split("=")
        segment, offset = address.split(":")
        vectors[int(number, 16)] = (int(offset, 16), int(segment, 16))
    return vectors


class LoaderReport:
    """What the loader said on the debug port, for a machine whose lines() gives it line by
    line and that has running(), log_tail() and its emulator's name."""
    emulator = "QEMU"

    def events(self, kind):
        """The times of one kind of report line ("set mode 03", "key 011b", "watch"), in order."""
        found = []
        for line in self.lines():
            if line.startswith(kind + " at "):
                found.append(Time(line[len(kind) + 4:].split()))
        return found

    def said(self):
        """The loader's last lines and the emulator's own, for a failure's message."""
        return f"the loader said {self.lines()[-4:]}, {self.emulator} said {self.log_tail()!r}"

    def wait_for_line(self, prefix, timeout=h.TIMEOUT):
        def seen():
            if not self.running():
                raise h.TestFailure(f"{self.emulator} ended before the loader said {prefix!r}: "
                                    f"{self.log_tail()}")
            return any(line.startswith(prefix) for line in self.lines())
        try:
            h.wait_until(seen, timeout=timeout, interval=0.05, what=f"the loader to say {prefix!r}")
        except h.TestFailure as failure:
            raise h.TestFailure(f"{failure}; {self.said()}")

    def wait_for_exit(self, timeout=h.TIMEOUT):
        """The loader's report once the program has ended."""
        self.wait_for_line("end", timeout)
        unknown = [line for line in self.lines() if line.startswith("unknown")]
        h.check(not unknown, f"the program called DOS functions the loader does not give: {unknown}")
        return Screen(self.lines())


class Machine(LoaderReport):
    """One QEMU run of PROGRAM.COM on the loader.

    vga: "std" or "cirrus"; precise: the VGA's retrace with its real timing (QEMU's
    retrace=precise), otherwise the bit flips at every read as QEMU's VGAs do by default;
    timing: the virtual clock driven by the instruction count; throttle: the 8042 holds each
    byte until a moment after the guest has read it, as a real one does (without it QEMU hands
    out the next queued byte at once, so that the BIOS, reading port 0x60 again after the
    programs' keyboard hook, may read another byte than the hook saw: see keys()); watch: a
    function of the program whose start the loader reports; display: QEMU's window (None: no
    display)."""

    def __init__(self, dos_dir, program, vga="std", precise=True, timing=True, throttle=True,
                 watch=None, display=None):
        self.folder = tempfile.mkdtemp(prefix="qemu-test-")
        self.program = program.upper()
        self.image = os.path.join(self.folder, "floppy.img")
        floppy_image(dos_dir, program, self.image,
                     code_range(dos_dir, program, watch) if watch else (0, 0))
        self.debug_path = os.path.join(self.folder, "debug.txt")
        self.qmp_path = os.path.join(self.folder, "qmp.socket")
        self.log_path = os.path.join(self.folder, "qemu.log")
        command = [QEMU, "-nodefaults", "-no-reboot", "-m", "16",
                   "-display", display or "none",
                   "-vga", vga + (",retrace=precise" if precise else ""),
                   "-drive", f"file={self.image},format=raw,if=floppy", "-boot", "a",
                   "-chardev", f"file,id=debug,path={self.debug_path}",
                   "-device", "isa-debugcon,chardev=debug,iobase=0xe9",
                   "-qmp", f"unix:{self.qmp_path},server=on,wait=off", "-rtc", "clock=vm"]
        if timing:
            command += ["-icount", ICOUNT]
        if throttle:
            command += ["-global", "i8042.kbd-throttle=on"]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, cwd=self.folder)
        self.throttle = throttle
        self.qmp = None
        self.buffer = b""
        self.last_dump = "none"
        self.qmp = h.wait_until(self._connect, what="QEMU's monitor socket")
        self.qmp.settimeout(h.TIMEOUT)
        self._reply()  # the greeting
        self.command("qmp_capabilities")

    # ---- The monitor ----------------------------------------------------------------------

    def _connect(self):
        """A connection to the monitor, or None while QEMU has not begun to listen."""
        h.check(self.running(), f"QEMU ended at once: {self.log_tail()}")
        connection = socket.socket(socket.AF_UNIX)
        try:
            connection.connect(self.qmp_path)
        except (FileNotFoundError, ConnectionRefusedError):
            connection.close()
            return None
        return connection

    def _reply(self):
        """The next message that is no event."""
        while True:
            while b"\n" not in self.buffer:
                try:
                    data = self.qmp.recv(65536)
                except socket.timeout:
                    raise h.TestFailure(f"QEMU's monitor did not answer: {self.log_tail()}")
                if not data:
                    raise h.TestFailure(f"QEMU closed its monitor: {self.log_tail()}")
                self.buffer += data
            line, self.buffer = self.buffer.split(b"\n", 1)
            message = json.loads(line)
            if "event" not in message:
                return message

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.qmp.sendall(json.dumps(message).encode() + b"\n")
        reply = self._reply()
        if "error" in reply:
            raise h.TestFailure(f"QEMU refused {name}: {reply['error'].get('desc')}")
        return reply.get("return")

    def stop(self):
        self.command("stop")

    def cont(self):
        self.command("cont")

    def _memory(self, unit, address):
        """One unit of the guest's memory at a physical address ("b" a byte, "w" 32 bits), as
        the machine stands, read by the monitor's xp."""
        text = self.command("human-monitor-command", **{"command-line": f"xp /1{unit}x {address:#x}"})
        match = re.search(r":\s*(0x[0-9a-fA-F]+)", text)
        h.check(match, f"QEMU's xp said {text!r}")
        return int(match.group(1), 16)

    def ticks(self):
        """The BIOS tick count at 0040:006C, as the machine stands."""
        return self._memory("w", 0x46c)

    def keys(self, *names, hold_ms=50):
        """Presses QEMU key names (qcodes) together: "esc", "ctrl", "pause", "scroll_lock".
        Without the throttle, only a key with modifiers ("ctrl", "alt", "shift"), sent one event
        at a time, the key only once the BIOS shows the modifiers held, so that no two bytes
        wait in the controller together."""
        if self.throttle:
            self.command("send-key", keys=[{"type": "qcode", "data": n} for n in names],
                         **{"hold-time": hold_ms})
            return
        *modifiers, key = names
        h.check(modifiers and all(m in MODIFIER_FLAGS for m in modifiers),
                f"without the throttle, keys() takes a key with modifiers, not {names}")
        for modifier in modifiers:
            self._key_event(modifier, True)
            h.wait_until(lambda: self.bios_byte(0x417) & MODIFIER_FLAGS[modifier], interval=0.01,
                         what=f"the BIOS to see {modifier} held")
        self._key_event(key, True)
        for name in [key] + modifiers[::-1]:
            self._key_event(name, False)

    def _key_event(self, name, down):
        self.command("input-send-event", events=[
            {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": name}}}])

    def bios_byte(self, address):
        """A byte of the BIOS data area (0x400 on), as the machine stands."""
        return self._memory("b", address)

    def screendump(self):
        """The screen as 320 x 200 RGB pixels (QEMU dumps mode 0x13 at 640 x 400, each pixel
        2 x 2), or None for any other picture, a VGA caught half-way through a mode switch
        among them (self.last_dump says what it was). Taken with the machine stopped, so
        that the picture and the palette belong to one moment."""
        path = os.path.join(self.folder, "dump.ppm")
        self.command("screendump", filename=path)
        with open(path, "rb") as f:
            data = f.read()
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        h.check(match, "QEMU's screendump is no PPM")
        width, height = int(match.group(1)), int(match.group(2))
        self.last_dump = f"{width} x {height}"
        if (width, height) != (640, 400):
            return None
        rgb = data[match.end():]
        pixels = []
        for y in range(200):
            top = rgb[(2 * y) * 1920:(2 * y + 1) * 1920]
            if top != rgb[(2 * y + 1) * 1920:(2 * y + 2) * 1920]:
                self.last_dump = f"640 x 400, rows {2 * y} and {2 * y + 1} differing"
                return None
            for x in range(320):
                pixel = top[6 * x:6 * x + 3]
                if pixel != top[6 * x + 3:6 * x + 6]:
                    self.last_dump = f"640 x 400, pixel ({2 * x}, {2 * y}) not doubled"
                    return None
                pixels.append(pixel)
        return pixels

    def stopped_look(self):
        """(BIOS tick count, screendump) with the machine stopped for both; it runs on after."""
        self.stop()
        try:
            return self.ticks(), self.screendump()
        finally:
            self.cont()

    def said(self):
        try:
            registers = self.command("human-monitor-command", **{"command-line": "info registers"})
            where = " ".join(line for line in registers.splitlines()
                             if line.startswith(("EIP", "CS ")))
        except h.TestFailure as failure:
            where = str(failure)
        return (f"{LoaderReport.said(self)}; the last screendump {self.last_dump}; "
                f"the CPU at {where}")

    # ---- The loader's report --------------------------------------------------------------

    def lines(self):
        try:
            with open(self.debug_path, "rb") as f:
                text = f.read().decode("ascii", errors="replace")
        except FileNotFoundError:
            return []
        return text.split("\n")[:-1]  # the last one may be half written

    def wait_for_ticks(self, tick, timeout=h.TIMEOUT):
        h.wait_until(lambda: self.ticks() >= tick, timeout=timeout, interval=0.05,
                     what=f"the guest's tick count to reach {tick:#x}")

    # ---- The process ----------------------------------------------------------------------

    def running(self):
        return self.process.poll() is None

    def log_tail(self):
        with open(self.log_path, "rb") as f:
            return f.read()[-600:].decode(errors="replace") or "(nothing)"

    def close(self):
        if self.qmp:
            self.qmp.close()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---- Comparisons -------------------------------------------------------------------------

VECTORS = (0x09, 0x1B, 0x23)  # the vectors the programs take over


def check_vectors_restored(screen, what):
    for n in VECTORS:
        h.check(screen.after[n] == screen.before[n],
                f"{what}: int {n:02X}h is {screen.after[n]} after the program, "
                f"{screen.before[n]} before it (offset, segment)")


ADVERT_PAUSE_S = 0.200       # advert's delay before its closing screen
ADVERT_ESC_TO_EXIT_S = 2.94  # advert's fade-out's 191 frames, the pause, one frame more


def check_advert_esc_ending(machine, screen, closing):
    """advert ended by Esc at its show loop, on either emulator's loader report (the delay
    watched): exit code 0, the closing screen's cells equal to closing, the vectors given back,
    about 2.94 s of the guest's time from the last Esc read to the exit, and 200 +- 30 ms from
    the first delay to the return to text mode."""
    h.check(screen.code == 0, f"exit code {screen.code} after Esc, not 0")
    d.compare_screens(screen, closing, "the screen after Esc")
    check_vectors_restored(screen, "after Esc")
    esc = machine.events("key 011b")
    h.check(esc, "the loader saw no Esc read")
    lasted = screen.exit_time.seconds - esc[-1].seconds
    print(f"  Esc to the exit: {lasted:.3f} s", flush=True)
    h.check(abs(lasted - ADVERT_ESC_TO_EXIT_S) < 0.25,
            f"Esc to the exit took {lasted:.3f} s of the guest's time, not about "
            f"{ADVERT_ESC_TO_EXIT_S} s")
    delay, text_mode = machine.events("watch"), machine.events("set mode 03")
    h.check(delay and text_mode, f"the loader saw no delay ({delay}) or no return to text "
                                 f"mode ({text_mode})")
    pause = text_mode[-1].seconds - delay[0].seconds
    print(f"  the pause before the closing screen: {pause * 1000:.1f} ms", flush=True)
    h.check(abs(pause - ADVERT_PAUSE_S) <= 0.030,
            f"the pause before the closing screen lasted {pause * 1000:.1f} ms of the "
            f"guest's time, not {ADVERT_PAUSE_S * 1000:.0f} +- 30 ms")


def widened_by_qemu(level):
    """A 6-bit DAC level as QEMU 7.2's screendump shows it in 8 bits: shifted up by two, the
    two new bits set for an odd level (63 -> 255, 62 -> 248, 1 -> 7)."""
    return level << 2 | (3 if level & 1 else 0)


def six_bit(colour, what):
    """An 8-bit RGB colour of a screendump as the 6-bit levels it shows, checked to be one."""
    levels = tuple(c >> 2 for c in colour)
    h.check(tuple(widened_by_qemu(c) for c in levels) == tuple(colour),
            f"{what}: {tuple(colour)} is no widened 6-bit colour")
    return levels


def wait_for_dump(machine, still, what, judge, timeout=120):
    """Waits for a screendump of mode 0x13 showing the still's picture (what, e.g. "the tile")
    whose registers judge(ticks, registers) accepts: judge gives (value, None), or (None, why
    not). Returns the value; on time-out, fails with the last reason."""
    last = {}

    def look():
        ticks, pixels = machine.stopped_look()
        if pixels is None:
            last["what"] = f"no picture of mode 0x13 ({machine.last_dump})"
            return None
        try:
            shown = registers_shown(pixels, still, f"{what} in QEMU")
        except h.TestFailure as failure:
            last["what"] = str(failure)
            return None
        value, last["what"] = judge(ticks, shown)
        return value

    try:
        return h.wait_until(look, timeout=timeout, interval=0.1, what=f"{what} in QEMU")
    except h.TestFailure:
        raise h.TestFailure(f"no screendump showed {what}; the last: {last.get('what')}; "
                            f"{machine.said()}")


def registers_shown(pixels, still, what):
    """The 6-bit register of each colour index of the still, as the screendump shows them;
    fails where the dump differs from the still (one index shown in two colours)."""
    shown = {}
    for i, (index, colour) in enumerate(zip(still, pixels)):
        seen = shown.setdefault(index, colour)
        if seen != colour:
            raise h.TestFailure(f"{what}: the picture differs from the headless one at "
                                f"({i % 320}, {i // 320}): index {index} shows {tuple(colour)} "
                                f"there and {tuple(seen)} elsewhere")
    return {index: six_bit(colour, what) for index, colour in shown.items()}


def show_in_window(dos_dir, program, vga="std"):
    """PROGRAM.COM in QEMU's own window, in real time, the keyboard controller holding each
    byte as a real one does; returns when the window is closed."""
    with tempfile.TemporaryDirectory(prefix="qemu-") as folder:
        image = os.path.join(folder, "floppy.img")
        floppy_image(dos_dir, program, image)
        return subprocess.run([QEMU, "-nodefaults", "-m", "16", "-name", program.upper(),
                               "-vga", vga, "-drive", f"file={image},format=raw,if=floppy",
                               "-boot", "a", "-debugcon", "stdio",
                               "-global", "i8042.kbd-throttle=on"]).returncode


if __name__ == "__main__":
    import sys
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: python3 -m harness.qemu DOS_DIR PROGRAM [std|cirrus]")
    sys.exit(show_in_window(*sys.argv[1:]))
