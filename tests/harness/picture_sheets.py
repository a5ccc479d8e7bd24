"""Pictures laid side by side for docs/: two looks of one picture, reduced or cropped at 1:1."""

from harness.image import Image

GAP = 8  # black pixels between the pictures


def reduced(image, factor):
    """image shrunk by a whole factor, each pixel the mean of a factor x factor block (in the
    bytes as they are: enough to show the pictures' likeness, not their lines)."""
    width, height = image.width // factor, image.height // factor
    rows = []
    area = factor * factor
    for y in range(height):
        sums = [0] * (3 * width)
        for row in image.rows[y * factor:(y + 1) * factor]:
            for x in range(width):
                block = row[3 * x * factor:3 * (x + 1) * factor]
                sums[3 * x] += sum(block[0::3])
                sums[3 * x + 1] += sum(block[1::3])
                sums[3 * x + 2] += sum(block[2::3])
        rows.append(bytes((s + area // 2) // area for s in sums))
    return Image(width, height, rows)


def side_by_side(*images):
    """The images left to right, GAP black pixels apart, as tall as the tallest."""
    height = max(image.height for image in images)
    gap = bytes(3 * GAP)
    rows = []
    for y in range(height):
        parts = []
        for i, image in enumerate(images):
            if i:
                parts.append(gap)
            parts.append(image.rows[y] if y < image.height else bytes(3 * image.width))
        rows.append(b"".join(parts))
    return Image(sum(image.width for image in images) + GAP * (len(images) - 1), height, rows)
