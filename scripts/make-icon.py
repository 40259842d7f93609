#!/usr/bin/env python3
"""Draws Tarvell's icon and writes it as a Windows .ico file.

The drawing is a page cut in two: its upper and lower parts drawn apart, the
lower one shifted aside, with a red dashed cut line in the gap between them.
Two images, 16x16 and 32x32, each at 256 colours (8 bits a pixel), since the
shell and the dialog's caption ask for those sizes.

Usage: scripts/make-icon.py [OUTPUT]   (default: the project's res/Tarvell.ico).
The output is committed; run this again only after changing the drawing. With
TARVELL_ICON_PREVIEW=1 in the environment it also prints both images as text.
"""

import os
import struct
import sys

# Palette indices. Index 0 is what the transparent pixels hold: the AND mask
# hides them, and black there keeps them neutral where a mask is ignored.
CLEAR, INK, PAPER, CUT = 0, 1, 2, 3
PALETTE = {
    CLEAR: (0, 0, 0),
    INK: (0x1C, 0x3A, 0x8C),    # outline and text lines: dark blue
    PAPER: (0xFF, 0xFF, 0xFF),  # the page
    CUT: (0xD8, 0x1E, 0x1E),    # the cut line: red
}

# Geometry per size: the page's left and right columns (the lower piece is
# shifted right by `shift`), the first and last rows of each piece, the size
# of the folded corner, the text lines of each piece as (row, first column,
# last column) counted from the piece's left edge, and the cut line's row and
# dash pattern (pixels on, pixels off).
LAYOUTS = {
    16: dict(left=2, right=11, shift=2, upper=(0, 6), lower=(10, 15), fold=3,
             upper_text=[(2, 2, 4), (4, 2, 7)],
             lower_text=[(12, 2, 7)],
             cut_row=8, dash=(2, 1)),
    32: dict(left=4, right=23, shift=4, upper=(1, 13), lower=(19, 30), fold=6,
             upper_text=[(4, 3, 10), (6, 3, 10), (8, 3, 16), (10, 3, 16)],
             lower_text=[(22, 3, 16), (24, 3, 16), (26, 3, 16), (28, 3, 11)],
             cut_row=16, dash=(3, 2)),
}


def draw(size):
    """Returns the image as rows (top first) of palette indices."""
    g = LAYOUTS[size]
    img = [[CLEAR] * size for _ in range(size)]
    page_top = g['upper'][0]
    fold = g['fold']

    def piece(rows, text, dx):
        first, last = rows
        left, right = g['left'] + dx, g['right'] + dx
        corner = right - fold  # where the fold's diagonal leaves the top edge

        def on_page(x, y):
            # The page less its top right corner, cut off along the diagonal
            # from (corner, page_top) to (right, page_top + fold).
            return left <= x <= right and (x - corner) <= (y - page_top)

        for y in range(first, last + 1):
            for x in range(left, right + 1):
                if not on_page(x, y):
                    continue
                edge = (y in (first, last) or x in (left, right) or
                        not on_page(x, y - 1))
                img[y][x] = INK if edge else PAPER
        # The corner folded over onto the page: a right triangle below the
        # diagonal, outlined like the page.
        for y in range(max(first, page_top), min(last, page_top + fold) + 1):
            for x in range(corner, right + 1):
                if x - corner <= y - page_top:
                    edge = (x == corner or y == page_top + fold or
                            x - corner == y - page_top)
                    img[y][x] = INK if edge else PAPER
        for y, x0, x1 in text:
            for x in range(left + x0, left + x1 + 1):
                img[y][x] = INK

    piece(g['upper'], g['upper_text'], 0)
    piece(g['lower'], g['lower_text'], g['shift'])

    on, off = g['dash']
    for x in range(size):
        if x % (on + off) < on:
            img[g['cut_row']][x] = CUT
    return img


def dib(img):
    """The BITMAPINFOHEADER, palette, XOR bitmap and AND mask of one image."""
    size = len(img)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, 0, 0, 0,
                         256, 0)
    palette = b''.join(
        struct.pack('<BBBB', b, g, r, 0)
        for r, g, b in (PALETTE.get(i, (0, 0, 0)) for i in range(256)))
    xor_stride = (size + 3) // 4 * 4
    and_stride = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(img):  # bottom-up rows
        xor += bytes(row) + bytes(xor_stride - size)
        bits = bytearray(and_stride)
        for x, index in enumerate(row):
            if index == CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + palette + bytes(xor) + bytes(mask)


def ico(images):
    """An .ico file of the given images, smallest first."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for img in images:
        blob = dib(img)
        size = len(img)
        # Width and height 0 would mean 256; colour count 0 means 256 colours.
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 8, len(blob),
                           offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b''.join(blobs)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, '..', 'res', 'Tarvell.ico')
    data = ico([draw(16), draw(32)])
    with open(path, 'wb') as f:
        f.write(data)
    if os.environ.get('TARVELL_ICON_PREVIEW'):
        for size in (16, 32):
            print(size)
            for row in draw(size):
                print(''.join(' #.r'[i] for i in row))


if __name__ == '__main__':
    main()
