#!/usr/bin/env python3
"""Draws the production's pictures as PNG files (standard library only).

    draw_pictures.py --list        the file names it writes, one per line
    draw_pictures.py OUTDIR        writes them into OUTDIR

NAME.png becomes a colour packed picture, NAME.grey.png a grey one (the build packs
them with gltolv-tool img encode). Letters are drawn from strokes (line segments and
arcs) through their distance field, so edges are smooth and glows come for free.
"""
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- PNG output


def write_png(path, width, height, channels, pixels):
    """pixels: bytearray of width x height x channels bytes, top row first."""
    colour_type = {1: 0, 3: 2}[channels]
    stride = width * channels
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def byte(v):
    v = int(v + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# ---------------------------------------------------------------- strokes

def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """An elliptic arc from angle a0 to a1 (degrees, counter-clockwise) as a polyline."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 12))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def poly(*pts):
    return list(pts)


# Glyphs in em units: y up, baseline 0, capitals 1 high, lower case x-height 0.62.
# Each glyph: (advance width, list of polylines).
XH = 0.62
GLYPHS = {
    "Q": (0.92, [arc(0.46, 0.5, 0.40, 0.5, 0, 360), poly((0.64, 0.22), (0.90, -0.06))]),
    "U": (0.80, [poly((0.10, 1.0), (0.10, 0.38)) + arc(0.40, 0.38, 0.30, 0.38, 180, 360)
                 + poly((0.70, 1.0))]),
    "O": (0.92, [arc(0.46, 0.5, 0.40, 0.5, 0, 360)]),
    "R": (0.78, [poly((0.10, 0.0), (0.10, 1.0), (0.40, 1.0)) + arc(0.40, 0.75, 0.27, 0.25, 90, -90)
                 + poly((0.10, 0.5)), poly((0.40, 0.5), (0.72, 0.0))]),
    "I": (0.30, [poly((0.15, 0.0), (0.15, 1.0))]),
    "L": (0.70, [poly((0.10, 1.0), (0.10, 0.0), (0.64, 0.0))]),
    ".": (0.28, [poly((0.12, 0.0), (0.12, 0.0))]),
    " ": (0.34, []),
    "t": (0.44, [poly((0.16, 0.92), (0.16, 0.14)) + arc(0.30, 0.14, 0.14, 0.14, 180, 300),
                 poly((0.02, XH), (0.38, XH))]),
    "o": (0.66, [arc(0.33, XH / 2, 0.27, XH / 2, 0, 360)]),
    "l": (0.26, [poly((0.12, 1.0), (0.12, 0.0))]),
    "v": (0.60, [poly((0.04, XH), (0.30, 0.0), (0.56, XH))]),
    "s": (0.56, [arc(0.28, XH * 0.75, 0.22, XH * 0.25, 20, 270)
                 + arc(0.28, XH * 0.25, 0.22, XH * 0.25, 90, -160)]),
    "b": (0.66, [poly((0.08, 1.0), (0.08, 0.0)), arc(0.36, XH / 2, 0.27, XH / 2, 0, 360)]),
    "e": (0.62, [poly((0.06, XH / 2), (0.58, XH / 2)) + arc(0.32, XH / 2, 0.26, XH / 2, 0, 320)]),
    "k": (0.58, [poly((0.08, 1.0), (0.08, 0.0)), poly((0.52, XH), (0.08, 0.22)),
                 poly((0.22, 0.34), (0.54, 0.0))]),
}


def layout(text, x, baseline, em, tracking):
    """Segments of a text line in pixel coordinates (y down) and its width."""
    segs = []
    pen = 0.0
    for ch in text:
        adv, strokes = GLYPHS[ch]
        for line in strokes:
            pts = [(x + (pen + px) * em, baseline - py * em) for px, py in line]
            if len(pts) == 1:
                pts = pts * 2
            for a, b in zip(pts, pts[1:]):
                segs.append((a[0], a[1], b[0], b[1]))
        pen += adv + tracking
    return segs, (pen - tracking) * em


def text_width(text, em, tracking):
    return layout(text, 0, 0, em, tracking)[1]


class DistanceField:
    """Distance from pixel centres to a set of segments, limited to `reach` pixels."""

    def __init__(self, width, height, segs, reach):
        self.width, self.height = width, height
        big = reach + 1.0
        field = [big] * (width * height)
        for x0, y0, x1, y1 in segs:
            dx, dy = x1 - x0, y1 - y0
            ll = dx * dx + dy * dy
            xa = max(0, int(min(x0, x1) - reach))
            xb = min(width - 1, int(max(x0, x1) + reach) + 1)
            ya = max(0, int(min(y0, y1) - reach))
            yb = min(height - 1, int(max(y0, y1) + reach) + 1)
            for py in range(ya, yb + 1):
                cy = py + 0.5
                row = py * width
                for px in range(xa, xb + 1):
                    cx = px + 0.5
                    if ll > 0:
                        t = ((cx - x0) * dx + (cy - y0) * dy) / ll
                        t = 0.0 if t < 0 else 1.0 if t > 1 else t
                        ex, ey = x0 + t * dx - cx, y0 + t * dy - cy
                    else:
                        ex, ey = x0 - cx, y0 - cy
                    d = ex * ex + ey * ey
                    if d < field[row + px]:
                        field[row + px] = d
        self.field = [math.sqrt(v) if v < big else big for v in field]

    def at(self, x, y):
        return self.field[y * self.width + x]


# ---------------------------------------------------------------- the pictures

def draw_logo(out):
    """logo.png + logomask.grey.png: QUORIL in chrome letters with a glow."""
    w, h = 512, 256
    em, tracking = 96.0, 0.10
    text = "QUORIL"
    tw = text_width(text, em, tracking)
    x0 = (w - tw) / 2
    baseline = 160.0
    segs, _ = layout(text, x0, baseline, em, tracking)
    # A swoosh under the letters and a sparkle over the Q.
    swoosh_y = baseline + 30
    segs_line = [(x0 - 6, swoosh_y, x0 + tw + 6, swoosh_y)]
    hw, outline, glow = 9.0, 3.0, 14.0
    field = DistanceField(w, h, segs, hw + outline + glow * 4)
    line_field = DistanceField(w, h, segs_line, 40)
    sx, sy = x0 + 0.86 * em, baseline - 1.02 * em
    colour = bytearray(w * h * 3)
    mask = bytearray(w * h)
    for y in range(h):
        t = (baseline - (y + 0.5)) / em  # 0 at the baseline, 1 at the cap line
        if t >= 0.52:
            base = mix((40, 70, 190), (235, 245, 255), clamp01((t - 0.52) / 0.5))
        elif t >= 0.46:
            base = (255, 255, 255)
        else:
            base = mix((150, 30, 130), (255, 190, 80), clamp01((t + 0.06) / 0.52))
        for x in range(w):
            i = y * w + x
            d = field.at(x, y)
            # Glow colour runs from magenta on the left to cyan on the right.
            gc = mix((255, 60, 200), (60, 220, 255), x / (w - 1))
            if d < hw + 0.5:
                s = math.sqrt(clamp01(1.0 - (d / hw) ** 2))
                c = tuple(v * (0.45 + 0.55 * s) + 255 * 0.5 * s ** 12 for v in base)
                # The outer half pixel blends into the outline.
                c = mix(c, (18, 10, 40), clamp01(d - hw + 0.5))
                a = 1.0
            elif d < hw + outline + 0.5:
                c = mix((18, 10, 40), gc, clamp01(d - (hw + outline) + 0.5))
                a = 1.0
            else:
                e = d - (hw + outline)
                a = 0.85 * math.exp(-e / glow)
                c = gc
            # The swoosh: a thin bright line whose glow fades towards its ends.
            ld = line_field.at(x, y)
            fade = math.sin(math.pi * clamp01((x - x0 + 6) / (tw + 12)))
            la = fade * (clamp01(2.5 - ld) + 0.6 * math.exp(-ld / 5.0))
            if la > 0.01 and d > hw + outline:
                lc = mix(gc, (255, 255, 255), clamp01(2.5 - ld))
                c = mix(c, lc, clamp01(la / max(a + la, 1e-6)))
                a = clamp01(a + la)
            # The sparkle: two crossed thin rays and a round core.
            rx, ry = abs(x + 0.5 - sx), abs(y + 0.5 - sy)
            sp = math.exp(-rx / 22.0) * math.exp(-ry / 1.6) + math.exp(-ry / 22.0) * math.exp(-rx / 1.6)
            sp += math.exp(-(rx * rx + ry * ry) / 30.0)
            sp = clamp01(sp)
            if sp > 0.01:
                c = mix(c, (255, 255, 255), sp)
                a = max(a, sp)
            colour[3 * i:3 * i + 3] = bytes(byte(v) for v in c)
            mask[i] = byte(a * 255)
    write_png(os.path.join(out, "logo.png"), w, h, 3, colour)
    write_png(os.path.join(out, "logomask.grey.png"), w, h, 1, mask)


def draw_credits(out):
    """credits.grey.png: the group names, white with a soft glow on black."""
    w, h = 512, 64
    em, tracking = 46.0, 0.08
    text = "..tolv vs. bek"
    tw = text_width(text, em, tracking)
    segs, _ = layout(text, (w - tw) / 2, 48.0, em, tracking)
    hw = 3.2
    field = DistanceField(w, h, segs, 24)
    grey = bytearray(w * h)
    for i, d in enumerate(field.field):
        core = clamp01(hw + 0.5 - d)
        halo = 0.45 * math.exp(-max(0.0, d - hw) / 5.0)
        grey[i] = byte(255 * clamp01(core + halo))
    write_png(os.path.join(out, "credits.grey.png"), w, h, 1, grey)


def draw_orb(out):
    """orb.png: a glowing orb with a coloured rim on black, painted into move lists."""
    n = 64
    px = bytearray(n * n * 3)
    for y in range(n):
        for x in range(n):
            dx, dy = (x + 0.5 - n / 2) / (n / 2), (y + 0.5 - n / 2) / (n / 2)
            r = math.sqrt(dx * dx + dy * dy)
            a = math.atan2(dy, dx)
            core = math.exp(-r * r * 18)
            rim = math.exp(-((r - 0.62) ** 2) * 90)
            hue = (math.cos(a), math.cos(a - 2.1), math.cos(a + 2.1))
            c = [255 * core + 200 * rim * (0.6 + 0.4 * hv) for hv in hue]
            if r > 0.95:
                c = [0, 0, 0]
            px[3 * (y * n + x):3 * (y * n + x) + 3] = bytes(byte(v) for v in c)
    write_png(os.path.join(out, "orb.png"), n, n, 3, px)


def draw_sun(out):
    """sun.png: a striped evening sun over a dark sea, for the main part."""
    n = 256
    px = bytearray(n * n * 3)
    cx, cy, rad = n / 2, n * 0.52, n * 0.36
    horizon = n * 0.70
    for y in range(n):
        v = y / (n - 1)
        sky = mix((20, 6, 60), (190, 40, 120), clamp01((v - 0.1) / 0.6))
        for x in range(n):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            r = math.sqrt(dx * dx + dy * dy)
            c = sky
            if y < horizon:
                # Stripes cut into the lower half of the sun, wider towards the sea.
                band = (y - cy) / rad
                cut = band > 0.05 and math.sin(band * 40.0) > 0.8 - band * 1.2
                inside = clamp01(rad - r + 0.5)
                if inside > 0 and not cut:
                    sun = mix((255, 250, 120), (255, 70, 120), clamp01((y - (cy - rad)) / (2 * rad)))
                    c = mix(c, sun, inside)
                glow = math.exp(-max(0.0, r - rad) / 18.0) * 0.5
                c = mix(c, (255, 120, 160), glow)
            else:
                # The sea: the sun's reflection broken into ripples.
                depth = (y - horizon) / (n - horizon)
                sea = mix((40, 10, 70), (6, 2, 20), depth)
                ripple = 0.5 + 0.5 * math.sin(y * 1.7 + math.sin(x * 0.09) * 2.0)
                refl = math.exp(-(dx / (rad * (0.5 + depth))) ** 2 * 2) * ripple * (1 - depth)
                c = mix(sea, (255, 140, 120), refl * 0.8)
                # Perspective grid lines on the water.
                gx = abs(((dx / (0.3 + depth * 3)) % 24) - 12)
                gy = abs(math.sin(1.0 / (depth + 0.06) * 3.0))
                line = max(clamp01(1.2 - gx), clamp01((gy - 0.96) * 25))
                c = mix(c, (120, 220, 255), line * 0.5 * depth + line * 0.15)
            px[3 * (y * n + x):3 * (y * n + x) + 3] = bytes(byte(t) for t in c)
    write_png(os.path.join(out, "sun.png"), n, n, 3, px)


def draw_stars(out):
    """stars.grey.png: a tiling star field, grey, added over the backgrounds."""
    n = 256
    grey = bytearray(n * n)
    seed = 1993
    for _ in range(260):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sx = (seed >> 8) % n
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sy = (seed >> 8) % n
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        bright = 0.3 + 0.7 * ((seed >> 8) % 1000) / 1000.0
        big = bright > 0.93
        reach = 6 if big else 2
        for yy in range(-reach, reach + 1):
            for xx in range(-reach, reach + 1):
                r2 = xx * xx + yy * yy
                v = bright * math.exp(-r2 / (2.2 if big else 0.5))
                if big:
                    v += bright * 0.5 * (math.exp(-abs(xx) / 2.0) * (yy == 0) + math.exp(-abs(yy) / 2.0) * (xx == 0))
                i = ((sy + yy) % n) * n + (sx + xx) % n
                grey[i] = max(grey[i], byte(255 * clamp01(v)))
    write_png(os.path.join(out, "stars.grey.png"), n, n, 1, grey)


def hue_colour(a):
    """A pure hue (at most two channels lit) for an angle in radians."""
    h = (a / (2 * math.pi)) % 1.0 * 6.0
    i, f = int(h), h - int(h)
    return [(1, f, 0), (1 - f, 1, 0), (0, 1, f), (0, 1 - f, 1), (f, 0, 1), (1, 0, 1 - f)][i % 6]


def draw_core(out):
    """core.png: a thin ring of pure hues in the middle of black, the tunnel's source.

    Painted (added) into the middle of the tunnel's move list every frame; the feedback
    carries each copy outwards. Black is exactly 0, so nothing else is touched."""
    n = 256
    px = bytearray(n * n * 3)
    for y in range(n):
        for x in range(n):
            dx, dy = x + 0.5 - n / 2, y + 0.5 - n / 2
            r = math.sqrt(dx * dx + dy * dy)
            v = clamp01(1.6 - abs(r - 14.0)) * 0.85
            if v > 0:
                c = hue_colour(math.atan2(dy, dx) * 3)
                px[3 * (y * n + x):3 * (y * n + x) + 3] = bytes(byte(255 * v * ch) for ch in c)
    write_png(os.path.join(out, "core.png"), n, n, 3, px)


def draw_spark(out):
    """spark.png: a small, dim four-pointed star on black, keyed into the spectrum list.

    It is stamped every frame, so it stays faint next to the spectrum it travels with."""
    n = 16
    px = bytearray(n * n * 3)
    for y in range(n):
        for x in range(n):
            dx, dy = abs(x + 0.5 - n / 2), abs(y + 0.5 - n / 2)
            v = clamp01(math.exp(-dx / 0.8) * math.exp(-dy / 2.5) + math.exp(-dy / 0.8) * math.exp(-dx / 2.5))
            if v > 0.08:
                px[3 * (y * n + x):3 * (y * n + x) + 3] = bytes((byte(110 * v), byte(100 * v), byte(90 * v)))
    write_png(os.path.join(out, "spark.png"), n, n, 3, px)


PICTURES = [
    (("logo.png", "logomask.grey.png"), draw_logo),
    (("credits.grey.png",), draw_credits),
    (("orb.png",), draw_orb),
    (("core.png",), draw_core),
    (("spark.png",), draw_spark),
    (("sun.png",), draw_sun),
    (("stars.grey.png",), draw_stars),
]


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        for names, _ in PICTURES:
            for name in names:
                print(name)
        return 0
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for _, draw in PICTURES:
        draw(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
