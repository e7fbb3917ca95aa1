"""The images of the settings dialogs: the switches of Data Controls, their
dismiss button, the save button of the one-setting editor and the start and
stop buttons of the GPS diagnostics, the port scan and the PDF export."""
import os


def draw(base):
    tiles = os.path.join(base.HERE, "handheld", "settingsscreen", "optimized")
    W = base.WHITE

    def ground(c, s):
        c.fill(base.rounded(s * 0.47, s * 0.18, s * 0.53, s * 0.5, 1), W)
        for i, half in enumerate((0.26, 0.17, 0.08)):
            y = s * (0.5 + i * 0.1)
            c.fill(base.rounded(s * (0.5 - half), y, s * (0.5 + half), y + s * 0.05, 1), W)

    def clearance(c, s):
        c.fill(base.rounded(s * 0.2, s * 0.76, s * 0.8, s * 0.81, 1), W)
        c.fill(base.rounded(s * 0.47, s * 0.3, s * 0.53, s * 0.64, 1), W)
        c.fill(base.polygon([(s * 0.5, s * 0.18), (s * 0.62, s * 0.32), (s * 0.38, s * 0.32)]), W)
        c.fill(base.polygon([(s * 0.5, s * 0.74), (s * 0.62, s * 0.6), (s * 0.38, s * 0.6)]), W)

    def reduction(c, s):
        ring = base.minus(base.circle(s * 0.5, s * 0.5, s * 0.3), base.circle(s * 0.5, s * 0.5, s * 0.24))
        c.fill(ring, W)
        c.fill(base.circle(s * 0.56, s * 0.44, s * 0.11), W)

    def keyboard(c, s):
        c.fill(base.minus(base.rounded(s * 0.16, s * 0.3, s * 0.84, s * 0.7, 4),
                          base.rounded(s * 0.2, s * 0.34, s * 0.8, s * 0.66, 2)), W)
        for row in range(2):
            for col in range(5):
                x = s * (0.25 + col * 0.11)
                y = s * (0.39 + row * 0.1)
                c.fill(base.rounded(x, y, x + s * 0.06, y + s * 0.06, 1), W)
        c.fill(base.rounded(s * 0.32, s * 0.59, s * 0.68, s * 0.63, 1), W)

    def plss(c, s):
        for row in range(3):
            for col in range(3):
                x = s * (0.22 + col * 0.2)
                y = s * (0.22 + row * 0.2)
                c.fill(base.rounded(x, y, x + s * 0.16, y + s * 0.16, 1), W)

    def weather(c, s):
        c.fill(base.circle(s * 0.38, s * 0.38, s * 0.14), base.ORANGE)
        cloud = lambda x, y: (base.circle(s * 0.44, s * 0.58, s * 0.12)(x, y)
                              or base.circle(s * 0.6, s * 0.52, s * 0.15)(x, y)
                              or base.rounded(s * 0.3, s * 0.58, s * 0.78, s * 0.7, 6)(x, y))
        c.fill(cloud, W)

    def edm(c, s):
        c.fill(base.rounded(s * 0.24, s * 0.28, s * 0.54, s * 0.72, 4), W)
        c.fill(base.rounded(s * 0.3, s * 0.34, s * 0.48, s * 0.46, 1), base.BLUE)
        c.fill(base.rounded(s * 0.54, s * 0.47, s * 0.82, s * 0.53, 1), W)

    def slash(c, s):
        c.fill(base.bar(s * 0.22, s * 0.22, s * 0.78, s * 0.78, s * 0.07), base.RED)

    def tile(colour, glyph, name, off=False):
        c = base.Canvas(88, 88)
        c.fill(base.rounded(4, 4, 84, 84, 14), colour)
        glyph(c, 88)
        if off:
            slash(c, 88)
        c.save(os.path.join(tiles, name))

    for glyph, stem in ((ground, "grounding"), (clearance, "clearance"), (reduction, "reduction"),
                        (keyboard, "keyboard"), (plss, "plss"), (weather, "weather"), (edm, "edm")):
        tile(base.GREEN, glyph, "simple-%s.png" % stem)
        tile(base.GREY, glyph, "simple-%s off.png" % stem, off=True)

    tile(base.GREY, lambda c, s: base.cross(c, s, s), "simple-dismiss.png")

    def save_back(c, w, h):
        cx, cy = w / 2, h / 2
        c.fill(base.polygon([(cx - 70, cy), (cx - 44, cy - 24), (cx - 44, cy + 24)]), W)
        c.fill(base.rounded(cx - 48, cy - 7, cx - 6, cy + 7, 3), W)
        c.fill(base.bar(cx + 10, cy + 2, cx + 28, cy + 20, 10), W)
        c.fill(base.bar(cx + 28, cy + 20, cx + 62, cy - 20, 10), W)

    base.wide_button(base.GREEN, save_back, "Save Back alt.png", folder=tiles)

    def play(c, w, h):
        cx, cy = w / 2, h / 2
        c.fill(base.polygon([(cx - 20, cy - 28), (cx + 30, cy), (cx - 20, cy + 28)]), W)

    def stop(c, w, h):
        cx, cy = w / 2, h / 2
        c.fill(base.rounded(cx - 24, cy - 24, cx + 24, cy + 24, 4), W)

    base.wide_button(base.GREEN, play, "start.png", folder=tiles)
    base.wide_button(base.RED, stop, "stop.png", folder=tiles)
