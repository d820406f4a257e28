#!/usr/bin/env python3
"""Draws the 40 x 40 RGBA logo of the order badge: a cyan ring around a slanted bar on a
transparent ground, edges smoothed by 4 x 4 supersampling. Writes the PNG with zlib alone.

Usage: tools/make_logo.py [output.png]   (default: resources/Zentrik-Plugins-logo-40x40.png)
"""
import math
import os
import struct
import sys
import zlib

SIZE = 40
SUB = 4
RING = (0x00, 0xD6, 0xD6)
BAR = (0x8E, 0xD6, 0xF3)
GROUND = (0x2F, 0x2F, 0x2F)


def coverage(x, y):
    """Which layer covers the point (x, y), in pixel units with the centre at 20, 20."""
    dx, dy = x - SIZE / 2, y - SIZE / 2
    r = math.hypot(dx, dy)
    if 15.0 <= r <= 19.0:
        return RING
    # A bar from the lower left to the upper right, 5 pixels wide, inside the ring.
    if r < 13.0 and abs(dx + dy) / math.sqrt(2.0) <= 2.5:
        return BAR
    if r < 15.0:
        return GROUND
    return None


def pixel(px, py):
    red = green = blue = alpha = 0.0
    for sy in range(SUB):
        for sx in range(SUB):
            c = coverage(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
            if c is not None:
                red += c[0]
                green += c[1]
                blue += c[2]
                alpha += 1.0
    if alpha == 0.0:
        return (0, 0, 0, 0)
    return (round(red / alpha), round(green / alpha), round(blue / alpha),
            round(255 * alpha / (SUB * SUB)))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes():
    rows = b""
    for py in range(SIZE):
        rows += b"\x00" + b"".join(bytes(pixel(px, py)) for px in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8 bits, RGBA, not interlaced
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "Zentrik-Plugins-logo-40x40.png")
    with open(out, "wb") as f:
        f.write(png_bytes())


if __name__ == "__main__":
    main()
