#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# xwd2png.py IN.xwd OUT.png: a screenshot of xwd -root (ZPixmap, 24 or 32
# bits per pixel, as Xvfb's 24-bit screen gives) as PNG, with Python alone.
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, version, pixmap_format, depth, width, height = fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]
byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
    sys.exit(f"{sys.argv[1]}: not a 24/32-bit ZPixmap xwd")
pixels = data[header_size + 12 * ncolors:]
step = bits_per_pixel // 8
rows = bytearray()
for y in range(height):
    line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
    rows.append(0)
    for x in range(0, width * step, step):
        b, g, r = (line[x], line[x + 1], line[x + 2]) if byte_order == 0 else (line[x + step - 1], line[x + step - 2], line[x + step - 3])
        rows += bytes((r, g, b))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


with open(sys.argv[2], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
