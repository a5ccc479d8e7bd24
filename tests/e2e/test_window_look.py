"""The window's looks under Xvfb: CORVISHAM_LOOK=crt draws window-still's picture exactly as the
CPU look draws it (look-reference) on the CPU path, 400 lines from 1200 pixels tall and 200
below; F12, a key the program never sees, switches between sharp and crt, the title saying
which for a while; a picture too small for the look's lines stays sharp; the sharp look is
the same picture with and without the setting. On 16-bit (SDL's blit) and 30-bit (Xlib)
displays the crt look is the same picture in the depth's bits; an 8-bit pseudo-colour
display, whose 256 colours are the DAC's, stays sharp and the title says so. On the GPU path
(forced onto Mesa's llvmpipe) the GL drawer's shader draws the crt look within 3 levels of
the CPU look for 99.9 % of the channel values, and F12 goes back to SDL's renderer for sharp."""

import os
import subprocess

import harness as h
from harness.image import Image

SCREEN = (1700, 1300)  # room for a 1600 x 1200 window
GPU_TOLERANCE = 3      # levels per channel: the shader's arithmetic against the CPU's
GPU_WITHIN = 0.999     # of the channel values
SHARP_GPU_TOLERANCE = 2  # SDL's renderer against the CPU's sharp scale (test_drawing_paths)


def reference(build_dir, look, width, height):
    """window-still's picture in look ("sharp" or "crt") as the CPU path draws it."""
    data = subprocess.run([os.path.join(build_dir, "look-reference"), look, str(width), str(height)],
                          stdout=subprocess.PIPE, check=True, timeout=h.TIMEOUT).stdout
    header = f"P6\n{width} {height}\n255\n".encode()
    h.check(data.startswith(header), f"look-reference wrote {data[:20]!r}")
    body = data[len(header):]
    row = 3 * width
    return Image(width, height, [body[y * row:(y + 1) * row] for y in range(height)])


