#!/usr/bin/env python3
"""Draws the programs' icons and writes them as .ico files (32x32 and 16x16, 32-bit colour).

usage: make_icon.py ravkit|updater OUTPUT.ico
"""
import struct
import sys


def ravkit_pixel(x, y, n):
    # A red shield with a gold star-like diamond in the middle.
    cx = (n - 1) / 2
    dx, dy = abs(x - cx) / n, y / n
    inside = dx < 0.42 - max(0.0, dy - 0.55) * 0.9 and 0.06 < dy < 0.96
    if not inside:
        return (0, 0, 0, 0)
    if abs(x - cx) / n + abs(y - n * 0.45) / n < 0.2:
        return (255, 200, 40, 255)
    edge = dx > 0.34 - max(0.0, dy - 0.55) * 0.9 or dy < 0.12
    return (120, 10, 10, 255) if edge else (200, 30, 30, 255)


def updater_pixel(x, y, n):
    # A blue disc with a white downward arrow.
    cx = cy = (n - 1) / 2
    r = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 / n
    if r > 0.48:
        return (0, 0, 0, 0)
    u, v = (x - cx) / n, (y - cy) / n
    shaft = abs(u) < 0.08 and -0.3 < v < 0.05
    head = v >= 0.05 and v < 0.3 and abs(u) < 0.3 - v
    if shaft or head:
        return (255, 255, 255, 255)
    return (30, 90, 200, 255) if r < 0.42 else (15, 50, 130, 255)


def image(pixel, n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        row = b"".join(struct.pack("<BBBB", b, g, r, a) for (r, g, b, a) in (pixel(x, y, n) for x in range(n)))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    and_mask = b"\0" * (mask_row * n)
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main():
    kind, out = sys.argv[1], sys.argv[2]
    pixel = {"ravkit": ravkit_pixel, "updater": updater_pixel}[kind]
    sizes = [32, 16]
    images = [image(pixel, n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main()
