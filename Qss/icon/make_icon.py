#!/usr/bin/env python3
"""Render the Quorvel application icon (a blue price tag) and write tag.ico.

The tag is drawn procedurally with signed distance fields, so every size is
rendered natively and anti-aliased (no scaling of a big bitmap).  Only the
Python 3 standard library is used.  Each size is stored in the .ico as a
32-bit RGBA PNG entry (supported by Windows Vista and later, and by Qt).

Usage:
    python3 make_icon.py                 # writes tag.ico next to this script
    python3 make_icon.py -o out.ico      # writes to another path
    python3 make_icon.py --png DIR       # also writes tag-<size>.png previews
"""

import argparse
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 256)

# Palette (straight RGB, 0..255)
BODY_TOP = (96, 165, 250)      # light blue
BODY_BOTTOM = (29, 97, 222)    # deeper blue
BORDER = (23, 66, 170)         # outline
STITCH = (219, 234, 254)       # dashed inner line
LABEL = (239, 246, 255)        # "text" lines on the tag
EYELET = (241, 245, 249)       # metal ring around the hole
EYELET_EDGE = (100, 116, 139)
STRING = (245, 158, 11)        # amber string
SHADOW = (15, 23, 42)

# Tag outline in local coordinates (unrotated: tip on the left, x grows to
# the right, y grows downwards).  The polygon is later inflated by CORNER to
# obtain rounded corners.
CORNER = 0.07
TAG_POLY = [
    (-0.92 + CORNER, 0.0),
    (-0.46, -0.34 + CORNER),
    (0.78 - CORNER, -0.34 + CORNER),
    (0.78 - CORNER, 0.34 - CORNER),
    (-0.46, 0.34 - CORNER),
]
HOLE_CENTER = (-0.54, 0.0)
HOLE_RADIUS = 0.085
ROTATION = math.radians(40.0)    # tip points to the upper left
FILL = 0.84                      # share of the canvas taken by the tag
FILL_SMALL = 0.94                # same for shadowless sizes (< 32 px)


# ---------------------------------------------------------------- geometry

def sd_polygon(px, py, poly):
    """Exact signed distance to a closed polygon (negative inside)."""
    d = float("inf")
    sign = 1.0
    n = len(poly)
    j = n - 1
    for i in range(n):
        ax, ay = poly[i]
        bx, by = poly[j]
        ex, ey = bx - ax, by - ay
        wx, wy = px - ax, py - ay
        t = (wx * ex + wy * ey) / (ex * ex + ey * ey)
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        dx, dy = wx - ex * t, wy - ey * t
        dd = dx * dx + dy * dy
        if dd < d:
            d = dd
        c1 = py >= ay
        c2 = py < by
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            sign = -sign
        j = i
    return sign * math.sqrt(d)


def sd_segment(px, py, ax, ay, bx, by):
    """Unsigned distance to a segment, plus the parameter along it."""
    ex, ey = bx - ax, by - ay
    wx, wy = px - ax, py - ay
    t = (wx * ex + wy * ey) / (ex * ex + ey * ey)
    t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
    return math.hypot(wx - ex * t, wy - ey * t), t


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(dst, color, alpha):
    """Composite a straight-alpha colour over a straight-alpha pixel."""
    if alpha <= 0.0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    k = a * (1.0 - alpha)
    return ((color[0] * alpha + r * k) / out_a,
            (color[1] * alpha + g * k) / out_a,
            (color[2] * alpha + b * k) / out_a,
            out_a)


# ---------------------------------------------------------------- rendering

