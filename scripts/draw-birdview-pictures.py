#!/usr/bin/python3
"""Draws the pictures of the machine in the installation set: the bird view page's two,
and the one the production page streams while the chuck is extended:

    install/calImages/MACHINE_IDLE.png           the machine waiting, its lens table empty
    install/calImages/MACHINE_IDLE_FINISHED.png  the machine waiting with a blocked lens on
                                                 the table (a lens of the job is to be recut)
    install/calImages/InsertBlock.png            the extended chuck with a block below it and
                                                 an arrow up into the chuck: put the block in

The insert picture has the live image's size, 768 by 768, and leaves free the places at
its top where the page writes the eye letter (right) and the job number (left).

Run from the checkout after changing the drawing, and commit the pictures:

    /usr/bin/python3 scripts/draw-birdview-pictures.py [FOLDER]

FOLDER defaults to install/calImages. Plain Python only: the shapes are filled on a
grid three times finer than the picture and averaged down, which smooths their
edges, and the PNG is written with zlib.
"""

import os
import struct
import sys
import zlib

FINE = 3

BODY = (72, 84, 98)
COLUMN = (92, 106, 122)
PLATE = (196, 204, 212)
METAL = (156, 166, 176)
DARK = (34, 42, 52)
SCREEN = (58, 128, 184)
GREEN = (64, 176, 96)
ORANGE = (236, 148, 44)
LENS = (176, 214, 240)
BLOCK = (214, 112, 40)


def rounded_box(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return (x0, y0, x1, y1), inside


def ellipse(cx, cy, rx, ry):
    def inside(x, y):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    return (cx - rx, cy - ry, cx + rx, cy + ry), inside


def polygon(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]

    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return (min(xs), min(ys), max(xs), max(ys)), inside


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        w, h = width * FINE, height * FINE
        self.pixels = []
        for y in range(h):
            t = y / (h - 1)
            shade = tuple(round(a + (b - a) * t) for a, b in zip((236, 240, 244), (212, 220, 228)))
            self.pixels.append([shade] * w)

    def fill(self, shape, colour, alpha=1.0):
        (x0, y0, x1, y1), inside = shape
        for fy in range(max(0, int(y0 * FINE)), min(self.height * FINE, int(y1 * FINE) + 1)):
            row = self.pixels[fy]
            y = (fy + 0.5) / FINE
            for fx in range(max(0, int(x0 * FINE)), min(self.width * FINE, int(x1 * FINE) + 1)):
                if inside((fx + 0.5) / FINE, y):
                    row[fx] = tuple(round(c * alpha + o * (1 - alpha)) for c, o in zip(colour, row[fx]))

    def png(self):
        raw = bytearray()
        area = FINE * FINE
        for y in range(self.height):
            raw.append(0)
            rows = self.pixels[y * FINE:(y + 1) * FINE]
            for x in range(self.width):
                cells = [row[x * FINE + i] for row in rows for i in range(FINE)]
                raw.extend(round(sum(c[k] for c in cells) / area) for k in range(3))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def machine(finished):
    canvas = Canvas(400, 300)
    canvas.fill(ellipse(200, 268, 170, 14), (0, 0, 0), 0.18)
    # The column at the back and the arm that carries the block chuck over the table.
    canvas.fill(rounded_box(262, 36, 326, 200, 10), COLUMN)
    canvas.fill(rounded_box(120, 36, 326, 78, 12), COLUMN)
    canvas.fill(rounded_box(128, 44, 318, 52, 4), (118, 132, 148))
    canvas.fill(rounded_box(164, 78, 200, 118, 4), METAL)
    canvas.fill(rounded_box(172, 118, 192, 136, 3), DARK)
    # The body with its top plate, the camera's lens table, the panel and the lamp.
    canvas.fill(rounded_box(52, 176, 348, 262, 14), BODY)
    canvas.fill(rounded_box(60, 170, 340, 190, 8), PLATE)
    canvas.fill(ellipse(182, 180, 74, 14), METAL)
    canvas.fill(ellipse(182, 180, 58, 10), (132, 142, 152))
    canvas.fill(rounded_box(226, 204, 326, 248, 6), DARK)
    canvas.fill(rounded_box(232, 210, 320, 242, 3), SCREEN)
    canvas.fill(rounded_box(240, 218, 296, 222, 2), (200, 226, 244))
    canvas.fill(rounded_box(240, 228, 280, 232, 2), (200, 226, 244))
    canvas.fill(ellipse(92, 226, 12, 12), DARK)
    canvas.fill(ellipse(92, 226, 8, 8), ORANGE if finished else GREEN)
    canvas.fill(ellipse(130, 226, 12, 12), DARK)
    canvas.fill(ellipse(130, 226, 8, 8), (96, 108, 122))
    if finished:
        # A lens on the table with its block, and a tick beside it.
        canvas.fill(ellipse(182, 174, 46, 10), LENS, 0.85)
        canvas.fill(rounded_box(170, 158, 194, 174, 3), BLOCK)
        canvas.fill(polygon([(60, 110), (72, 98), (88, 114), (122, 80), (134, 92), (88, 138)]), GREEN)
    return canvas.png()


def insert_block():
    canvas = Canvas(768, 768)
    canvas.fill(ellipse(384, 734, 320, 20), (0, 0, 0), 0.18)
    # The table below with the lens on it.
    canvas.fill(rounded_box(84, 640, 684, 740, 18), BODY)
    canvas.fill(rounded_box(96, 626, 672, 660, 12), PLATE)
    canvas.fill(ellipse(384, 643, 150, 18), METAL)
    canvas.fill(ellipse(384, 641, 120, 12), LENS, 0.85)
    # The arm that comes down from the back, and the chuck on it, extended: its collar,
    # jaws and the socket the block goes into.
    canvas.fill(rounded_box(334, -20, 434, 150, 14), COLUMN)
    canvas.fill(rounded_box(350, 0, 362, 140, 4), (118, 132, 148))
    canvas.fill(rounded_box(304, 140, 464, 300, 16), METAL)
    canvas.fill(rounded_box(320, 160, 448, 172, 4), (132, 142, 152))
    canvas.fill(rounded_box(288, 286, 480, 322, 10), DARK)
    canvas.fill(rounded_box(330, 318, 348, 350, 4), DARK)
    canvas.fill(rounded_box(420, 318, 438, 350, 4), DARK)
    canvas.fill(rounded_box(350, 320, 418, 352, 6), (118, 132, 148))
    canvas.fill(rounded_box(362, 326, 406, 352, 4), (72, 84, 98))
    # The block held below the socket, its pin up, and the arrow into the chuck.
    canvas.fill(rounded_box(366, 462, 402, 504, 6), (184, 92, 32))
    canvas.fill(rounded_box(336, 496, 432, 564, 12), BLOCK)
    canvas.fill(ellipse(384, 502, 44, 7), ORANGE)
    canvas.fill(rounded_box(376, 392, 392, 446, 3), GREEN)
    canvas.fill(polygon([(350, 400), (384, 362), (418, 400)]), GREEN)
    return canvas.png()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "install",
                                                                  "calImages")
    os.makedirs(folder, exist_ok=True)
    pictures = (("MACHINE_IDLE.png", lambda: machine(False)), ("MACHINE_IDLE_FINISHED.png", lambda: machine(True)),
                ("InsertBlock.png", insert_block))
    for name, draw in pictures:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(draw())
    return 0


if __name__ == "__main__":
    sys.exit(main())