class StillWindow:
    """window-still in a window of the given size, with the given settings."""

    def __init__(self, build_dir, xvfb, size, **settings):
        env = xvfb.env()
        env.update(settings)
        self.xvfb = xvfb
        self.program = h.TerminalProgram(os.path.join(build_dir, "window-still"), env)
        self.window = h.find_window(xvfb, self.program)
        # At the screen's corner, where all of it is on screen for the screenshots.
        h.x_tool(xvfb, "xdotool", "windowmove", "--sync", str(self.window), "0", "0")
        h.x_tool(xvfb, "xdotool", "windowsize", "--sync", str(self.window), str(size[0]), str(size[1]))
        h.wait_until(lambda: h.window_geometry(xvfb, self.window) == (0, 0) + size,
                     what=f"the window to become {size[0]} x {size[1]} at the screen's corner")
        self.rect = h.fit_picture(*size)

    def picture(self):
        return h.screenshot(self.xvfb, self.window).crop(*self.rect)

    def wait_for(self, expected, what):
        """Waits until the picture is expected, byte for byte."""
        last = []

        def shown():
            image = self.picture()
            last[:] = [image]
            return image.rows == expected.rows
        try:
            h.wait_until(shown, what=what)
        except h.TestFailure:
            image = last[0]
            rows = sum(a != b for a, b in zip(image.rows, expected.rows))
            raise h.TestFailure(f"{what}: {rows} of {expected.height} rows differ") from None
        return last[0]

    def wait_near(self, expected, tolerance, within, what):
        """Waits until all but (1 - within) of the channel values are within tolerance of
        expected's; returns the worst difference."""
        last = []

        def near():
            image = self.picture()
            if (image.width, image.height) != (expected.width, expected.height):
                return False
            worst = outside = 0
            for got, want in zip(image.rows, expected.rows):
                if got == want:
                    continue
                for a, b in zip(got, want):
                    d = abs(a - b)
                    if d > worst:
                        worst = d
                    if d > tolerance:
                        outside += 1
            last[:] = [worst, outside]
            return outside <= (1 - within) * 3 * expected.width * expected.height
        try:
            h.wait_until(near, what=what)
        except h.TestFailure:
            raise h.TestFailure(f"{what}: {last[1] if last else '?'} channel values differ by more than {tolerance} "
                                f"(worst {last[0] if last else '?'})") from None
        return last[0]

    def title(self):
        return h.x_tool(self.xvfb, "xdotool", "getwindowname", str(self.window)).decode().strip()

    def close(self):
        h.press(self.xvfb, self.window, "x")
        code = self.program.wait()
        h.check(code == 0, f"window-still's exit code {code}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.program.__exit__(*exc)


def crt_matches_the_cpu_look(build_dir):
    with h.Xvfb(*SCREEN) as xvfb:
        for size, lines in (((1600, 1200), 400), ((1000, 750), 200)):
            with StillWindow(build_dir, xvfb, size, CORVISHAM_LOOK="crt", CORVISHAM_DRAWING="cpu") as window:
                width, height = window.rect[2:]
                window.wait_for(reference(build_dir, "crt", width, height),
                                f"the crt look ({lines} lines) at {width} x {height}")
                window.close()


def f12_switches_and_the_title_says_it(build_dir):
    size = (1200, 900)
    with h.Xvfb(*SCREEN) as xvfb:
        with StillWindow(build_dir, xvfb, size, CORVISHAM_DRAWING="cpu") as window:
            sharp = reference(build_dir, "sharp", *window.rect[2:])
            window.wait_for(sharp, "the sharp look by default")
            h.check(window.title() == "window-still", f"the title at start: {window.title()!r}")
            h.press(xvfb, window.window, "F12")
            window.wait_for(reference(build_dir, "crt", *window.rect[2:]), "the crt look after F12")
            h.check(window.title() == "window-still: crt look", f"the title after F12: {window.title()!r}")
            h.wait_until(lambda: window.title() == "window-still", what="the title to drop the look's name")
            h.press(xvfb, window.window, "F12")
            window.wait_for(sharp, "the sharp look after F12 again, as before")
            h.check(window.title() == "window-still: sharp look", f"the title after F12 again: {window.title()!r}")
            window.close()  # F12 never reached the program: only this key ends it


def too_small_for_lines_stays_sharp(build_dir):
    size = (760, 570)  # 570 rows: fewer than three device pixels for each of 200 lines
    with h.Xvfb(*SCREEN) as xvfb:
        sharp = reference(build_dir, "sharp", *h.fit_picture(*size)[2:])
        for settings in ({"CORVISHAM_LOOK": "crt"}, {"CORVISHAM_LOOK": "bogus"}, {"CORVISHAM_LOOK": "sharp"}):
            with StillWindow(build_dir, xvfb, size, CORVISHAM_DRAWING="cpu", **settings) as window:
                window.wait_for(sharp, f"the sharp picture with {settings}")
                if settings["CORVISHAM_LOOK"] == "sharp":
                    h.press(xvfb, window.window, "F12")
                    h.wait_until(lambda: window.title() == "window-still: crt look (sharp below 600 pixels tall)",
                                 what="the title to say why the crt look is not drawn")
                window.close()


def other_depths(build_dir):
    size = (1000, 750)
    for depth, bits in ((16, (5, 6, 5)), (30, (8, 8, 8))):
        with h.Xvfb(*SCREEN, depth=depth) as xvfb:
            with StillWindow(build_dir, xvfb, size, CORVISHAM_LOOK="crt", CORVISHAM_DRAWING="cpu") as window:
                # Each channel cut to its top bits, read back in 8 (as test_depths has it).
                tables = [bytes(((level >> (8 - b)) * 255 + ((1 << b) - 1) // 2) // ((1 << b) - 1)
                                for level in range(256)) for b in bits]
                crt = reference(build_dir, "crt", *window.rect[2:])
                kept = [bytes(tables[i % 3][v] for i, v in enumerate(row)) for row in crt.rows]
                window.wait_for(Image(crt.width, crt.height, kept), f"the crt look on the {depth}-bit display")
                window.close()
    with h.Xvfb(*SCREEN, depth=8) as xvfb:
        # In 256 colours the window scales without blending: its own sharp picture, once both
        # corners show (register 0 top left, register 212 at canvas pixel 319, 199).
        def colour(i):
            return tuple(h.LEVEL_8BIT[level & 63] for level in (i, 3 * i + 20, 5 * i + 40))
        with StillWindow(build_dir, xvfb, size, CORVISHAM_DRAWING="cpu") as window:
            width, height = window.rect[2:]
            sharp = h.wait_until(lambda: (lambda image: image if image.at(0, 0) == colour(0) and
                                          image.at(width - 1, height - 1) == colour(212) else None)(window.picture()),
                                 what="the sharp picture in 256 colours")
            window.close()
        with StillWindow(build_dir, xvfb, size, CORVISHAM_LOOK="crt", CORVISHAM_DRAWING="cpu") as window:
            window.wait_for(sharp, "the sharp look in 256 colours with CORVISHAM_LOOK=crt")
            h.press(xvfb, window.window, "F12", "F12")
            h.wait_until(lambda: window.title() == "window-still: crt look (sharp on this display)",
                         what="the title to say the crt look cannot be shown here")
            window.close()


def gl_drawer_agrees_with_the_cpu_look(build_dir):
    with h.Xvfb(*SCREEN) as xvfb:
        for size in ((1600, 1200), (1000, 750)):
            with StillWindow(build_dir, xvfb, size, CORVISHAM_LOOK="crt", CORVISHAM_DRAWING="gpu",
                             LIBGL_ALWAYS_SOFTWARE="1") as window:
                width, height = window.rect[2:]
                window.wait_near(reference(build_dir, "crt", width, height), GPU_TOLERANCE, GPU_WITHIN,
                                 f"the GL drawer's crt look at {width} x {height}")
                if size == (1000, 750):
                    h.press(xvfb, window.window, "F12")
                    window.wait_near(reference(build_dir, "sharp", width, height), SHARP_GPU_TOLERANCE, 1.0,
                                     "the sharp look through SDL's renderer after F12")
                    h.check(window.title() == "window-still: sharp look", f"the title after F12: {window.title()!r}")
                window.close()


CASES = [
    ("crt_matches_the_cpu_look", crt_matches_the_cpu_look),
    ("f12_switches_and_the_title_says_it", f12_switches_and_the_title_says_it),
    ("too_small_for_lines_stays_sharp", too_small_for_lines_stays_sharp),
    ("other_depths", other_depths),
    ("gl_drawer_agrees_with_the_cpu_look", gl_drawer_agrees_with_the_cpu_look),
]

if __name__ == "__main__":
    h.run_cases(CASES)
