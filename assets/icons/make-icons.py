#!/usr/bin/env python3
"""Draws the icons of the handheld home and settings screens, the mode
images, the program's icon and the default logo.

Run from anywhere: python3 assets/icons/make-icons.py. Only the standard
library is used; shapes are anti-aliased by 4 x 4 supersampling.
"""
import glob
import math
import os
import runpy
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
HOME = os.path.join(HERE, "handheld", "homescreen", "optimized")

GREEN = (20, 150, 55)
BLUE = (22, 92, 160)
GREY = (170, 176, 184)
RED = (170, 30, 30)
ORANGE = (220, 120, 20)
WHITE = (255, 255, 255)
BROWN = (120, 80, 40)


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, inside, colour, alpha=1.0):
        offsets = [(i + 0.5) / 4 for i in range(4)]
        for y in range(self.h):
            for x in range(self.w):
                hits = sum(1 for dy in offsets for dx in offsets if inside(x + dx, y + dy))
                if not hits:
                    continue
                a = alpha * hits / 16
                p = self.px[y * self.w + x]
                out = a + p[3] * (1 - a)
                for c in range(3):
                    p[c] = (colour[c] * a + p[c] * p[3] * (1 - a)) / out
                p[3] = out

    def save(self, path):
        rows = b""
        for y in range(self.h):
            rows += b"\0" + bytes(
                int(round(v)) if c < 3 else int(round(v * 255))
                for p in self.px[y * self.w:(y + 1) * self.w] for c, v in enumerate(p))
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def bar(x0, y0, x1, y1, width):
    """A straight stroke from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    def inside(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / (length * length)
        if t < 0 or t > 1:
            return False
        return abs((x - x0) * dy - (y - y0) * dx) / length <= width / 2
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def square_button(colour, glyph, name, size=88):
    c = Canvas(size, size)
    c.fill(rounded(4, 4, size - 4, size - 4, 14), colour)
    glyph(c, size)
    c.save(os.path.join(HOME, name))


def wide_button(colour, glyph, name, width=288, height=96, folder=HOME):
    c = Canvas(width, height)
    c.fill(rounded(4, 4, width - 4, height - 4, 18), colour)
    glyph(c, width, height)
    os.makedirs(folder, exist_ok=True)
    c.save(os.path.join(folder, name))


def arrow_left(c, s):
    c.fill(polygon([(s * 0.62, s * 0.24), (s * 0.62, s * 0.76), (s * 0.28, s * 0.5)]), WHITE)


def arrow_right(c, s):
    c.fill(polygon([(s * 0.38, s * 0.24), (s * 0.38, s * 0.76), (s * 0.72, s * 0.5)]), WHITE)


def pencil(c, s):
    c.fill(bar(s * 0.3, s * 0.7, s * 0.68, s * 0.32, s * 0.13), WHITE)
    c.fill(polygon([(s * 0.22, s * 0.78), (s * 0.25, s * 0.63), (s * 0.37, s * 0.75)]), WHITE)


def form(c, s, warn=False):
    c.fill(rounded(s * 0.26, s * 0.2, s * 0.74, s * 0.8, 4), WHITE)
    for i in range(4):
        y = s * (0.32 + i * 0.12)
        c.fill(rounded(s * 0.33, y, s * (0.67 if i % 2 == 0 else 0.56), y + s * 0.04, 1), BLUE if not warn else ORANGE)
    if warn:
        c.fill(circle(s * 0.72, s * 0.72, s * 0.16), RED)
        c.fill(rounded(s * 0.705, s * 0.62, s * 0.735, s * 0.75, 1), WHITE)
        c.fill(circle(s * 0.72, s * 0.8, s * 0.022), WHITE)


def folder(c, s):
    c.fill(rounded(s * 0.2, s * 0.28, s * 0.48, s * 0.4, 3), WHITE)
    c.fill(rounded(s * 0.2, s * 0.34, s * 0.8, s * 0.74, 4), WHITE)


def gear(c, s):
    cx = cy = s / 2
    teeth = lambda x, y: any(
        bar(cx, cy, cx + math.cos(a) * s * 0.3, cy + math.sin(a) * s * 0.3, s * 0.1)(x, y)
        for a in [i * math.pi / 4 for i in range(8)])
    body = lambda x, y: circle(cx, cy, s * 0.22)(x, y) or teeth(x, y)
    c.fill(minus(body, circle(cx, cy, s * 0.09)), WHITE)


def plus(c, w, h):
    cx, cy = w / 2, h / 2
    c.fill(rounded(cx - 6, cy - 28, cx + 6, cy + 28, 3), WHITE)
    c.fill(rounded(cx - 28, cy - 6, cx + 28, cy + 6, 3), WHITE)


def door(c, w, h):
    cx, cy = w / 2, h / 2
    c.fill(minus(rounded(cx - 36, cy - 30, cx + 4, cy + 30, 4), rounded(cx - 28, cy - 22, cx - 4, cy + 22, 2)), WHITE)
    c.fill(rounded(cx - 8, cy - 5, cx + 30, cy + 5, 2), WHITE)
    c.fill(polygon([(cx + 24, cy - 16), (cx + 42, cy), (cx + 24, cy + 16)]), WHITE)


def cross(c, w, h):
    cx, cy = w / 2, h / 2
    c.fill(bar(cx - 24, cy - 24, cx + 24, cy + 24, 10), WHITE)
    c.fill(bar(cx - 24, cy + 24, cx + 24, cy - 24, 10), WHITE)


def trash(c, w, h):
    cx, cy = w / 2, h / 2
    c.fill(rounded(cx - 30, cy - 30, cx + 30, cy - 22, 2), WHITE)
    c.fill(rounded(cx - 8, cy - 36, cx + 8, cy - 28, 2), WHITE)
    c.fill(minus(rounded(cx - 24, cy - 18, cx + 24, cy + 34, 4), rounded(cx - 17, cy - 11, cx + 17, cy + 27, 2)), WHITE)
    for x in (cx - 8, cx + 4):
        c.fill(rounded(x, cy - 8, x + 4, cy + 24, 1), WHITE)


DEVICE = (40, 44, 52)
SCREEN = (120, 190, 240)


def device_mode(body, screen, button, name):
    """A mode image of a device: its body, its screen and a home button."""
    c = Canvas(64, 64)
    c.fill(rounded(*body, 6), DEVICE)
    c.fill(rounded(*screen, 2), SCREEN)
    c.fill(circle(*button, 2.5), WHITE)
    c.save(os.path.join(HERE, name))


def handheld_mode():
    device_mode((18, 4, 46, 60), (22, 10, 42, 50), (32, 55), "handheld.png")


def tablet_mode():
    device_mode((4, 14, 60, 50), (9, 18, 51, 46), (55.5, 32), "tablet.png")


def person(c, s):
    c.fill(circle(s * 0.5, s * 0.36, s * 0.13), WHITE)
    c.fill(rounded(s * 0.28, s * 0.54, s * 0.72, s * 0.78, 10), WHITE)


def key(c, s):
    c.fill(minus(circle(s * 0.36, s * 0.5, s * 0.14), circle(s * 0.36, s * 0.5, s * 0.06)), WHITE)
    c.fill(rounded(s * 0.46, s * 0.46, s * 0.78, s * 0.54, 2), WHITE)
    c.fill(rounded(s * 0.66, s * 0.5, s * 0.72, s * 0.64, 1), WHITE)


def clock(c, s):
    c.fill(minus(circle(s * 0.5, s * 0.5, s * 0.28), circle(s * 0.5, s * 0.5, s * 0.22)), WHITE)
    c.fill(bar(s * 0.5, s * 0.5, s * 0.5, s * 0.32, s * 0.06), WHITE)
    c.fill(bar(s * 0.5, s * 0.5, s * 0.63, s * 0.58, s * 0.06), WHITE)


def pin(c, s):
    c.fill(minus(circle(s * 0.5, s * 0.4, s * 0.2), circle(s * 0.5, s * 0.4, s * 0.08)), WHITE)
    c.fill(polygon([(s * 0.33, s * 0.5), (s * 0.67, s * 0.5), (s * 0.5, s * 0.8)]), WHITE)


def pin_off(c, s):
    pin(c, s)
    c.fill(bar(s * 0.24, s * 0.24, s * 0.76, s * 0.76, s * 0.07), RED)


def plug(c, s):
    c.fill(rounded(s * 0.3, s * 0.36, s * 0.7, s * 0.62, 4), WHITE)
    for x in (0.38, 0.56):
        c.fill(rounded(s * x, s * 0.22, s * (x + 0.06), s * 0.36, 1), WHITE)
    c.fill(rounded(s * 0.46, s * 0.62, s * 0.54, s * 0.8, 1), WHITE)


def tick(c, s):
    c.fill(bar(s * 0.26, s * 0.52, s * 0.43, s * 0.68, s * 0.1), WHITE)
    c.fill(bar(s * 0.43, s * 0.68, s * 0.74, s * 0.32, s * 0.1), WHITE)


def magnifier(c, s):
    c.fill(minus(circle(s * 0.44, s * 0.44, s * 0.2), circle(s * 0.44, s * 0.44, s * 0.13)), WHITE)
    c.fill(bar(s * 0.58, s * 0.58, s * 0.76, s * 0.76, s * 0.09), WHITE)


def bars(c, s):
    for i, h in enumerate((0.3, 0.45, 0.2)):
        x = s * (0.26 + i * 0.18)
        c.fill(rounded(x, s * (0.74 - h), x + s * 0.12, s * 0.74, 2), WHITE)


def upload(c, s):
    c.fill(polygon([(s * 0.5, s * 0.2), (s * 0.74, s * 0.46), (s * 0.26, s * 0.46)]), WHITE)
    c.fill(rounded(s * 0.44, s * 0.44, s * 0.56, s * 0.66, 1), WHITE)
    c.fill(rounded(s * 0.24, s * 0.72, s * 0.76, s * 0.8, 2), WHITE)


def document(c, s):
    c.fill(rounded(s * 0.28, s * 0.18, s * 0.72, s * 0.82, 4), WHITE)
    for i in range(3):
        y = s * (0.4 + i * 0.12)
        c.fill(rounded(s * 0.36, y, s * 0.64, y + s * 0.04, 1), RED)


def arrow_back(c, w, h):
    cx, cy = w / 2, h / 2
    c.fill(polygon([(cx - 40, cy), (cx - 10, cy - 28), (cx - 10, cy + 28)]), WHITE)
    c.fill(rounded(cx - 14, cy - 8, cx + 40, cy + 8, 3), WHITE)


def settings_icons():
    """The tiles of the settings screen, its report layout and back images."""
    tiles = os.path.join(HERE, "handheld", "settingsscreen", "optimized")
    for colour, glyph, name in ((BLUE, key, "simple-auth.png"), (BLUE, person, "simple-inspector.png"),
                                (BLUE, clock, "simple-timezone.png"), (GREEN, pin, "gps.png"),
                                (GREY, pin_off, "gps off.png"), (BLUE, plug, "simple-port.png"),
                                (BLUE, tick, "simple-test.png"), (BLUE, magnifier, "simple-scan.png"),
                                (BLUE, bars, "simple-data.png"), (BLUE, upload, "simple-upload.png")):
        c = Canvas(88, 88)
        c.fill(rounded(4, 4, 84, 84, 14), colour)
        glyph(c, 88)
        c.save(os.path.join(tiles, name))
    c = Canvas(88, 88)
    c.fill(rounded(4, 4, 84, 84, 14), BLUE)
    document(c, 88)
    c.save(os.path.join(HERE, "handheld", "filescreen", "optimized", "pdf.png"))
    wide_button(BLUE, arrow_back, "back_001.png", folder=os.path.join(HERE, "handheld", "optimized"))


def hex_colour(colour):
    return "#%02X%02X%02X" % colour


def desktop_mode():
    """The desktop mode image is a vector image: a monitor on a stand."""
    svg = (
        '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
        '  <rect x="4" y="8" width="56" height="38" rx="4" fill="{device}"/>\n'
        '  <rect x="8" y="12" width="48" height="30" rx="1.5" fill="{screen}"/>\n'
        '  <path d="M27 46 L37 46 L39 54 L25 54 Z" fill="{device}"/>\n'
        '  <rect x="18" y="53" width="28" height="4" rx="2" fill="{device}"/>\n'
        '</svg>\n'
    ).format(device=hex_colour(DEVICE), screen=hex_colour(SCREEN))
    with open(os.path.join(HERE, "desktop.svg"), "w", encoding="utf-8") as f:
        f.write(svg)


def pole_tile(tile, accent, left=0, base=True):
    """A pole with its cross arm on a rounded tile, `left` units left of
    the middle, with or without its footing."""
    size = 128
    c = Canvas(size, size)
    c.fill(rounded(4, 4, size - 4, size - 4, 22), tile)
    c.fill(rounded(58 - left, 22, 70 - left, 112, 3), WHITE)
    c.fill(rounded(26 - left, 36, 102 - left, 46, 3), WHITE)
    for x in (32, 52, 76, 96):
        c.fill(circle(x - left, 30, 6), accent)
    if base:
        c.fill(rounded(36 - left, 108, 92 - left, 114, 3), WHITE)
    return c


def program_icon():
    """The main window's icon: a pole with its cross arm on a blue tile."""
    pole_tile(BLUE, GREEN).save(os.path.join(HERE, "NORV.png"))


