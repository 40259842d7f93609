#!/usr/bin/env python3
"""Draws the picture of Tarvell's "About" box and writes it as a .bmp file.

The drawing is two jigsaw pieces drawn a little apart: a blue one on the left
whose knob points right, and an orange one on the right with the socket that
the knob fits, each with a darker outline, on the grey of a dialog's face.
One image of 32x32 pixels at 24 bits a pixel, with no palette.

Usage: scripts/make-bitmap.py [OUTPUT]   (default: the project's res/About.bmp).
The output is committed; run this again only after changing the drawing. With
TARVELL_BITMAP_PREVIEW=1 in the environment it also prints the image as text.
"""

import os
import struct
import sys

SIZE = 32

FACE = (0xF0, 0xF0, 0xF0)  # the background: a dialog's face
COLOURS = {
    # piece: (fill, outline)
    'left': ((0x3C, 0x6E, 0xD8), (0x1C, 0x3A, 0x8C)),   # blue
    'right': ((0xF0, 0x9A, 0x28), (0x9C, 0x50, 0x08)),  # orange
}

# Each piece is a square body of rows TOP..BOTTOM; the knob and the socket are
# discs of radius R centred on the row CENTRE.
TOP, BOTTOM, CENTRE, R = 8, 23, 15.5, 3.2
LEFT_BODY = (2, 13)     # first and last column of the left piece's body
RIGHT_BODY = (18, 29)   # the same of the right piece
KNOB_X = 15.5           # the knob's centre, outside the left body
SOCKET_X = 19.5         # the socket's centre, inside the right body


def in_disc(x, y, cx, cy, r):
    # The pixel's centre is at (x + 0.5, y + 0.5).
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def in_left(x, y):
    body = LEFT_BODY[0] <= x <= LEFT_BODY[1] and TOP <= y <= BOTTOM
    return body or in_disc(x, y, KNOB_X, CENTRE, R)


def in_right(x, y):
    body = RIGHT_BODY[0] <= x <= RIGHT_BODY[1] and TOP <= y <= BOTTOM
    return body and not in_disc(x, y, SOCKET_X, CENTRE, R)


def draw():
    """Returns the image as rows (top first) of (red, green, blue)."""
    img = [[FACE] * SIZE for _ in range(SIZE)]
    for name, inside in (('left', in_left), ('right', in_right)):
        fill, outline = COLOURS[name]
        for y in range(SIZE):
            for x in range(SIZE):
                if not inside(x, y):
                    continue
                edge = not all(inside(x + dx, y + dy)
                               for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                img[y][x] = outline if edge else fill
    return img


def bmp(img):
    """A BITMAPFILEHEADER, a BITMAPINFOHEADER and bottom-up BGR rows."""
    height, width = len(img), len(img[0])
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(img):
        line = b''.join(struct.pack('<BBB', b, g, r) for r, g, b in row)
        pixels += line + bytes(stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, '..', 'res', 'About.bmp')
    img = draw()
    with open(path, 'wb') as f:
        f.write(bmp(img))
    if os.environ.get('TARVELL_BITMAP_PREVIEW'):
        marks = {FACE: ' '}
        for fill, outline in COLOURS.values():
            marks[fill] = '.'
            marks[outline] = '#'
        for row in img:
            print(''.join(marks[p] for p in row))


if __name__ == '__main__':
    main()
