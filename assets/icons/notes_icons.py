"""Icons of the NOTES screen: clear drawing, acquire GPS, comment codes and
finish-and-save, in the handheld "optimized" folder."""
import os


def draw(base):
    folder = os.path.join(base.HERE, "handheld", "optimized")
    size = 96

    def button(colour, glyph, name):
        c = base.Canvas(size, size)
        c.fill(base.rounded(4, 4, size - 4, size - 4, 16), colour)
        glyph(c, size)
        c.save(os.path.join(folder, name))

    def eraser(c, s):
        c.fill(base.bar(s * 0.28, s * 0.72, s * 0.72, s * 0.28, s * 0.09), base.WHITE)
        c.fill(base.bar(s * 0.28, s * 0.28, s * 0.72, s * 0.72, s * 0.09), base.WHITE)

    def target(c, s):
        ring = base.minus(base.circle(s / 2, s / 2, s * 0.26), base.circle(s / 2, s / 2, s * 0.18))
        c.fill(ring, base.WHITE)
        c.fill(base.circle(s / 2, s / 2, s * 0.07), base.WHITE)
        for x0, y0, x1, y1 in ((0.5, 0.14, 0.5, 0.3), (0.5, 0.7, 0.5, 0.86), (0.14, 0.5, 0.3, 0.5),
                               (0.7, 0.5, 0.86, 0.5)):
            c.fill(base.bar(s * x0, s * y0, s * x1, s * y1, s * 0.06), base.WHITE)

    def lines(c, s):
        for i, width in enumerate((0.56, 0.44, 0.56, 0.32)):
            y = s * (0.3 + i * 0.13)
            c.fill(base.rounded(s * 0.22, y - s * 0.03, s * (0.22 + width), y + s * 0.03, 2), base.WHITE)

    def tick(c, s):
        c.fill(base.bar(s * 0.26, s * 0.52, s * 0.43, s * 0.69, s * 0.1), base.WHITE)
        c.fill(base.bar(s * 0.43, s * 0.69, s * 0.75, s * 0.32, s * 0.1), base.WHITE)

    button(base.GREY, eraser, "clear drawing.png")
    button(base.BLUE, target, "get gps alt.png")
    # After a capture: green with a position, orange without one.
    button(base.GREEN, target, "get gps alt 2.png")
    button(base.ORANGE, target, "get gps.png")
    button(base.BLUE, lines, "codes.png")
    button(base.GREEN, tick, "finish save.png")
