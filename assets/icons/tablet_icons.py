"""The tablet form's satellite icon "satellite.png": black on transparent,
tinted by the form (black, or green while the record has a position)."""
import os


def draw(base):
    s = 64
    black = (0, 0, 0)
    c = base.Canvas(s, s)
    # Body turned 45 degrees, two panels on its arms, a dish below.
    c.fill(base.bar(s * 0.40, s * 0.40, s * 0.60, s * 0.60, s * 0.2), black)
    c.fill(base.bar(s * 0.14, s * 0.34, s * 0.34, s * 0.14, s * 0.16), black)
    c.fill(base.bar(s * 0.66, s * 0.86, s * 0.86, s * 0.66, s * 0.16), black)
    c.fill(base.bar(s * 0.30, s * 0.30, s * 0.42, s * 0.42, s * 0.04), black)
    c.fill(base.bar(s * 0.58, s * 0.58, s * 0.70, s * 0.70, s * 0.04), black)
    ring = base.minus(base.circle(s * 0.2, s * 0.8, s * 0.17), base.circle(s * 0.2, s * 0.8, s * 0.11))
    c.fill(lambda x, y: ring(x, y) and x + (s - y) < s * 0.62 and x > s * 0.05 and y < s * 0.95, black)
    c.fill(base.bar(s * 0.24, s * 0.76, s * 0.42, s * 0.58, s * 0.04), black)
    c.save(os.path.join(base.HERE, "satellite.png"))
