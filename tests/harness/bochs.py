"""Bochs for the DOS tests, imported as `from harness import bochs as b`: a second PC with a
real BIOS (the Bochs BIOS and the LGPL VGA BIOS) that boots the same test loader and program
image as harness.qemu, in its X window on a private Xvfb, keys typed there with xdotool. Its
clock runs on the instructions executed (clock: sync=none at a fixed rate), so the guest's
times do not depend on the host's load. Debian's Bochs starts in its debugger: it is told to
continue on its standard input. Python standard library only."""

import os
import re
import shutil
import subprocess
import tempfile

import harness as h
from harness import qemu as q

BOCHS = "bochs"
INSTRUCTIONS_PER_SECOND = 15_000_000
NOON_2000 = 946728000  # the guest's clock starts at noon, far from midnight's wrap
PROMPT = re.compile(r"^<bochs:\d+>\s*")


class Machine(q.LoaderReport):
    """One Bochs run of PROGRAM.COM on the loader, its window on xvfb. watch: a function of
    the program whose start the loader reports (as for harness.qemu)."""
    emulator = "Bochs"

    def __init__(self, dos_dir, program, xvfb, watch=None):
        self.folder = tempfile.mkdtemp(prefix="bochs-test-")
        self.xvfb = xvfb
        self.program = program.upper()
        image = os.path.join(self.folder, "floppy.img")
        q.floppy_image(dos_dir, program, image,
                       q.code_range(dos_dir, program, watch) if watch else (0, 0))
        self.output_path = os.path.join(self.folder, "output.txt")
        self.log_path = os.path.join(self.folder, "bochs.log")
        config = os.path.join(self.folder, "bochsrc")
        with open(config, "w") as f:
            f.write(f"""megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
floppya: 1_44={image}, status=inserted
boot: floppy
display_library: x
port_e9_hack: enabled=1
clock: sync=none, time0={NOON_2000}
cpu: ips={INSTRUCTIONS_PER_SECOND}
log: {self.log_path}
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
""")
        self.output = open(self.output_path, "wb")
        self.process = subprocess.Popen([BOCHS, "-q", "-f", config], env=xvfb.env(),
                                        stdin=subprocess.PIPE, stdout=self.output,
                                        stderr=subprocess.STDOUT, cwd=self.folder)
        self.process.stdin.write(b"c\n")  # out of the debugger: run
        self.process.stdin.flush()
        self.window = None

    def lines(self):
        with open(self.output_path, "rb") as f:
            text = f.read().decode("ascii", errors="replace")
        return [PROMPT.sub("", line) for line in text.split("\n")[:-1]]

    def running(self):
        return self.process.poll() is None

    def log_tail(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-600:].decode(errors="replace") or "(nothing)"
        except FileNotFoundError:
            return "(no log)"

    def press(self, *keys):
        """Types xdotool key names in Bochs's window, which is found the first time."""
        if self.window is None:
            def search():
                h.check(self.running(), f"Bochs ended before its window was found: {self.said()}")
                # Its window names no process; the X server is this machine's own.
                result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Bochs"],
                                        env=self.xvfb.env(),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                ids = result.stdout.split()
                return int(ids[0]) if ids else None
            self.window = h.wait_until(search, what="Bochs's window")
        h.press(self.xvfb, self.window, *keys)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdin.close()
        self.output.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
