"""Packs PNG pictures into one Windows icon file (.ico), each kept as PNG, as Windows Vista and
later (and Wine) read them:

    make_icon.py OUTPUT.ico PICTURE.png...

Python standard library only."""

import struct
import sys


def png_size(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_icon.py: {path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(arguments):
    if len(arguments) < 2:
        sys.exit("usage: make_icon.py OUTPUT.ico PICTURE.png...")
    output, paths = arguments[0], arguments[1:]
    pictures = []
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        width, height = png_size(data, path)
        if width > 256 or height > 256:
            sys.exit(f"make_icon.py: {path} is {width} x {height}, larger than an icon's 256 x 256")
        pictures.append((width, height, data))
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for width, height, data in pictures:
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    temporary = output + ".part"
    with open(temporary, "wb") as f:
        f.write(header + entries + images)
    import os
    os.replace(temporary, output)


if __name__ == "__main__":
    main(sys.argv[1:])
