"""What advert and tiletest show, checked on a 320 x 200 canvas of RGB colours read from any
target (the window, the installed programs): advert's show-loop picture, tiletest's tile.
Imported as `from harness import programs`."""

import harness as h

BLACK = (0, 0, 0)
LOGO = (50, 21, 257, 81)        # screen columns 50..256, rows 21..80
LANDSCAPE = (30, 2, 290, 195)   # the recentred landscape, its two top rows blanked
LEFT_STRIP = (9, 20)            # screen columns 9..19
RIGHT_STRIP = (299, 310)        # screen columns 299..309


def inside(box, x, y):
    return box[0] <= x < box[2] and box[1] <= y < box[3]


def check_show_loop(xvfb, window):
    """Waits until the window shows the show loop's picture (after both fades) and checks it."""
    h.eventually(lambda: check_picture(h.canvas_pixels(h.screenshot(xvfb, window))), interval=0.1)


def check_picture(canvas):
    ramp = h.ramp_colours("green")
    logo = [canvas[y][x] for y in range(LOGO[1], LOGO[3]) for x in range(LOGO[0], LOGO[2])]
    black_in_logo = sum(1 for c in logo if c == BLACK)
    h.check(black_in_logo > 0.15 * len(logo), f"the logo box holds only {black_in_logo} black pixels")
    land = [canvas[y][x] for y in range(LANDSCAPE[1], LANDSCAPE[3])
            for x in range(LANDSCAPE[0], LANDSCAPE[2]) if not inside(LOGO, x, y)]
    h.check(sum(1 for c in land if c == BLACK) < 0.01 * len(land),
            "the landscape around the logo has black holes")
    h.check(len(set(land)) > 40, "the landscape shows too few colours")

    # Three letters: three runs of logo columns holding black, with gaps between them.
    columns = [any(canvas[y][x] == BLACK for y in range(LOGO[1], LOGO[3]))
               for x in range(LOGO[0], LOGO[2])]
    runs = sum(1 for i, dark in enumerate(columns) if dark and (i == 0 or not columns[i - 1]))
    h.check(runs == 3, f"the logo has {runs} letters, not 3")

    # The strips: lit in ramp colours in their columns, black margins around them.
    for name, (first, end) in (("left", LEFT_STRIP), ("right", RIGHT_STRIP)):
        strip = [canvas[y][x] for y in range(200) for x in range(first, end)]
        lit = [c for c in strip if c != BLACK]
        h.check(len(lit) > 100, f"the {name} lettering strip is dark")
        h.check(all(c in ramp for c in lit), f"the {name} strip has colours outside the ramp")
    for x in list(range(0, LEFT_STRIP[0])) + list(range(LEFT_STRIP[1], LANDSCAPE[0])) + \
            list(range(LANDSCAPE[2], RIGHT_STRIP[0])) + list(range(RIGHT_STRIP[1], 320)):
        h.check(all(canvas[y][x] == BLACK for y in range(200)), f"screen column {x} is not black")


def tile_drawn(canvas):
    return any(canvas[y][x] != BLACK for y in range(65) for x in range(65))


def check_tile(canvas):
    stray = [(x, y) for y in range(200) for x in range(320)
             if (x > 64 or y > 64) and canvas[y][x] != BLACK]
    h.check(not stray, f"{len(stray)} canvas pixels outside the tile are not black, "
                       f"the first at {stray[:1]}")
    ramp = h.ramp_colours("red")
    tile = [canvas[y][x] for y in range(65) for x in range(65)]
    foreign = [c for c in tile if c != BLACK and c not in ramp]
    h.check(not foreign, f"{len(foreign)} tile pixels are not colours of the red ramp "
                         f"palette, e.g. {foreign[:3]}")
    lit = sum(1 for c in tile if c != BLACK)
    h.check(lit * 2 > len(tile), f"only {lit} of the tile's {len(tile)} pixels are lit")
    h.check(len(set(tile)) >= 8, f"the tile shows only {len(set(tile))} colours")


def shown_canvas(xvfb, window):
    def grab():
        canvas = h.canvas_pixels(h.screenshot(xvfb, window))
        return canvas if tile_drawn(canvas) else None
    return h.wait_until(grab, what="the tile on screen")
