#!/usr/bin/env python3
"""Track authoring helpers for the tracks built from straights and arcs.

    scripts/tracks.py line TRACK...     work out each track's racing line from its segments and
                                        write it into data/tracks/TRACK.json as "drivingLine"
    scripts/tracks.py creature          write data/tracks/Creature.json from the design below
                                        (segments closed by two straights, scenery, racing line)
    scripts/tracks.py serpent           give Serpent the segments below (its scenery stays
                                        where the road leaves room)
    scripts/tracks.py plan TRACK FILE   draw the plan view (road, racing line) into a PNG
    scripts/tracks.py check TRACK...    closest approach of far-apart parts of each loop

The racing line is the loop of least curvature that stays `margin` units inside the road's
edges: a drifting driver enters a bend wide, clips the inside at the apex and lets the car run
out wide again. It is found by relaxation on the centre line's normals, so the same segments
always give the same line. TheOval keeps its hand-made line (its file gives points).
"""
import json
import math
import random
import re
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "data"

D = math.radians


# --- geometry ------------------------------------------------------------------------------

def walk(segs, origin=(0.0, 0.0), heading=0.0, step=2.0):
    """Points every `step` or closer along the segments (the first point repeated at the end
    of a closed loop), and the heading at the end. Same turning sense as the game: a positive
    angle turns right, clockwise seen from above."""
    x, z = origin
    h = heading
    pts = [(x, z)]
    for s in segs:
        if "straight" in s:
            length = s["straight"]
            n = max(1, int(math.ceil(length / step)))
            dx, dz = math.sin(D(h)), math.cos(D(h))
            for i in range(1, n + 1):
                pts.append((x + dx * length * i / n, z + dz * length * i / n))
            x += dx * length
            z += dz * length
        else:
            r, a = s["arc"], s["angle"]
            sign = 1 if a > 0 else -1
            rx, rz = math.cos(D(h)), -math.sin(D(h))
            cx, cz = x + rx * r * sign, z + rz * r * sign
            n = max(2, int(math.ceil(r * abs(D(a)) / step)))
            for i in range(1, n + 1):
                hh = h + a * i / n
                rx2, rz2 = math.cos(D(hh)), -math.sin(D(hh))
                pts.append((cx - rx2 * r * sign, cz - rz2 * r * sign))
            x, z = pts[-1]
            h += a
    return pts, h


def close(segs):
    """Lengthens or shortens two straights so that the loop ends where it began: the pair
    that changes least, neither left shorter than 6 units."""
    idx = [i for i, s in enumerate(segs) if "straight" in s]
    turned = sum(s.get("angle", 0) for s in segs)
    if abs(abs(turned) - 360) > 1e-6:
        sys.exit(f"tracks: the arcs turn {turned} degrees in all, not 360")
    pts, _ = walk(segs)
    gx, gz = pts[-1][0] - pts[0][0], pts[-1][1] - pts[0][1]
    best = None
    for n, i in enumerate(idx):
        for j in idx[n + 1:]:
            ha = sum(s.get("angle", 0) for s in segs[:i])
            hb = sum(s.get("angle", 0) for s in segs[:j])
            ax, az = math.sin(D(ha)), math.cos(D(ha))
            bx, bz = math.sin(D(hb)), math.cos(D(hb))
            det = ax * bz - az * bx
            if abs(det) < 0.2:
                continue
            a = (-gx * bz + gz * bx) / det
            b = (-gz * ax + gx * az) / det
            la, lb = segs[i]["straight"] + a, segs[j]["straight"] + b
            if min(la, lb) < 6:
                continue
            if best is None or abs(a) + abs(b) < best[0]:
                best = (abs(a) + abs(b), i, j, round(la, 3), round(lb, 3))
    if best is None:
        sys.exit("tracks: no pair of straights closes the loop")
    out = [dict(s) for s in segs]
    out[best[1]]["straight"], out[best[2]]["straight"] = best[3], best[4]
    pts, _ = walk(out)
    gap = math.hypot(pts[-1][0] - pts[0][0], pts[-1][1] - pts[0][1])
    assert gap < 0.05, gap
    return out


def loop_of(track, step=2.0):
    pts, _ = walk(track["segments"], tuple(track["origin"][::2]), track["heading"], step)
    return pts[:-1] if math.hypot(pts[-1][0] - pts[0][0], pts[-1][1] - pts[0][1]) < 1e-3 else pts


