"""Icons of the header screen: CONTINUE."""
import os


def draw(base):
    def arrow_forward(c, w, h):
        cx, cy = w / 2, h / 2
        c.fill(base.polygon([(cx + 40, cy), (cx + 10, cy - 28), (cx + 10, cy + 28)]), base.WHITE)
        c.fill(base.rounded(cx - 40, cy - 8, cx + 14, cy + 8, 3), base.WHITE)
    base.wide_button(base.GREEN, arrow_forward, "simple-continue.png", folder=os.path.join(base.HERE, "handheld", "optimized"))
