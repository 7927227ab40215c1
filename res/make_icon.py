#!/usr/bin/env python3
"""Draws Keyvane's icon: a gold key on a blue rounded tile, one 48 x 48 image, 32 bits per pixel.

Usage: python3 res/make_icon.py [output.ico]   (default: res/Keyvane.ico beside this script)
Plain Python, no libraries: the image is supersampled for smooth edges and written as a
BMP-format icon entry (BITMAPINFOHEADER, BGRA rows bottom-up, then the 1-bit AND mask).
"""
import math
import os
import struct
import sys

SIZE = 48
SAMPLES = 4  # per axis, for anti-aliasing


def rounded_tile(x, y):
    margin, radius = 2.0, 9.0
    lo, hi = margin + radius, SIZE - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def key_shape(x, y):
    # Ring of the bow, the shaft, and two bits.
    cx, cy = 16.0, 24.0
    d = math.hypot(x - cx, y - cy)
    if 4.0 <= d <= 9.0:
        return True
    if 24.0 <= x <= 41.0 and 22.0 <= y <= 26.5:
        return True
    if 33.0 <= x <= 36.0 and 26.5 <= y <= 32.0:
        return True
    if 38.0 <= x <= 41.0 and 26.5 <= y <= 30.0:
        return True
    return False


def pixel(px, py):
    """Premultiplied-free BGRA of one pixel, averaged over its subsamples."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if key_shape(x, y):
                shade = 0.85 + 0.15 * (1.0 - y / SIZE)
                colour = (40 * shade, 190 * shade, 250 * shade)  # gold, as B, G, R
            elif rounded_tile(x, y):
                t = y / SIZE
                colour = (200 - 60 * t, 110 - 40 * t, 30 - 10 * t)  # deep blue
            else:
                continue
            acc[0] += colour[0]
            acc[1] += colour[1]
            acc[2] += colour[2]
            acc[3] += 255.0
    n = SAMPLES * SAMPLES
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    covered = acc[3] / 255.0
    return tuple(int(round(c / covered)) for c in acc[:3]) + (int(round(alpha)),)


def icon_bytes():
    rows = []
    for py in reversed(range(SIZE)):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(px, py)) for px in range(SIZE)))
    xor = b"".join(rows)
    mask_row = ((SIZE + 31) // 32) * 4
    and_mask = bytes(mask_row * SIZE)  # alpha decides; the mask stays clear
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Keyvane.ico")
    with open(out, "wb") as f:
        f.write(icon_bytes())


if __name__ == "__main__":
    main()
