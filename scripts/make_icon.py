#!/usr/bin/env python3
"""Draws the game's icon: app/desktop/countersteer.svg and the PNG sizes the desktop entry
installs (data/icons/countersteer-N.png, in the game's data so the window shows the same
icon at run time). One set of shapes feeds both, so the pictures
stay alike; run it again after changing a shape. Standard library only.

    scripts/make_icon.py
"""
import math
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "app" / "desktop"
PNG_OUT = ROOT / "data" / "icons"
SIZES = (48, 128, 256)
UNITS = 256  # the drawing's own size; every shape below is in these units

BACKGROUND = (18, 24, 38)
TYRE = (58, 65, 80)
RING = (240, 138, 36)
KNOB = (255, 255, 255)

CORNER = 48                       # the rounded square's corner radius
WHEEL = (128, 120)                # the wheel's centre
RING_IN, RING_OUT = 58, 84        # the wheel's ring
KNOB_R = 19
KNOB_ANGLE = 40                   # degrees clockwise from the top: the wheel turned into a drift
HUB_R = 15
GAP = 6                           # background kept round the wheel
# Two tyre marks sweeping round below the wheel: arcs about a centre off to the left.
MARK_CENTRE = (-60, 40)
MARKS = ((232, 9), (262, 9))      # radius and half-width


def knob_centre():
    a = math.radians(KNOB_ANGLE)
    r = (RING_IN + RING_OUT) / 2
    return WHEEL[0] + r * math.sin(a), WHEEL[1] - r * math.cos(a)


def inside_square(x, y):
    cx = min(max(x, CORNER), UNITS - CORNER)
    cy = min(max(y, CORNER), UNITS - CORNER)
    return 0 <= x <= UNITS and 0 <= y <= UNITS and (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def colour_at(x, y):
    """The colour of one point of the drawing (None outside the rounded square)."""
    if not inside_square(x, y):
        return None
    d = math.hypot(x - WHEEL[0], y - WHEEL[1])
    kx, ky = knob_centre()
    if math.hypot(x - kx, y - ky) <= KNOB_R or d <= HUB_R:
        return KNOB
    if RING_IN <= d <= RING_OUT:
        return RING
    if d <= RING_OUT + GAP:
        return BACKGROUND  # the marks pass behind the wheel
    m = math.hypot(x - MARK_CENTRE[0], y - MARK_CENTRE[1])
    if y > WHEEL[1] and any(abs(m - r) <= w for r, w in MARKS):
        return TYRE
    return BACKGROUND


def png(size):
    """The drawing at size x size pixels, 4x4 samples a pixel, RGBA."""
    rows = bytearray()
    n = 4
    for py in range(size):
        rows.append(0)
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * UNITS / size
                    y = (py + (sy + 0.5) / n) * UNITS / size
                    c = colour_at(x, y)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            covered = acc[3] // 255
            if covered:
                rows += bytes((acc[0] // covered, acc[1] // covered, acc[2] // covered, acc[3] // (n * n)))
            else:
                rows += bytes(4)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def svg():
    def hexc(c):
        return "#%02x%02x%02x" % c

    kx, ky = knob_centre()
    marks = []
    for r, w in MARKS:
        # The part of the circle below the wheel's centre, inside the square.
        y0 = WHEEL[1]
        x0 = MARK_CENTRE[0] + math.sqrt(max(r * r - (y0 - MARK_CENTRE[1]) ** 2, 0))
        y1 = UNITS
        x1 = MARK_CENTRE[0] + math.sqrt(max(r * r - (y1 - MARK_CENTRE[1]) ** 2, 0))
        marks.append(f'<path d="M{x0:.1f} {y0:.1f} A{r} {r} 0 0 1 {x1:.1f} {y1:.1f}" stroke="{hexc(TYRE)}" '
                     f'stroke-width="{2 * w}" fill="none" clip-path="url(#square)"/>')
    ring = (RING_IN + RING_OUT) / 2
    return "\n".join([
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" viewBox="0 0 {UNITS} {UNITS}">',
        f'  <defs><clipPath id="square"><rect width="{UNITS}" height="{UNITS}" rx="{CORNER}"/></clipPath></defs>',
        f'  <rect width="{UNITS}" height="{UNITS}" rx="{CORNER}" fill="{hexc(BACKGROUND)}"/>',
        *("  " + m for m in marks),
        f'  <circle cx="{WHEEL[0]}" cy="{WHEEL[1]}" r="{RING_OUT + GAP}" fill="{hexc(BACKGROUND)}"/>',
        f'  <circle cx="{WHEEL[0]}" cy="{WHEEL[1]}" r="{ring}" stroke="{hexc(RING)}" '
        f'stroke-width="{RING_OUT - RING_IN}" fill="none"/>',
        f'  <circle cx="{WHEEL[0]}" cy="{WHEEL[1]}" r="{HUB_R}" fill="{hexc(KNOB)}"/>',
        f'  <circle cx="{kx:.1f}" cy="{ky:.1f}" r="{KNOB_R}" fill="{hexc(KNOB)}"/>',
        "</svg>",
        "",
    ])


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    PNG_OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "countersteer.svg").write_text(svg())
    for s in SIZES:
        (PNG_OUT / f"countersteer-{s}.png").write_bytes(png(s))
    print(f"wrote {OUT}/countersteer.svg and {', '.join(f'{PNG_OUT}/countersteer-{s}.png' for s in SIZES)}")


if __name__ == "__main__":
    main()
