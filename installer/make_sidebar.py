#!/usr/bin/env python3
"""Draw the installer's sidebar, the picture of its welcome and finish pages.

NSIS shows it 164 x 314 logical pixels large and scales it to the display:
drawn at twice that size, it is shown at 200% as it is and made smaller for
100% and 150%, never blown up and blurred.  A light gradient with the
application's tag, drawn as the icon is (Qss/icon/make_icon.py), written as
a 24-bit BMP.  Only the Python 3 standard library is used.

Usage:
    python3 make_sidebar.py OUT.bmp
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Qss", "icon"))
import make_icon  # noqa: E402

SCALE = 2
WIDTH, HEIGHT = 164 * SCALE, 314 * SCALE
TOP = (239, 246, 255)     # the icon's label colour
BOTTOM = (191, 219, 254)  # a lighter shade of its body
TAG_SIZE = 120 * SCALE
TAG_TOP = 56 * SCALE


def background(y):
    t = y / (HEIGHT - 1)
    return tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tag = make_icon.render(TAG_SIZE)
    left = (WIDTH - TAG_SIZE) // 2
    rows = []
    for y in range(HEIGHT):
        base = background(y)
        row = [base] * WIDTH
        ty = y - TAG_TOP
        if 0 <= ty < TAG_SIZE:
            row = list(row)
            for tx in range(TAG_SIZE):
                r, g, b, a = tag[ty][tx]
                if a > 0.0:
                    row[left + tx] = tuple(base[i] * (1.0 - a) + (r, g, b)[i] * a
                                           for i in range(3))
        rows.append(row)

    stride = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # a BMP is stored bottom up, in BGR
        line = bytearray()
        for r, g, b in row:
            line += bytes((int(round(b)), int(round(g)), int(round(r))))
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels),
                       2835 * SCALE, 2835 * SCALE, 0, 0)
    with open(sys.argv[1], "wb") as out:
        out.write(header + info + pixels)


if __name__ == "__main__":
    main()
