#!/usr/bin/env python3
"""Draws the viewer's icon, an eye with a blue iris, as a 16-colour .ico
with a 32 x 32 and a 16 x 16 image.

    make_icon.py OUT.ico

The pictures are computed from the shapes below, so the icon can be redrawn
by changing them."""
import struct
import sys

# The 16 colours of the icon (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_BLUE, GREY, BLUE, CYAN, WHITE = 0, 4, 8, 12, 14, 15
TRANSPARENT = None


def pixel(size, x, y):
    """Colour index at the centre of pixel (x, y), y = 0 the top row."""
    s = size / 32.0
    px, py = (x + 0.5) / s, (y + 0.5) / s  # in 32-pixel units
    cx, cy = 16.0, 16.0
    # The eye: the lens between two circles of radius 20 whose centres lie
    # 13.5 above and below the middle.
    upper = (px - cx) ** 2 + (py - (cy + 13.5)) ** 2
    lower = (px - cx) ** 2 + (py - (cy - 13.5)) ** 2
    inside = upper <= 20.0 ** 2 and lower <= 20.0 ** 2
    rim = upper <= 21.3 ** 2 and lower <= 21.3 ** 2
    if not rim:
        return TRANSPARENT
    if not inside:
        return BLACK
    d2 = (px - cx) ** 2 + (py - cy) ** 2
    if d2 <= 2.8 ** 2:
        return BLACK  # pupil
    if (px - cx + 2.5) ** 2 + (py - cy + 2.5) ** 2 <= 1.2 ** 2:
        return WHITE  # highlight
    if d2 <= 5.0 ** 2:
        return DARK_BLUE
    if d2 <= 7.2 ** 2:
        return BLUE  # iris
    if d2 <= 7.9 ** 2:
        return DARK_BLUE
    return WHITE


def image(size):
    rows = [[pixel(size, x, y) for x in range(size)] for y in range(size)]
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor = b""
    mask = b""
    for row in reversed(rows):  # bottom row first
        packed = bytearray()
        for x in range(0, size, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            packed.append(hi << 4 | lo)
        xor += bytes(packed) + b"\0" * (-len(packed) % 4)
        bits = bytearray()
        for x in range(0, size, 8):
            byte = 0
            for i in range(8):
                if row[x + i] is None:
                    byte |= 0x80 >> i
            bits.append(byte)
        mask += bytes(bits) + b"\0" * (-len(bits) % 4)
    return header + palette + xor + mask


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUT.ico")
    images = [image(32), image(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
