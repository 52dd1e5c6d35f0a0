#!/usr/bin/env python3
"""Makes the desktop icon from the production's logo (standard library only).

    make_icon.py LOGO.png MASK.grey.png SIZE OUT.png

The logo is a wide line of letters over a glow; the icon is the logo cut to where it
shows (the mask as alpha), scaled down by averaging to fit SIZE x SIZE and centred.
"""
import struct
import sys
import zlib


def read_png(path):
    """(width, height, channels, rows) of an 8-bit grey or RGB PNG without interlace."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, header = 8, bytearray(), None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError(path + ": no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(path + ": only 8-bit grey or RGB pictures without interlace are read")
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def write_rgba_png(path, size, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        raw += pixels[y * size * 4:(y + 1) * size * 4]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    w, h, ch, colour = read_png(argv[1])
    mw, mh, mch, mask = read_png(argv[2])
    size = int(argv[3])
    if ch != 3 or mch != 1 or (mw, mh) != (w, h) or size <= 0:
        print("make_icon: the logo must be RGB and its mask grey of the same size", file=sys.stderr)
        return 1
    # The part that shows: where the mask is at least a quarter opaque.
    shown = [(x, y) for y in range(h) for x in range(w) if mask[y][x] >= 64]
    if not shown:
        print("make_icon: the mask is empty", file=sys.stderr)
        return 1
    x0, x1 = min(x for x, _ in shown), max(x for x, _ in shown) + 1
    y0, y1 = min(y for _, y in shown), max(y for _, y in shown) + 1
    side = max(x1 - x0, y1 - y0)
    # The square around the part, centred; pixels outside the picture are clear.
    sx0 = x0 - (side - (x1 - x0)) // 2
    sy0 = y0 - (side - (y1 - y0)) // 2
    out = bytearray(size * size * 4)
    for oy in range(size):
        ya, yb = sy0 + oy * side // size, sy0 + max((oy + 1) * side // size, oy * side // size + 1)
        for ox in range(size):
            xa, xb = sx0 + ox * side // size, sx0 + max((ox + 1) * side // size, ox * side // size + 1)
            # Colour weighted by alpha, so the glow's edge does not darken.
            sums, alpha, count = [0, 0, 0], 0, 0
            for y in range(ya, yb):
                for x in range(xa, xb):
                    count += 1
                    if not (0 <= x < w and 0 <= y < h):
                        continue
                    a = mask[y][x]
                    for c in range(3):
                        sums[c] += colour[y][3 * x + c] * a
                    alpha += a
            i = 4 * (oy * size + ox)
            for c in range(3):
                out[i + c] = (sums[c] + alpha // 2) // alpha if alpha else 0
            out[i + 3] = (alpha + count // 2) // count
    write_rgba_png(argv[4], size, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
