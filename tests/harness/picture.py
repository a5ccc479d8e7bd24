"""Where the window puts its 4:3 picture, and the canvas read back from a screenshot."""

from harness.checks import TestFailure, check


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
                          f"add it to PICTURE_RECTS in tests/harness/picture.py")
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