def resample(centre, spacing):
    """The closed line at even steps of about `spacing`, with the unit normal (right of the
    direction of travel) at each point."""
    length = [0.0]
    for a, b in zip(centre, centre[1:] + centre[:1]):
        length.append(length[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    total = length[-1]
    n = max(16, int(total / spacing))
    c, k = [], 0
    for i in range(n):
        s = total * i / n
        while length[k + 1] < s:
            k += 1
        a, b = centre[k % len(centre)], centre[(k + 1) % len(centre)]
        f = (s - length[k]) / max(length[k + 1] - length[k], 1e-9)
        c.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f))
    nrm = []
    for i in range(n):
        a, b = c[i - 1], c[(i + 1) % n]
        tx, tz = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(tx, tz)
        nrm.append((tz / ln, -tx / ln))
    return c, nrm


def relax(c, nrm, off, reach, iterations):
    """Gauss-Seidel on the five-point stencil of the second difference: each point's sideways
    offset moves to where its neighbours' curvature vanishes, clamped to the road."""
    n = len(c)
    for _ in range(iterations):
        for i in range(n):
            p = [(c[j % n][0] + nrm[j % n][0] * off[j % n], c[j % n][1] + nrm[j % n][1] * off[j % n])
                 for j in (i - 2, i - 1, i + 1, i + 2)]
            qx = (4 * (p[1][0] + p[2][0]) - (p[0][0] + p[3][0])) / 6
            qz = (4 * (p[1][1] + p[2][1]) - (p[0][1] + p[3][1])) / 6
            o = (qx - c[i][0]) * nrm[i][0] + (qz - c[i][1]) * nrm[i][1]
            off[i] = max(-reach, min(reach, o))


def racing_line(centre, width, margin):
    """The least-curvature loop within `margin` of the road's edges, found coarse to fine
    (the long sweeps settle on the coarse grid, the bends on the fine one)."""
    reach = width * 0.5 - margin
    off = None
    for spacing, iterations in ((16.0, 3000), (8.0, 1500), (4.0, 800)):
        c, nrm = resample(centre, spacing)
        n = len(c)
        if off is None:
            off = [0.0] * n
        else:  # the coarser solution, stretched over the finer grid
            m = len(off)
            off = [off[int(i * m / n) % m] * (1 - (i * m / n) % 1) + off[(int(i * m / n) + 1) % m] * ((i * m / n) % 1)
                   for i in range(n)]
        relax(c, nrm, off, reach, iterations)
    return [(c[i][0] + nrm[i][0] * off[i], c[i][1] + nrm[i][1] * off[i]) for i in range(len(c))], off


def closest_approach(pts, step, apart=60):
    """The least distance between two parts of the loop at least `apart` units apart along it."""
    n = len(pts)
    worst = (1e9, 0, 0)
    for i in range(0, n, 2):
        for j in range(i + 1, n, 2):
            if min(j - i, n - (j - i)) * step < apart:
                continue
            d = math.hypot(pts[i][0] - pts[j][0], pts[i][1] - pts[j][1])
            if d < worst[0]:
                worst = (d, i * step, j * step)
    return worst


def dist_to(pts, x, z):
    return min(math.hypot(px - x, pz - z) for px, pz in pts[::2])


def scatter(pts, rnd, count, apart, far, clear, box):
    """Up to `count` spots in `box`, at least `clear` from the road and at most `far`, each
    `apart` from the others."""
    out, tries = [], 0
    while len(out) < count and tries < count * 300:
        tries += 1
        x, z = rnd.uniform(box[0], box[1]), rnd.uniform(box[2], box[3])
        d = dist_to(pts, x, z)
        if d < clear or d > far or any(math.hypot(x - o[0], z - o[1]) < apart for o in out):
            continue
        out.append((round(x, 1), round(z, 1)))
    return out


# --- writing -------------------------------------------------------------------------------

def track_path(name):
    return DATA / "tracks" / f"{name}.json"


def write_track(name, track):
    text = json.dumps(track, indent=2)
    # A point per line: [x, y, z] lists stay on one line.
    text = re.sub(r"\[\s+(-?[0-9.e+-]+),\s+(-?[0-9.e+-]+),\s+(-?[0-9.e+-]+)\s+\]", r"[\1, \2, \3]", text)
    track_path(name).write_text(text + "\n")


