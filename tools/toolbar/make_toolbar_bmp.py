#!/usr/bin/env python3
"""Writes the tool-bar bitmap (IDB_TOOL_BAR) from its drawing.

    make_toolbar_bmp.py toolbar_icons.txt toolbar.bmp

The drawing (toolbar_icons.txt) names the colours, one character each, and
then draws the 24 pictures of 24 x 24 pixels, one character per pixel. The
result is one 8-bit Windows bitmap of 576 x 24 pixels: picture n is the
square starting at x = 24n. Its colour table has 256 entries: the named
colours in the order they are named, then black.

Drawing syntax (blank lines and lines starting with # are ignored):

    colour C R G B [words]   character C stands for colour R G B (0 to 255)
    image N [words]          the next 24 lines are picture N, 24 characters each

Standard library only; the output depends on nothing but the drawing.
"""

import struct
import sys

SIZE = 24  # pixels of one picture, each way
COUNT = 24  # pictures side by side
TABLE = 256  # colour-table entries of an 8-bit bitmap


class DrawingError(Exception):
    pass


def read_drawing(lines):
    """Returns (colours, pictures): colours as a list of (char, (r, g, b)),
    pictures as a dict from number to a list of 24 rows of 24 characters."""
    colours = []
    pictures = {}
    number = None  # picture being read, with its rows so far
    rows = []
    for line_no, raw in enumerate(lines, 1):
        line = raw.rstrip("\r\n")
        where = "line %d" % line_no
        if number is not None:
            if len(line) != SIZE:
                raise DrawingError("%s: picture %d row has %d characters, not %d" % (where, number, len(line), SIZE))
            rows.append(line)
            if len(rows) == SIZE:
                pictures[number] = rows
                number, rows = None, []
            continue
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        words = line.split()
        if words[0] == "colour":
            if len(words) < 5 or len(words[1]) != 1:
                raise DrawingError("%s: expected: colour C R G B" % where)
            try:
                rgb = tuple(int(w) for w in words[2:5])
            except ValueError:
                raise DrawingError("%s: colour values must be numbers" % where) from None
            if any(v < 0 or v > 255 for v in rgb):
                raise DrawingError("%s: colour values run from 0 to 255" % where)
            if any(c == words[1] for c, _ in colours):
                raise DrawingError("%s: colour %r named twice" % (where, words[1]))
            colours.append((words[1], rgb))
        elif words[0] == "image":
            if len(words) < 2 or not words[1].isdigit() or int(words[1]) >= COUNT:
                raise DrawingError("%s: expected: image N with N from 0 to %d" % (where, COUNT - 1))
            number = int(words[1])
            if number in pictures:
                raise DrawingError("%s: picture %d drawn twice" % (where, number))
        else:
            raise DrawingError("%s: unknown line %r" % (where, words[0]))
    if number is not None:
        raise DrawingError("picture %d has only %d rows" % (number, len(rows)))
    missing = [n for n in range(COUNT) if n not in pictures]
    if missing:
        raise DrawingError("pictures not drawn: %s" % ", ".join(map(str, missing)))
    if len(colours) > TABLE:
        raise DrawingError("%d colours; an 8-bit bitmap holds %d" % (len(colours), TABLE))
    known = {c for c, _ in colours}
    for n, picture in pictures.items():
        for y, row in enumerate(picture):
            for x, c in enumerate(row):
                if c not in known:
                    raise DrawingError("picture %d, row %d, column %d: colour %r is not named" % (n, y, x, c))
    return colours, pictures


def bitmap_bytes(colours, pictures):
    """The .bmp file: file header, BITMAPINFOHEADER, colour table, and the
    rows bottom-up (576 bytes each, already a multiple of 4)."""
    index = {c: i for i, (c, _) in enumerate(colours)}
    width, height = SIZE * COUNT, SIZE
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for _, (r, g, b) in colours)
    table += bytes(4 * (TABLE - len(colours)))
    pixels = bytearray()
    for y in reversed(range(height)):
        for n in range(COUNT):
            pixels += bytes(index[c] for c in pictures[n][y])
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 0, 0, TABLE, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + bytes(pixels)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_toolbar_bmp.py DRAWING.txt OUT.bmp\n")
        return 2
    try:
        with open(argv[1], encoding="ascii") as f:
            colours, pictures = read_drawing(f)
    except (OSError, UnicodeDecodeError, DrawingError) as e:
        sys.stderr.write("%s: %s\n" % (argv[1], e))
        return 1
    data = bitmap_bytes(colours, pictures)
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
