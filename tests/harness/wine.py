"""The Windows programs under Wine, imported as `from harness import wine`: a private Wine
prefix made for one test (and its own HOME), the programs started in it under a
pseudo-terminal or plainly, their windows found on the X server, the Windows build's folder,
and the pictures the tests compare with advert-capture's at the pinned time.

Wine runs the 64-bit programs alone (wine64: no 32-bit Wine is needed), with its debugging
output off and without the Mono and Gecko add-ons that a new prefix would offer to install."""

import atexit
import os
import shutil
import subprocess
import tempfile

import harness as h
from harness import terminal as t

PINNED_TIME = t.PINNED_TIME
BOOT_TIMEOUT = 240.0  # making a prefix: a few seconds on an idle machine, far more on a busy one


def wine64():
    """The path of the 64-bit Wine loader."""
    for path in ("/usr/lib/wine/wine64", shutil.which("wine64") or ""):
        if path and os.access(path, os.X_OK):
            return path
    raise h.TestFailure("wine64 is not installed (scripts/install-deps.sh windows)")


def windows_dir(build_dir):
    """The Windows build beside the Linux one, as the build's CMakeCache names it."""
    with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("WINDOWS_BUILD_DIR:"):
                path = line.split("=", 1)[1].strip()
                h.check(os.path.isfile(os.path.join(path, "advert.exe")),
                        f"no Windows build in {path} (make windows makes it)")
                return path
    raise h.TestFailure("the build names no WINDOWS_BUILD_DIR")


def windows_path(path):
    """A Unix path as the Windows programs see it, through Wine's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Prefix:
    """A Wine prefix of its own in a temporary folder, made by wineboot; its wineserver (and
    with it every Windows process in the prefix) is stopped on exit, and the folder removed."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="wine-test-")
        self.home = os.path.join(self.work, "home")
        self.path = os.path.join(self.work, "prefix")
        os.mkdir(self.home)
        self.loader = wine64()
        env = self.env()
        env.pop("DISPLAY", None)
        result = subprocess.run([self.loader, "wineboot", "--init"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=BOOT_TIMEOUT)
        h.check(result.returncode == 0, f"wineboot failed: {result.stdout.decode(errors='replace')[-400:]}")
        self.wait_idle()

    def env(self, xvfb=None):
        env = dict(xvfb.env() if xvfb else os.environ)
        env.update(HOME=self.home, WINEPREFIX=self.path, WINEDEBUG="-all", WINEARCH="win64",
                   WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", LANG="C.UTF-8")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def wait_idle(self):
        """Waits until the prefix's wineserver has ended (registry written, no program left)."""
        server = os.path.join(os.path.dirname(self.loader), "wineserver")
        subprocess.run([server, "--wait"], env=self.env(), timeout=BOOT_TIMEOUT)

    def run(self, program, *args, xvfb=None, timeout=h.TIMEOUT * 3):
        """Runs a Windows program to its end: (exit code, output as bytes)."""
        result = subprocess.run([self.loader, program, *args], env=self.env(xvfb), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=timeout)
        return result.returncode, result.stdout

    def start(self, program, *args, xvfb=None):
        """A Windows program started in the background, its output discarded."""
        return subprocess.Popen([self.loader, program, *args], env=self.env(xvfb), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def in_terminal(self, program, xvfb, *args):
        """A Windows program started under a pseudo-terminal, as h.TerminalProgram."""
        script = os.path.join(self.work, "run-" + os.path.basename(program) + ".sh")
        quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in (self.loader, program, *args))
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec " + quoted + "\n")
        os.chmod(script, 0o755)
        return h.TerminalProgram(script, self.env(xvfb))

    def set_dpi(self, dpi):
        """The desktop's DPI setting for the programs started after this."""
        code, output = self.run("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                "REG_DWORD", "/d", str(dpi), "/f")
        h.check(code == 0, f"setting {dpi} DPI failed: {output[-300:]!r}")
        self.wait_idle()

    def stop(self):
        server = os.path.join(os.path.dirname(self.loader), "wineserver")
        subprocess.run([server, "--kill"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Desktop:
    """What the cases of one test file share: a Wine prefix and Xvfb with a window manager,
    made once (a prefix takes a while to make) and stopped when the test's process ends."""

    def __init__(self, width=h.SCREEN_WIDTH, height=h.SCREEN_HEIGHT):
        self.prefix = Prefix()
        self.xvfb = h.Xvfb(width, height)
        self.home = tempfile.mkdtemp(prefix="wine-test-wm-")
        self.window_manager = h.WindowManager(self.xvfb, self.home)
        atexit.register(self.stop)

    def stop(self):
        self.window_manager.stop()
        self.prefix.stop()
        self.xvfb.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def in_terminal(self, program, *args):
        return self.prefix.in_terminal(program, self.xvfb, *args)

    def start(self, program, *args):
        return self.prefix.start(program, *args, xvfb=self.xvfb)

    def find_window(self, name, running):
        return find_window(self.xvfb, name, running)

    def press(self, window, *keys):
        h.press(self.xvfb, window, *keys)


def find_window(xvfb, name, running=lambda: True, timeout=h.TIMEOUT):
    """The visible top-level X window with this title (Wine names them as the program does)."""
    def search():
        h.check(running(), f"the program ended before its window {name!r} was found")
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], env=xvfb.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        ids = result.stdout.split()
        return int(ids[-1]) if ids else None
    return h.wait_until(search, timeout, 0.1, f"the window {name!r}")


# ---- Pictures ------------------------------------------------------------------------------

def references(build_dir, program):
    """advert-capture's show-loop still of program at the pinned time (64,000 indices) and the
    8-bit palettes it may be seen through (advert's show loop; tiletest's one palette)."""
    with tempfile.TemporaryDirectory() as work:
        return t.capture(build_dir, work, program)


def picture_difference(canvas, indices, palettes):
    """How many of the 64,000 canvas centres differ from indices through the closest of the
    palettes (0: the picture is exact). The palettes that a sample of the centres rules out
    are not counted through, unless none is left."""
    seen = [canvas[i // 320][i % 320] for i in range(64000)]
    sample = range(0, 64000, 251)
    candidates = [p for p in palettes if all(p[indices[i]] == seen[i] for i in sample)] or list(palettes)[:16]
    return min(sum(1 for colour, index in zip(seen, indices) if palette[index] != colour)
               for palette in candidates)


def check_picture(xvfb, window, indices, palettes, rect=None, what="the picture", timeout=h.TIMEOUT):
    """Waits until the window's canvas centres (in rect, by default the 4:3 fit of the whole
    window) show indices exactly through one of the palettes."""
    last = {}

    def exact():
        image = h.screenshot(xvfb, window)
        try:
            canvas = h.canvas_pixels(image, rect)
        except h.TestFailure as failure:
            last["differing"] = str(failure)
            return False
        # One colour per index first: a frame mid-fade is ruled out cheaply.
        colour_of = {}
        for i in range(0, 64000, 7):
            colour = canvas[i // 320][i % 320]
            if colour_of.setdefault(indices[i], colour) != colour:
                last["differing"] = "index %d shows two colours" % indices[i]
                return False
        differing = picture_difference(canvas, indices, palettes)
        last["differing"] = f"{differing} of 64000 canvas centres differ"
        return differing == 0

    try:
        h.wait_until(exact, timeout, 0.2, what)
    except h.TestFailure:
        raise h.TestFailure(f"{what} never matched the headless run: {last.get('differing', 'no screenshot')}")