# Units the racing line keeps inside the road's edges. Serpent's linked S-bends would open
# into one long sweep with the whole road to use, and a sweep is not drifted; its line keeps
# closer to the middle so each bend still turns.
LINE_MARGIN = {"Serpent": 6.5}


def set_line(track):
    margin = LINE_MARGIN.get(track["name"], 3.0)
    pts, off = racing_line(loop_of(track), track["width"], margin)
    # Every second point is plenty for the spline through them (8 units apart).
    track["drivingLine"] = [[round(x, 2), 0, round(z, 2)] for x, z in pts[::2]]
    return off


def png(path, w, h, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def plan(name, out):
    t = json.loads(track_path(name).read_text())
    road = loop_of(t, 1.0)
    line = [(p[0], p[2]) for p in t.get("drivingLine", [])]
    xs, zs = [p[0] for p in road], [p[1] for p in road]
    pad = 20
    x0, x1, z0, z1 = min(xs) - pad, max(xs) + pad, min(zs) - pad, max(zs) + pad
    scale = 800 / max(x1 - x0, z1 - z0)
    w, h = int((x1 - x0) * scale) + 1, int((z1 - z0) * scale) + 1
    px = bytearray([40, 90, 40] * w * h)
    def dot(x, z, col, r):
        cx, cy = int((x - x0) * scale), int((z1 - z) * scale)  # +z up the picture
        for yy in range(cy - r, cy + r + 1):
            for xx in range(cx - r, cx + r + 1):
                if 0 <= xx < w and 0 <= yy < h:
                    px[(yy * w + xx) * 3:(yy * w + xx) * 3 + 3] = bytes(col)
    for x, z in road:
        dot(x, z, (70, 70, 75), max(1, int(t["width"] * 0.5 * scale)))
    for i, (x, z) in enumerate(road):
        if i % 25 == 0:
            dot(x, z, (200, 60, 60) if i == 0 else (230, 230, 230), 3)
    if line:
        dense = []
        for a, b in zip(line, line[1:] + line[:1]):
            for f in range(8):
                dense.append((a[0] + (b[0] - a[0]) * f / 8, a[1] + (b[1] - a[1]) * f / 8))
        for x, z in dense:
            dot(x, z, (240, 210, 90), 1)
    png(out, w, h, px)


# --- the Creature --------------------------------------------------------------------------

def S(length):
    return {"straight": float(length)}


def A(radius, angle):
    return {"arc": float(radius), "angle": float(angle)}


# An animal in outline, drawn clockwise from the small of its back: bends that tighten or
# open inside themselves (two arcs of different radius turning the same way), a head and a
# tail that are hairpins of compound arcs, legs that are quick left-right flicks. Every
# radius is 40 to 58: wider ones give the car too little slip to drift, tighter ones make a
# driver hold the brake.
CREATURE = [
    S(24),
    A(58, 23), A(48, 39),            # shoulder, tightening
    A(52, -64),                      # neck
    A(56, 85), A(40, 110),           # head: a hairpin that tightens
    S(10),
    A(40, -39), A(53, -24),          # throat, opening
    A(40, 63),                       # chest
    A(40, -64),                      # fore leg
    S(10),
    A(42, 70), A(40, -67),           # the other fore leg
    S(12),
    A(40, 95), A(58, 50),            # belly, opening
    A(48, -57),                      # hind leg
    A(42, 84), A(58, 42),            # haunch, opening
    A(46, 57), A(42, -63),           # the other hind leg
    A(54, -48),                      # root of the tail
    S(18),
    A(50, 37), A(58, 31),            # tail tip round to the back
]


def creature():
    segs = close(CREATURE)
    pts, _ = walk(segs)
    xs, zs = [p[0] for p in pts], [p[1] for p in pts]
    x0, x1, z0, z1 = min(xs), max(xs), min(zs), max(zs)
    width = 17
    rnd = random.Random(29)
    box = (x0 - 70, x1 + 70, z0 - 70, z1 + 70)
    t = {
        "name": "Creature",
        "title": "track.Creature.title",
        "width": width,
        "origin": [0, 0, 0],
        "heading": 0,
        "pointSpacing": 8,
        "segments": segs,
        "runOff": 6,
        "barrierHeight": 1.0,
        "coneOffset": 2.5,
        "coneSpacing": 8,
        "groundMargin": 95,
        "wallMargin": 78,
        "wallHeight": 2.5,
        # A forest clearing at dusk: moss-green ground, rust kerbs, a low sun through haze.
        "colors": {"surface": "3A3B37", "ground": "3F6B35", "kerb": "B8502A", "line": "D8D48A",
                   "barrier": "5A4A32", "sky": "9DB8A6", "fog": "A7BCA9", "ambient": "5E6E62"},
        "fog": {"start": 100, "end": 560},
        "sun": {"pitch": 24, "yaw": 35, "intensity": 0.9, "color": "FFD9A8"},
        "trackCamera": {"height": 30, "back": 40, "side": -22, "lookAhead": 45, "fieldOfView": 55},
        "chaseCamera": {"height": 17, "speed": 4, "offset": 15, "pitch": 46, "fieldOfView": 52},
    }
    clear = width / 2 + t["runOff"] + 6
    t["trees"] = [{"at": [x, 0, z], "height": round(rnd.uniform(6, 12), 1)}
                  for x, z in scatter(pts, rnd, 110, 8, 65, clear, box)]
    # Boulders in the infield and beyond: low grey blocks, turned every way.
    t["blocks"] = [{"at": [x, 0, z], "size": [round(rnd.uniform(3, 7), 1), round(rnd.uniform(1.5, 4), 1),
                                             round(rnd.uniform(3, 7), 1)],
                    "yaw": round(rnd.uniform(0, 90), 1), "color": rnd.choice(["6E6A62", "7C776C", "5F5C56"])}
                   for x, z in scatter(pts, rnd, 24, 14, 50, clear + 2, box)]
    set_line(t)
    write_track("Creature", t)
    length = sum(s.get("straight", 0) + s.get("arc", 0) * abs(D(s.get("angle", 0))) for s in segs)
    near = closest_approach(pts, 2.0)
    print(f"Creature: {length:.0f} units, extent x {x0:.0f}..{x1:.0f} z {z0:.0f}..{z1:.0f}, "
          f"closest far-apart parts {near[0]:.1f} units (at {near[1]:.0f} and {near[2]:.0f})")


# Serpent: two sides of four linked S-bends, joined by a U of two quarter turns and a
# half turn. Each bend turns 60 degrees, so that the racing line through the chain still
# turns enough at every bend to be drifted.
SERPENT = [S(30)] + [A(42, 60), A(42, -60)] * 4 + [A(40, 90), S(30), A(40, 90)] + [A(42, 60), A(42, -60)] * 4 + \
    [S(30), A(55, 180)]


def reshape(name, design):
    """Gives a track new segments: the trees and blocks that the new road would cover go, the
    rest of the file stays."""
    t = json.loads(track_path(name).read_text())
    t["segments"] = close(design)
    pts = loop_of(t)
    clear = t["width"] / 2 + t.get("runOff", 7) + 4
    t["trees"] = [tr for tr in t.get("trees", []) if dist_to(pts, tr["at"][0], tr["at"][2]) >= clear]
    if "blocks" in t:
        t["blocks"] = [b for b in t["blocks"] if dist_to(pts, b["at"][0], b["at"][2]) >= clear + max(b["size"][0], b["size"][2]) / 2]
    set_line(t)
    write_track(name, t)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    cmd, args = argv[1], argv[2:]
    if cmd == "line":
        for name in args:
            t = json.loads(track_path(name).read_text())
            if "segments" not in t:
                sys.exit(f"tracks: {name} gives points, not segments; its line is drawn by hand")
            off = set_line(t)
            write_track(name, t)
            print(f"{name}: racing line of {len(t['drivingLine'])} points, sideways {min(off):.1f}..{max(off):.1f}")
    elif cmd == "creature":
        creature()
    elif cmd == "serpent":
        reshape("Serpent", SERPENT)
    elif cmd == "plan" and len(args) == 2:
        plan(args[0], args[1])
    elif cmd == "check":
        for name in args:
            t = json.loads(track_path(name).read_text())
            near = closest_approach(loop_of(t), 2.0)
            need = t["width"] + 2 * t.get("runOff", 7) + 4
            print(f"{name}: closest far-apart parts {near[0]:.1f} units (at {near[1]:.0f} / {near[2]:.0f}), need {need}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
