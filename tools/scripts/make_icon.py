#!/usr/bin/env python3
"""Draws the stub's "MainIcon" (a blue box with a down arrow) as a 32x32 and a
16x16 32-bit icon and writes res/stub.ico. Run by hand when the icon changes."""
import struct, sys

def draw(n):
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    s = n / 32.0
    def rect(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), int(y1 * s)):
            for x in range(int(x0 * s), int(x1 * s)):
                px[y][x] = c
    blue, dark, white, gold = (0, 78, 152, 255), (0, 40, 90, 255), (255, 255, 255, 255), (240, 180, 0, 255)
    rect(3, 12, 29, 30, dark)      # box outline
    rect(4, 13, 28, 29, blue)      # box face
    rect(4, 13, 28, 15, gold)      # lid band
    rect(13, 2, 19, 14, white)     # arrow shaft
    for i in range(7):             # arrow head
        rect(9 + i, 12 + i, 23 - i, 13 + i, white)
    return px

def dib(n):
    px = draw(n)
    hdr = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask_row = ((n + 31) // 32) * 4
    mask = b''
    for row in reversed(px):
        bits = 0
        out = bytearray(mask_row)
        for x, (r, g, b, a) in enumerate(row):
            if a == 0:
                out[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(out)
    return hdr + body + mask

images = [dib(32), dib(16)]
sizes = [32, 16]
out = struct.pack('<HHH', 0, 1, len(images))
off = 6 + 16 * len(images)
for n, img in zip(sizes, images):
    out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(img), off)
    off += len(img)
out += b''.join(images)
open(sys.argv[1] if len(sys.argv) > 1 else 'res/stub.ico', 'wb').write(out)
