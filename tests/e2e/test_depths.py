"""The window on X displays of every colour depth Xvfb offers, on the CPU drawing path:
8-bit pseudo-colour (the DAC's registers as the window's own colour map), 15, 16, 24 and 30
bits (deep colour, which SDL has no window surface for). On each, a screenshot of
window-still's picture shows every canvas pixel in its register's colour, exactly at 8, 24
and 30 bits and as the depth's fewer bits keep it at 15 and 16. A window made on an 8-bit
true-colour visual cannot show 256 colours of the program's choice: the program says so in
one line and exits with 1."""

import os

import harness as h

# Bits a channel keeps at each depth: SDL cuts a colour to its top bits, and the screenshot
# scales them back to 8 bits.
CHANNEL_BITS = {8: (8, 8, 8), 15: (5, 5, 5), 16: (5, 6, 5), 24: (8, 8, 8), 30: (8, 8, 8)}
SIZE = (960, 720)  # the window's size on Xvfb's 1280 x 1024 screen


def kept(level, bits):
    """An 8-bit level as a channel of `bits` bits shows it, read back in 8 bits."""
    top = (1 << bits) - 1
    return ((level >> (8 - bits)) * 255 + top // 2) // top


def expected_canvas(depth):
    """window-still's picture at depth, from its own recipe: pixel (x, y) shows register
    (7x + 13y) mod 256, and register i holds (i, 3i + 20, 5i + 40), each mod 64."""
    bits = CHANNEL_BITS[depth]
    colours = [tuple(kept(h.LEVEL_8BIT[level & 63], b) for level, b in zip((i, 3 * i + 20, 5 * i + 40), bits))
               for i in range(256)]
    return [[colours[(7 * x + 13 * y) & 255] for x in range(320)] for y in range(200)]


def first_difference(shown, expected):
    for y in range(200):
        for x in range(320):
            if shown[y][x] != expected[y][x]:
                return x, y
    return None


def check_depth(still, depth):
    expected = expected_canvas(depth)
    with h.Xvfb(depth=depth) as xvfb:
        env = xvfb.env()
        env["CORVISHAM_DRAWING"] = "cpu"
        with h.TerminalProgram(still, env) as program:
            window = h.find_window(xvfb, program)
            h.wait_until(lambda: h.window_geometry(xvfb, window)[2:] == SIZE,
                         what=f"the window at {SIZE[0]} x {SIZE[1]} on the {depth}-bit display")
            def attempt():
                shown = h.canvas_pixels(h.screenshot(xvfb, window), (0, 0) + SIZE)
                at = first_difference(shown, expected)
                if at:
                    x, y = at
                    raise h.TestFailure(f"on the {depth}-bit display canvas pixel {at} is {shown[y][x]}, "
                                        f"not {expected[y][x]}")
            h.eventually(attempt)
            h.press(xvfb, window, "x")
            code = program.wait()
            h.check(code == 0, f"exit code {code} on the {depth}-bit display")


def test(build_dir):
    still = os.path.join(build_dir, "window-still")
    for depth in (8, 15, 16, 24, 30):
        check_depth(still, depth)

    # Made on the 8-bit display's true-colour visual (three bits of red and green, two of blue),
    # as SDL_VIDEO_X11_WINDOW_VISUALID lets a user choose, the window cannot show the picture.
    with h.Xvfb(depth=8) as xvfb:
        env = xvfb.env()
        env["SDL_VIDEO_X11_WINDOW_VISUALID"] = true_colour_visual(xvfb)
        with h.TerminalProgram(still, env) as program:
            code = program.wait()
            output = program.text().decode(errors="replace")
    lines = [line for line in output.splitlines() if line.strip()]
    h.check(code == 1, f"on an 8-bit true-colour visual the exit code was {code}")
    h.check(len(lines) == 1 and "cannot show the picture on this display" in lines[0],
            f"on an 8-bit true-colour visual the program said {output!r}")


def true_colour_visual(xvfb):
    """The id of the display's 8-bit true-colour visual, as xdpyinfo lists it."""
    visual = None
    for line in h.x_tool(xvfb, "xdpyinfo").decode().splitlines():
        words = line.split()
        if words[:2] == ["visual", "id:"]:
            visual = words[2]
        elif words[:1] == ["class:"] and words[1] == "TrueColor" and visual:
            return visual
    raise h.TestFailure("the 8-bit display lists no true-colour visual")


if __name__ == "__main__":
    h.run_test(test)
