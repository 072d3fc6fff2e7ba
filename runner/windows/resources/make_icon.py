#!/usr/bin/env python3
"""Writes app_icon.ico: ten images from 16 to 256 pixels of a simple mark
(a ring on a disc). Small sizes are 32-bit DIBs, large ones PNG."""
import math
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]
DISC = (0x1F, 0x6F, 0xEB)
RING = (0xFF, 0xFF, 0xFF)


def pixel(size, x, y):
    """RGBA of one pixel, with 4x4 supersampling for soft edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(4):
        for sx in range(4):
            px = (x + (sx + 0.5) / 4) / size * 2 - 1
            py = (y + (sy + 0.5) / 4) / size * 2 - 1
            r = math.hypot(px, py)
            if r > 0.96:
                continue
            colour = DISC
            angle = math.degrees(math.atan2(py, px)) % 360
            if 0.42 < r < 0.66 and not (320 < angle or angle < 40):
                colour = RING
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 255
    n = 16
    a = acc[3] / n
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(int(c / (acc[3] / 255)) for c in acc[:3]) + (int(a),)


def rows(size):
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def png(size):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows(size)) for p in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def main(path):
    images = [png(s) if s >= 64 else dib(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for s, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app_icon.ico")
