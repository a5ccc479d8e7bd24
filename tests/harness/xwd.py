"""Screenshots of an X server, parsed from the XWD files xwd writes."""

import struct

from harness.checks import check
from harness.image import Image
from harness.xserver import x_tool


def parse_xwd(data):
    """A ZPixmap XWD file, as xwd writes it: true-colour pixels of 8 to 32 bits (channels of
    fewer than 8 bits scaled to 8 and rounded, of more cut to their top 8) or 8-bit pixels
    looked up in the colour map the file carries."""
    order = ">"
    header = struct.unpack(">25I", data[:100])
    if header[1] != 7:
        order = "<"
        header = struct.unpack("<25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, visual_class, red_mask, green_mask,
     blue_mask, _bits_per_rgb, _entries, ncolors) = header[:20]
    check(pixmap_format == 2 and bits_per_pixel in (8, 16, 24, 32), "unexpected XWD format")
    size = bytes_per_line // width if bits_per_pixel == 24 else bits_per_pixel // 8
    size = min(max(size, 3), 4) if bits_per_pixel == 24 else size
    offset = header_size + ncolors * 12
    pixels = data[offset:]
    if visual_class in (2, 3) or bits_per_pixel == 8 and not red_mask:
        # Grey or pseudo-colour: each pixel an index into the colour map (pixel, red, green,
        # blue in 16 bits, flags, pad), which xwd writes in the server's byte order.
        colours = {}
        for i in range(ncolors):
            pixel, red, green, blue = struct.unpack(order + "I3H", data[header_size + 12 * i:header_size + 12 * i + 10])
            colours[pixel] = bytes((red >> 8, green >> 8, blue >> 8))
        rows = []
        for y in range(height):
            line = pixels[y * bytes_per_line:y * bytes_per_line + width]
            rows.append(b"".join(colours.get(p, b"\0\0\0") for p in line))
        return Image(width, height, rows)

    def channel(mask):
        shift = (mask & -mask).bit_length() - 1
        return shift, (mask >> shift).bit_length()

    channels = [channel(m) for m in (red_mask, green_mask, blue_mask)]
    if all(bits == 8 and shift % 8 == 0 for shift, bits in channels):
        # 8 bits a channel: whole bytes, moved as they are.
        def place(shift):
            return shift // 8 if byte_order == 0 else size - 1 - shift // 8
        places = [place(shift) for shift, _ in channels]
        rows = []
        for y in range(height):
            raw = pixels[y * bytes_per_line:y * bytes_per_line + size * width]
            row = bytearray(3 * width)
            for index, at in enumerate(places):
                row[index::3] = raw[at::size]
            rows.append(bytes(row))
        return Image(width, height, rows)
    endian = "little" if byte_order == 0 else "big"
    tables = []
    for shift, bits in channels:
        top = (1 << bits) - 1
        tables.append((shift, top, [(v * 255 + top // 2) // top if bits < 8 else v >> (bits - 8)
                                    for v in range(top + 1)]))
    rows = []
    for y in range(height):
        raw = pixels[y * bytes_per_line:y * bytes_per_line + size * width]
        row = bytearray(3 * width)
        for x in range(width):
            value = int.from_bytes(raw[size * x:size * x + size], endian)
            for index, (shift, top, table) in enumerate(tables):
                row[3 * x + index] = table[(value >> shift) & top]
        rows.append(bytes(row))
    return Image(width, height, rows)


def screenshot(xvfb, window=None):
    """The window's contents (or the whole screen), as an Image."""
    target = ["-id", str(window)] if window else ["-root"]
    return parse_xwd(x_tool(xvfb, "xwd", "-silent", *target))