def render(size):
    """Return a list of rows, each a list of (r, g, b, a) floats (0..255, 0..1)."""
    half = size / 2.0
    c_rot, s_rot = math.cos(ROTATION), math.sin(ROTATION)

    def to_screen(p):
        return (p[0] * c_rot - p[1] * s_rot, p[0] * s_rot + p[1] * c_rot)

    # Fit the rotated tag's bounding box into the canvas and centre it,
    # nudged a little up-left to leave room for the shadow.
    pts = [to_screen(p) for p in TAG_POLY]
    x0 = min(p[0] for p in pts) - CORNER
    x1 = max(p[0] for p in pts) + CORNER
    y0 = min(p[1] for p in pts) - CORNER
    y1 = max(p[1] for p in pts) + CORNER
    fill = FILL if size >= 32 else FILL_SMALL
    unit = size * fill / max(x1 - x0, y1 - y0)   # pixels per local unit
    px_to_local = 1.0 / unit
    nudge = 0.02 if size >= 32 else 0.0
    off_x = (x0 + x1) / 2.0 + nudge
    off_y = (y0 + y1) / 2.0 + nudge
    cos_r, sin_r = c_rot, -s_rot

    # Size-dependent details: tiny icons keep only the silhouette and a hole
    # big enough to read; larger ones get shadow, stitching, label and string.
    border_px = max(1.0, size / 40.0)
    hole_r = max(HOLE_RADIUS, 1.25 * px_to_local)
    # on tiny icons move the hole towards the wider part of the tag so that
    # a ring of colour stays around it
    hole_cx = HOLE_CENTER[0] + (0.07 if size < 32 else 0.0)
    hole_cy = HOLE_CENTER[1]
    eyelet_w = max(0.9, size / 64.0) * px_to_local if size >= 24 else 0.0
    with_shadow = size >= 32
    with_stitch = size >= 48
    with_label = size >= 32
    with_string = size >= 48

    # String: a gentle curve from the hole down into the empty lower-left
    # corner, sampled as a polyline (quadratic Bezier) in screen-aligned
    # coordinates (same units as the local frame, but not rotated).
    string_pts = []
    if with_string:
        p0 = to_screen((hole_cx, hole_cy))
        p1 = (p0[0] - 0.42, p0[1] + 0.22)
        p2 = (p0[0] - 0.22, p0[1] + 0.78)
        steps = 24
        for k in range(steps + 1):
            t = k / steps
            u = 1.0 - t
            string_pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                               u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    string_w = max(1.0, size / 80.0) * px_to_local

    label_lines = [(-0.22, 0.50, -0.10), (-0.22, 0.30, 0.08)]
    label_w = max(1.0, size / 36.0) * px_to_local

    stitch_inset = max(2.5, size / 16.0) * px_to_local
    stitch_w = max(0.8, size / 110.0) * px_to_local
    dash = 0.075

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # pixel centre -> centred coordinates -> local (unrotated) frame
            cx = (x + 0.5 - half) * px_to_local + off_x
            cy = (y + 0.5 - half) * px_to_local + off_y
            lx = cx * cos_r - cy * sin_r
            ly = cx * sin_r + cy * cos_r

            px = (0.0, 0.0, 0.0, 0.0)

            # drop shadow (soft, offset down-right in screen space)
            if with_shadow:
                sx, sy = cx - 0.025, cy - 0.040
                slx = sx * cos_r - sy * sin_r
                sly = sx * sin_r + sy * cos_r
                sd = sd_polygon(slx, sly, TAG_POLY) - CORNER
                sh = math.hypot(slx - hole_cx, sly - hole_cy) - hole_r
                sd = max(sd, -sh)
                blur = 0.07
                a = 0.30 * (1.0 - smoothstep(-blur, blur, sd))
                px = over(px, SHADOW, a)

            d_tag = sd_polygon(lx, ly, TAG_POLY) - CORNER
            d_hole = math.hypot(lx - hole_cx, ly - hole_cy) - hole_r
            d = max(d_tag, -d_hole)
            d_px = d * unit

            cover = clamp01(0.5 - d_px)
            if cover > 0.0:
                # vertical gradient in screen space plus a soft sheen
                g = clamp01((cy + 0.75) / 1.5)
                body = mix(BODY_TOP, BODY_BOTTOM, g)
                sheen = 0.10 * (1.0 - smoothstep(-0.9, 0.2, ly + lx * 0.2))
                body = mix(body, (255, 255, 255), sheen)
                inner = clamp01(-d_px - border_px + 0.5)
                col = mix(BORDER, body, inner)
                px = over(px, col, cover)

                # dashed stitching parallel to the outer edge
                if with_stitch and d_hole > 0.12:
                    dist = abs(d_tag + stitch_inset)
                    a = clamp01(0.5 + (stitch_w * 0.5 - dist) * unit)
                    if a > 0.0:
                        # measure along the edge: y on the square end, x elsewhere
                        along = ly if (lx > 0.55 and abs(ly) < 0.22) else lx
                        phase = (along / dash) % 2.0
                        on = clamp01((1.0 - abs(phase - 0.5) * 2.0) * 2.5 + 0.5)
                        px = over(px, STITCH, a * 0.65 * on)

                # two rounded "text" lines
                if with_label:
                    for (x0, x1, yy) in label_lines:
                        dist, _ = sd_segment(lx, ly, x0, yy, x1, yy)
                        a = clamp01(0.5 + (label_w * 0.5 - dist) * unit)
                        if a > 0.0:
                            px = over(px, LABEL, a * 0.92 * cover)

            # eyelet ring around the hole
            if eyelet_w > 0.0 and d_tag < 0.0:
                ring = abs(d_hole - eyelet_w * 0.5) - eyelet_w * 0.5
                a = clamp01(0.5 - ring * unit)
                if a > 0.0:
                    shade = clamp01(0.5 + (ly - hole_cy) / (hole_r * 2.5))
                    col = mix(EYELET, EYELET_EDGE, shade * 0.55)
                    px = over(px, col, a)

            # string through the hole
            if string_pts:
                best = float("inf")
                best_t = 0.0
                for k in range(len(string_pts) - 1):
                    a0, a1 = string_pts[k], string_pts[k + 1]
                    dist, t = sd_segment(cx, cy, a0[0], a0[1], a1[0], a1[1])
                    if dist < best:
                        best = dist
                        best_t = (k + t) / (len(string_pts) - 1)
                # the string starts at the hole centre; fade it in over the hole
                a = clamp01(0.5 + (string_w * 0.5 - best) * unit)
                if a > 0.0 and best_t > 0.0:
                    fade = smoothstep(0.0, 0.12, best_t)
                    px = over(px, STRING, a * fade)

            row.append(px)
        rows.append(row)
    return rows


