"""An RGB picture, as the screenshots and PNG files give it."""


class Image:
    """An RGB picture: rows of width * 3 bytes."""

    def __init__(self, width, height, rows):
        self.width, self.height = width, height
        self.rows = rows

    def at(self, x, y):
        row = self.rows[y]
        return (row[3 * x], row[3 * x + 1], row[3 * x + 2])

    def crop(self, x, y, width, height):
        return Image(width, height, [row[3 * x:3 * (x + width)] for row in self.rows[y:y + height]])
