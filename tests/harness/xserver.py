"""A private X server (Xvfb), a window manager on it, its X clients (xdotool, xwininfo) and
the program windows found on it."""

import os
import re
import select
import subprocess
import time

from harness.checks import TIMEOUT, TestFailure, wait_until
from harness.pseudo_terminal import TerminalProgram

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024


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

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, depth=24, visual_class=None, without=(),
                 run_as=()):
        read_end, write_end = os.pipe()
        # visual_class: the default visual's class as Xvfb's -cc takes it (3 pseudo-colour,
        # 4 true colour, 5 direct colour); None leaves Xvfb's own for the depth. without: the
        # names of extensions the server leaves out (MIT-SHM, as a remote display has none).
        # run_as: a command that runs the server as another user (setpriv ...).
        classes = ["-cc", str(visual_class)] if visual_class is not None else []
        classes += [argument for name in without for argument in ("-extension", name)]
        self.process = subprocess.Popen(
            [*run_as, "Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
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
