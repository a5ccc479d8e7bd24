"""advert-saver under test, imported as `from harness import xscreensaver as s`: the saver
started with its output kept, a window of another client for it to draw into, the real
xscreensaver daemon run as an ordinary user (it refuses to run hacks as root), and the picture
on screen checked against advert-capture's headless run at the pinned time of day."""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

import harness as h
from harness import terminal as t

# Bits a channel keeps at each depth the saver draws on (15 and 16-bit colour cut each 8-bit
# level to its top bits; the screenshot scales them back).
CHANNEL_BITS = {8: (8, 8, 8), 15: (5, 5, 5), 16: (5, 6, 5), 24: (8, 8, 8), 30: (8, 8, 8)}


def pinned_saver(build_dir):
    return os.path.join(build_dir, "pinned", "advert-saver")


def reference(build_dir, work):
    """advert's show-loop canvas at the pinned time (320 x 200 register indices) and the
    show loop's palettes (each 256 RGB colours), from advert-capture."""
    indices, palettes = t.capture(build_dir, work, "advert")
    return indices, [list(p) for p in palettes]


def kept(level, bits):
    top = (1 << bits) - 1
    return ((level >> (8 - bits)) * 255 + top // 2) // top


def show_loop_palette(canvas, indices, palettes, bits=(8, 8, 8)):
    """The show-loop palette through which the 320 x 200 canvas of colours shows the indices,
    or None. Each index must show one colour, and that colour must be its register's in one
    palette (as the depth's bits keep it)."""
    shown = {}
    for y in range(200):
        row, base = canvas[y], y * 320
        for x in range(320):
            index = indices[base + x]
            colour = row[x]
            if shown.setdefault(index, colour) != colour:
                return None
    for number, palette in enumerate(palettes):
        if all(tuple(kept(c, b) for c, b in zip(palette[i], bits)) == colour for i, colour in shown.items()):
            return number
    return None


def wait_for_picture(grab, indices, palettes, what, bits=(8, 8, 8), timeout=h.TIMEOUT):
    """Waits until grab() (a 320 x 200 canvas of colours) shows the pinned picture through a
    show-loop palette; returns that palette's number."""
    found = {}
    def shown():
        try:
            canvas = grab()
        except h.TestFailure:
            return None
        found["palette"] = show_loop_palette(canvas, indices, palettes, bits)
        return found["palette"] is not None
    h.wait_until(shown, timeout, 0.1, what)
    return found["palette"]


def wait_for_turn(grab, indices, palettes, first, what, bits=(8, 8, 8)):
    """Waits until the picture shows another show-loop palette than the first."""
    def turned():
        try:
            number = show_loop_palette(grab(), indices, palettes, bits)
        except h.TestFailure:
            return False
        return number is not None and number != first
    h.wait_until(turned, what=what)


# ---- The saver as a process ----------------------------------------------------------------

class Saver:
    """advert-saver started with arguments, its standard output and error kept apart."""

    def __init__(self, path, args=(), env=None):
        self.process = subprocess.Popen([path, *args], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out, self.err = b"", b""

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=h.TIMEOUT):
        try:
            self.out, self.err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise h.TestFailure(f"advert-saver did not end within {timeout:.1f} s")
        return self.process.returncode

    def signal_and_time(self, number):
        """Sends the signal; returns (exit code, seconds until the process had ended)."""
        start = time.monotonic()
        os.kill(self.pid, number)
        code = self.wait()
        return code, time.monotonic() - start

    def check_alive(self):
        if not self.running():
            self.wait()
            raise h.TestFailure(f"advert-saver ended with {self.process.returncode}: {self.err[-400:]!r}")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise h.TestFailure(f"no VmRSS for process {pid}")


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


class WindowHolder:
    """A mapped window of another client (tests/saver/window_holder.cpp) at width x height,
    which that client never draws on (white: one the server paints white); resized and
    destroyed on cue."""

    def __init__(self, build_dir, xvfb, width, height, white=False):
        command = [os.path.join(build_dir, "window-holder"), str(width), str(height)] + (["white"] if white else [])
        self.process = subprocess.Popen(command,
                                        env=xvfb.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline()
        h.check(line.strip().isdigit(), f"window-holder gave no window id: {line!r}")
        self.id = int(line)

    def tell(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()
        h.check(self.process.stdout.readline().strip() == b"done", f"window-holder did not {command}")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# ---- Another user ---------------------------------------------------------------------------

def as_nobody():
    """The command prefix that runs a program as the user nobody (when the tests run as root),
    and that user's ids; None where the tests run as an ordinary user."""
    if os.geteuid() != 0:
        return None
    user = pwd.getpwnam("nobody")
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"], user


# ---- The daemon ----------------------------------------------------------------------------

def running_processes(path):
    """The pids of live (not zombie) processes running the program at path."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{name}/cmdline", "rb") as cmdline:
                command = cmdline.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if command == path and state != "Z":
            pids.append(int(name))
    return pids


class Daemon:
    """xscreensaver on the X server with a private home whose ~/.xscreensaver names the one
    hack, the saver copied into that home (which an ordinary user can read wherever the build
    is). Run as the user nobody when the tests run as root, as the test's own user otherwise.
    Stopped, with every process it started, on exit."""

    def __init__(self, xvfb, saver, hack_args=()):
        self.home = tempfile.mkdtemp(prefix="advert-saver-daemon-")
        self.hack = os.path.join(self.home, "advert-saver")
        shutil.copy(saver, self.hack)
        with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
            settings.write("mode: one\nselected: 0\ntimeout: 1:00:00\nlock: False\nfade: False\n"
                           "unfade: False\nsplash: False\ndpmsEnabled: False\ngrabDesktopImages: False\n"
                           f"programs: {' '.join([self.hack, *hack_args])} \\n\n")
        self.prefix = []
        other = as_nobody()
        if other:
            self.prefix, user = other
            for folder, _, files in os.walk(self.home):
                os.chown(folder, user.pw_uid, user.pw_gid)
                for name in files:
                    os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
        # The X server takes local clients without a cookie; the test's own is not theirs.
        self.env = {"DISPLAY": xvfb.display, "HOME": self.home, "PATH": "/usr/bin:/bin",
                    "LANG": "C.UTF-8"}
        self.log_path = os.path.join(self.home, "log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(self.prefix + ["xscreensaver", "--no-splash", "--verbose"],
                                        env=self.env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        h.wait_until(lambda: self.command("-version", check=False) == 0, what="xscreensaver to answer")

    def command(self, *args, check=True):
        """xscreensaver-command with args; its exit code."""
        result = subprocess.run(self.prefix + ["xscreensaver-command", *args], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=h.TIMEOUT)
        if check:
            h.check(result.returncode == 0, f"xscreensaver-command {' '.join(args)} failed: {result.stdout!r}; "
                                            f"the daemon said {self.tail()!r}")
        return result.returncode

    def hacks(self):
        return running_processes(self.hack)

    def tail(self):
        with open(self.log_path, "rb") as log:
            return log.read()[-600:]

    def stop(self):
        if self.process.poll() is None:
            self.command("-exit", check=False)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        # Whatever the daemon left of its session (its helpers run in its process group).
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