# ---------------------------------------------------------------- encoding

def png_chunk(tag, data):
    chunk = tag + data
    return (struct.pack(">I", len(data)) + chunk
            + struct.pack(">I", zlib.crc32(chunk) & 0xFFFFFFFF))


def encode_png(rows):
    height = len(rows)
    width = len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((
                int(round(max(0.0, min(255.0, r)))),
                int(round(max(0.0, min(255.0, g)))),
                int(round(max(0.0, min(255.0, b)))),
                int(round(max(0.0, min(1.0, a)) * 255.0)),
            ))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def encode_ico(images):
    """images: list of (size, png_bytes), written in the given order."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    payload = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        payload += data
        offset += len(data)
    return header + entries + payload


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default=os.path.join(here, "tag.ico"))
    parser.add_argument("--png", metavar="DIR", help="also write PNG previews to DIR")
    args = parser.parse_args()

    images = []
    for size in SIZES:
        png = encode_png(render(size))
        images.append((size, png))
        if args.png:
            os.makedirs(args.png, exist_ok=True)
            with open(os.path.join(args.png, "tag-%d.png" % size), "wb") as f:
                f.write(png)

    with open(args.output, "wb") as f:
        f.write(encode_ico(images))
    print("wrote %s (%s)" % (args.output, ", ".join(str(s) for s, _ in images)))


if __name__ == "__main__":
    main()
