#!/usr/bin/env python3
"""Writes ZarnDemo.ico: the application icon, one 32x32 image in 16 colours
with its transparency mask.

The picture is a stylised CAN bus: two bus wires (CAN-H yellow, CAN-L green)
with a terminating resistor at each end and three nodes, each dropping one
line to either wire.

Usage: make_icon.py [output path]   (default: ZarnDemo.ico beside this script)
"""
import os
import struct
import sys

SIZE = 32

# The standard 16-colour palette, as (blue, green, red, 0) quads.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]  # (red, green, blue)
BLACK, DARK_BLUE, GREY, LIGHT_GREY = 0, 4, 8, 7
GREEN, YELLOW, BLUE, RED, CYAN, WHITE = 10, 11, 12, 9, 14, 15
TRANSPARENT = None

# Rows are y from the top; each cell is a palette index or TRANSPARENT.
canvas = [[TRANSPARENT] * SIZE for _ in range(SIZE)]


def fill(x0, y0, x1, y1, colour):
    """Fills the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            canvas[y][x] = colour


def node(x0, colour):
    """A node: a framed box of 8x7 pixels with a light pane, at column x0."""
    fill(x0, 3, x0 + 7, 9, BLACK)
    fill(x0 + 1, 4, x0 + 6, 8, colour)
    fill(x0 + 2, 5, x0 + 3, 6, WHITE)


def drop(x, wire_y):
    """A line from a node's bottom edge down to a wire, with a joint dot."""
    fill(x, 10, x, wire_y - 1, BLACK)
    fill(x - 1, wire_y - 1, x + 1, wire_y + 1, BLACK)


CAN_H, CAN_L = 20, 26

# Bus wires, two pixels thick, between the terminators.
fill(3, CAN_H, 28, CAN_H + 1, YELLOW)
fill(3, CAN_L, 28, CAN_L + 1, GREEN)

# Terminating resistors joining the wires at both ends.
for x in (0, 29):
    fill(x, CAN_H - 1, x + 2, CAN_L + 2, BLACK)
    fill(x + 1, CAN_H, x + 1, CAN_L + 1, LIGHT_GREY)
    fill(x + 1, CAN_H + 3, x + 1, CAN_L - 2, GREY)

# Three nodes; the left line of each goes to CAN-H, the right one to CAN-L.
for x0, colour in ((1, BLUE), (12, RED), (23, CYAN)):
    node(x0, colour)
    drop(x0 + 2, CAN_H)
    drop(x0 + 5, CAN_L)
    # The CAN-L line crosses CAN-H: leave the wire visible there.
    fill(x0 + 5, CAN_H, x0 + 5, CAN_H + 1, YELLOW)

# A dark edge under each wire, so the light wires read on a light background.
for y in (CAN_H + 2, CAN_L + 2):
    for x in range(3, 29):
        if canvas[y][x] is TRANSPARENT:
            canvas[y][x] = DARK_BLUE


def image_bytes():
    """The icon image: header, palette, 4-bit colour rows, 1-bit mask rows.

    Rows are stored bottom-up. The header's height counts both bitmaps (64).
    Transparent pixels are black in the colour bitmap and 1 in the mask.
    """
    colour_row_bytes = SIZE // 2  # 16, already a multiple of 4
    mask_row_bytes = 4  # 32 bits
    colour_size = colour_row_bytes * SIZE
    mask_size = mask_row_bytes * SIZE
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         colour_size + mask_size, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    colour = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):
        row = [c if c is not TRANSPARENT else BLACK for c in canvas[y]]
        for x in range(0, SIZE, 2):
            colour.append((row[x] << 4) | row[x + 1])
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if canvas[y][x] is TRANSPARENT else 0)
        mask += struct.pack(">I", bits)
    return header + palette + bytes(colour) + bytes(mask)


def icon_file():
    """An icon file holding the one image: directory, one entry, the image."""
    image = image_bytes()
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ZarnDemo.ico")
    path = sys.argv[1] if len(sys.argv) > 1 else default
    with open(path, "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