def editor_icon():
    """The configuration editor's window icon: the pole on a green tile,
    with a sheet of settings lines in its lower right corner."""
    c = pole_tile(GREEN, BLUE, left=20, base=False)
    c.fill(rounded(64, 62, 114, 116, 5), WHITE)
    for y in (74, 86, 98):
        c.fill(rounded(72, y, 106, y + 5, 2), BLUE)
    c.save(os.path.join(HERE, "NORVconfig.png"))


# 5 x 7 block letters of the default logo's name.
LETTERS = {
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
}


def logo():
    c = Canvas(360, 120)
    # A pole with its cross arm, and the name in block letters.
    c.fill(rounded(40, 14, 52, 110, 3), BROWN)
    c.fill(rounded(14, 26, 78, 34, 3), BROWN)
    for x in (18, 46, 70):
        c.fill(circle(x, 22, 4), GREEN)
    cell = 7
    x0 = 100
    for i, letter in enumerate("FENWOLD"):
        for row, bits in enumerate(LETTERS[letter]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x = x0 + i * 6 * cell * 0.9 + col * cell * 0.9
                    y = 34 + row * cell
                    c.fill(rounded(x, y, x + cell * 0.9, y + cell, 1), GREEN)
    c.fill(rounded(100, 94, 340, 100, 2), BROWN)
    c.save(os.path.join(ASSETS, "fenwoldLogo_Color.png"))


def main():
    square_button(BLUE, arrow_left, "previous active.png")
    square_button(GREY, arrow_left, "previous inactive.png")
    square_button(BLUE, arrow_right, "next active.png")
    square_button(GREY, arrow_right, "next inactive.png")
    square_button(BLUE, pencil, "edit active.png")
    square_button(GREY, pencil, "edit inactive.png")
    square_button(BLUE, form, "header_001.png")
    square_button(ORANGE, lambda c, s: form(c, s, True), "header required_001.png")
    square_button(BLUE, folder, "file.png")
    square_button(BLUE, gear, "settings.png")
    square_button(ORANGE, gear, "settings focus.png")
    wide_button(GREEN, plus, "new.png")
    wide_button(RED, door, "exit.png")
    optimized = os.path.join(HERE, "handheld", "optimized")
    wide_button(RED, trash, "delete record.png", folder=optimized)
    wide_button(GREY, cross, "cancel button.png", folder=optimized)
    wide_button(GREY, cross, "dismiss.png", folder=os.path.join(HERE, "handheld", "settingsscreen", "optimized"))
    settings_icons()
    handheld_mode()
    tablet_mode()
    desktop_mode()
    program_icon()
    editor_icon()
    logo()
    # Each screen area draws its own icons in a module "<area>_icons.py"
    # beside this one; it defines draw(base), base being this module.
    for path in sorted(glob.glob(os.path.join(HERE, "*_icons.py"))):
        runpy.run_path(path)["draw"](sys.modules[__name__])


if __name__ == "__main__":
    main()
