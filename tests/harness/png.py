"""PNG files written and read, with the standard library's zlib alone."""

import os
import struct
import zlib

from harness.checks import check


def write_png(image, path):
    """Writes image as an 8-bit RGB PNG, through a temporary file."""
    raw = bytearray()
    for row in image.rows:
        raw.append(0)
        raw.extend(row)
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(png)
    os.replace(temporary, path)


def decode_png(data):
    """Decodes an 8-bit, non-interlaced PNG of colour type 2 (RGB), 3 (palette) or 6 (RGBA):
    (width, height, pixel bytes row by row, bytes per pixel, palette as RGB tuples or None).
    A file cut short (one still being written) fails the check."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    at, idat, palette, colour, ended = 8, b"", None, None, False
    while at < len(data) and not ended:
        check(at + 8 <= len(data), "the PNG is cut short")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        payload = data[at + 8:at + 8 + length]
        check(len(payload) == length, "the PNG is cut short")
        ended = kind == b"IEND"
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
            check(depth == 8 and colour in (2, 3, 6) and interlace == 0,
                  f"unexpected PNG format: depth {depth}, colour type {colour}, interlace {interlace}")
        elif kind == b"PLTE":
            palette = [tuple(payload[i:i + 3]) for i in range(0, len(payload), 3)]
        elif kind == b"IDAT":
            idat += payload
        at += 12 + length
    check(ended and colour is not None, "the PNG is cut short")
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows), channels, palette if colour == 3 else None
