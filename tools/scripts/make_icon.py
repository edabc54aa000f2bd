#!/usr/bin/env python3
"""Draws the stub's "MainIcon" (a blue box with a down arrow) as a 32x32 and a
16x16 icon and writes res/stub.ico. Run by hand when the icon changes.
The drawing has four opaque colours and no partial transparency, so each
image is stored with a 16-colour palette and the transparency mask: it looks
exactly as a 32-bit image would, in a fifth of the bytes of stub.exe."""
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
    # Entry 0 is black: transparent pixels must be black under their mask bit.
    palette = [(0, 0, 0)]
    for row in px:
        for (r, g, b, a) in row:
            if a and (r, g, b) not in palette:
                palette.append((r, g, b))
    assert len(palette) <= 16 and all(a in (0, 255) for row in px for (_, _, _, a) in row)
    hdr = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 4, 0, 0, 0, 0, 16, 0)
    pal = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette + [(0, 0, 0)] * (16 - len(palette)))
    colour_row = ((n * 4 + 31) // 32) * 4
    mask_row = ((n + 31) // 32) * 4
    body = b''
    mask = b''
    for row in reversed(px):
        colours = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, (r, g, b, a) in enumerate(row):
            index = palette.index((r, g, b)) if a else 0
            colours[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        body += bytes(colours)
        mask += bytes(bits)
    return hdr + pal + body + mask

images = [dib(32), dib(16)]
sizes = [32, 16]
out = struct.pack('<HHH', 0, 1, len(images))
off = 6 + 16 * len(images)
for n, img in zip(sizes, images):
    out += struct.pack('<BBBBHHII', n, n, 16, 0, 1, 4, len(img), off)
    off += len(img)
out += b''.join(images)
open(sys.argv[1] if len(sys.argv) > 1 else 'res/stub.ico', 'wb').write(out)
