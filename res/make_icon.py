#!/usr/bin/env python3
"""Draws the application icon and writes it as Orvalen.ico.

The artwork is a film strip of three frames on a blue tile: the clips that
the program joins into one video. It is drawn from the shapes below in a unit
square, sampled several times per pixel for smooth edges, and stored at each
size the executable carries as a 32-bit image with alpha. Only the standard
library is used, so the icon can be redrawn on any machine with python3:

    python3 res/make_icon.py res/Orvalen.ico

The output is the same byte for byte on every run; the build uses the
committed .ico and never runs this script. A test runs

    python3 res/make_icon.py --check res/Orvalen.ico

which fails when the committed icon is not what this script draws.
"""
import struct
import sys

SIZES = (16, 24, 32, 48, 220)

TILE_TOP = (0x3A, 0x8E, 0xE6)
TILE_BOTTOM = (0x1C, 0x55, 0xA3)
STRIP = (0xFA, 0xFA, 0xF7)
FRAME = (0x16, 0x3F, 0x7A)
PLAY = (0xFF, 0xA2, 0x1F)


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


HOLE_XS = [0.20 + 0.1 * i for i in range(7)]
FRAMES = [(0.19, 0.37), (0.41, 0.59), (0.63, 0.81)]


def colour_at(x, y):
    """The colour (r, g, b, a) of the artwork at a point of the unit square."""
    if not in_rounded_rect(x, y, 0.03, 0.03, 0.97, 0.97, 0.19):
        return (0, 0, 0, 0)
    t = (y - 0.03) / 0.94
    tile = tuple(round(top + (bottom - top) * t) for top, bottom in zip(TILE_TOP, TILE_BOTTOM)) + (255,)
    if not in_rounded_rect(x, y, 0.12, 0.28, 0.88, 0.72, 0.04):
        return tile
    # Sprocket holes along both edges of the strip show the tile through.
    for row_top in (0.315, 0.625):
        if row_top <= y <= row_top + 0.06:
            for hole_x in HOLE_XS:
                if in_rounded_rect(x, y, hole_x - 0.03, row_top, hole_x + 0.03, row_top + 0.06, 0.012):
                    return tile
            return STRIP + (255,)
    for left, right in FRAMES:
        if left <= x <= right and 0.41 <= y <= 0.59:
            if left == 0.41 and in_triangle(x, y, (0.47, 0.435), (0.47, 0.565), (0.555, 0.5)):
                return PLAY + (255,)
            return FRAME + (255,)
    return STRIP + (255,)


def render(size):
    """Rows of straight-alpha (r, g, b, a) pixels, top row first."""
    grid = 8 if size <= 48 else 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            # Sum premultiplied colour so that edges blend with transparency.
            r = g = b = a = 0
            for sy in range(grid):
                y = (py + (sy + 0.5) / grid) / size
                for sx in range(grid):
                    x = (px + (sx + 0.5) / grid) / size
                    cr, cg, cb, ca = colour_at(x, y)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a / (grid * grid))))
        rows.append(row)
    return rows


def icon_image(size):
    """One icon image: a bottom-up 32-bit DIB followed by its 1-bit AND mask."""
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for px, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[px // 8] |= 0x80 >> (px % 8)
        mask += line
    return header + colour + mask


def icon_file():
    images = [icon_image(size) for size in SIZES]
    offset = 6 + 16 * len(images)
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    for size, image in zip(SIZES, images):
        # A width or height of 256 would be written as 0; every size here is smaller.
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def main(args):
    if args[:1] == ['--check']:
        with open(args[1], 'rb') as f:
            if f.read() != icon_file():
                print(f'{args[1]} is not what make_icon.py draws: run make_icon.py and commit the result')
                return 1
        return 0
    with open(args[0] if args else 'Orvalen.ico', 'wb') as f:
        f.write(icon_file())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
