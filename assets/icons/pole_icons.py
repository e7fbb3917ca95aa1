"""Icons of the pole screen: COPY PREV and the continue arrow."""
import os


def draw(base):
    optimized = os.path.join(base.HERE, "handheld", "optimized")

    def arrow_forward(c, w, h):
        cx, cy = w / 2, h / 2
        c.fill(base.polygon([(cx + 40, cy), (cx + 10, cy - 28), (cx + 10, cy + 28)]), base.WHITE)
        c.fill(base.rounded(cx - 40, cy - 8, cx + 14, cy + 8, 3), base.WHITE)

    def copy_sheets(c, w, h):
        cx, cy = w / 2, h / 2
        back = base.minus(base.rounded(cx - 34, cy - 34, cx + 10, cy + 22, 4),
                          base.rounded(cx - 27, cy - 27, cx + 3, cy + 15, 2))
        c.fill(back, base.WHITE)
        front = base.rounded(cx - 14, cy - 18, cx + 34, cy + 38, 4)
        c.fill(front, base.WHITE)
        c.fill(base.rounded(cx - 7, cy - 11, cx + 27, cy + 31, 2), base.BLUE)
        for y in (cy - 2, cy + 8, cy + 18):
            c.fill(base.rounded(cx - 2, y, cx + 22, y + 4, 1), base.WHITE)

    base.wide_button(base.GREEN, arrow_forward, "simple-continue.png", folder=optimized)
    base.wide_button(base.BLUE, copy_sheets, "copy last_001.png", folder=optimized)
