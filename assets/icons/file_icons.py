"""The buttons of the FILE screen and its clear confirmation."""
import os


def draw(base):
    folder = os.path.join(base.HERE, "handheld", "filescreen", "optimized")
    W = base.WHITE

    def tile(colour, glyph, name):
        c = base.Canvas(88, 88)
        c.fill(base.rounded(4, 4, 84, 84, 14), colour)
        glyph(c, 88)
        c.save(os.path.join(folder, name))

    def globe(c, s):
        ring = base.minus(base.circle(s * 0.5, s * 0.5, s * 0.27), base.circle(s * 0.5, s * 0.5, s * 0.21))
        c.fill(ring, W)
        c.fill(base.rounded(s * 0.24, s * 0.48, s * 0.76, s * 0.52, 1), W)
        c.fill(base.rounded(s * 0.48, s * 0.24, s * 0.52, s * 0.76, 1), W)
        c.fill(base.circle(s * 0.66, s * 0.36, s * 0.07), base.RED)

    def grid(c, s):
        c.fill(base.minus(base.rounded(s * 0.22, s * 0.24, s * 0.78, s * 0.76, 3),
                          base.rounded(s * 0.27, s * 0.29, s * 0.73, s * 0.71, 2)), W)
        for x in (0.4, 0.58):
            c.fill(base.rounded(s * x - 1.5, s * 0.26, s * x + 1.5, s * 0.74, 1), W)
        for y in (0.42, 0.57):
            c.fill(base.rounded(s * 0.24, s * y - 1.5, s * 0.76, s * y + 1.5, 1), W)

    def cylinder(c, s):
        for y in (0.3, 0.47, 0.64):
            c.fill(base.rounded(s * 0.28, s * y - s * 0.06, s * 0.72, s * y + s * 0.06, 8), W)

    def archive(c, s, up):
        c.fill(base.rounded(s * 0.22, s * 0.6, s * 0.78, s * 0.78, 3), W)
        if up:
            c.fill(base.polygon([(s * 0.5, s * 0.18), (s * 0.7, s * 0.4), (s * 0.3, s * 0.4)]), W)
            c.fill(base.rounded(s * 0.45, s * 0.38, s * 0.55, s * 0.56, 1), W)
        else:
            c.fill(base.rounded(s * 0.45, s * 0.18, s * 0.55, s * 0.38, 1), W)
            c.fill(base.polygon([(s * 0.3, s * 0.36), (s * 0.7, s * 0.36), (s * 0.5, s * 0.56)]), W)

    def arrows(c, s):
        c.fill(base.rounded(s * 0.24, s * 0.34, s * 0.64, s * 0.42, 2), W)
        c.fill(base.polygon([(s * 0.62, s * 0.26), (s * 0.78, s * 0.38), (s * 0.62, s * 0.5)]), W)
        c.fill(base.rounded(s * 0.36, s * 0.58, s * 0.76, s * 0.66, 2), W)
        c.fill(base.polygon([(s * 0.38, s * 0.5), (s * 0.22, s * 0.62), (s * 0.38, s * 0.74)]), W)

    def bin_(c, s):
        base.trash(c, s, s)

    tile(base.GREEN, globe, "geopackage.png")
    tile(base.GREEN, grid, "excel.png")
    tile(base.RED, cylinder, "access.png")
    tile(base.BLUE, base.clock, "time.png")
    tile(base.BLUE, lambda c, s: archive(c, s, False), "backup.png")
    tile(base.ORANGE, lambda c, s: archive(c, s, True), "restore.png")
    tile(base.BLUE, arrows, "sync.png")
    tile(base.GREY, arrows, "sync inactive.png")
    tile(base.RED, bin_, "clear.png")
    base.wide_button(base.RED, base.trash, "yes clear.png", folder=folder)
