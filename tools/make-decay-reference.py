#!/usr/bin/env python3
"""Writes assets/reference-data/decay-v1.csv: the decay calculator's tables,
computed from the section-modulus equivalence (standard library only).

Run from anywhere: python3 tools/make-decay-reference.py [output file]

A decay area removes part of a round section. The deduction is the original
circumference minus the circumference of the solid round section whose
section modulus equals the remaining section's about its weakest axis:

    S = min over axes through the centroid of  I(axis) / c(axis)
    C_eq = 2 pi (4 S / pi)^(1/3)        deduction = C - C_eq

The removed shapes are the calculator's own outlines: an exterior pocket is
the circle's segment cut off by a chord of the pocket width, deepened inward
by a half ellipse of the pocket depth; an enclosed pocket is a circular void
touching the inside of its sound shell; heart rot is a concentric circle
inside the sound shell. Area moments come from Green's theorem, integrated
along those outlines by Gauss-Legendre quadrature; c(axis) is the support
of the remaining section's convex hull (the disc, cut by the pocket's chord
for an exterior pocket); the weakest axis is found by a scan over the
direction of the axis refined by golden-section search.

T1D and T1E hold the remaining circumference that keeps two thirds of the
original's section modulus: C * (2/3)^(1/3). Every value is rounded to the
nearest tenth of an inch. A cell is "-" where the area breaks the
calculator's fit rules for that circumference or leaves no section.
Consecutive circumferences with the same value share one row.
"""
import math
import os
import sys

LOW, HIGH = 14, 120
POCKET_WIDTHS = range(1, 39)      # T2 a, whole inches
POCKET_DEPTHS = range(1, 39)      # T2 b
VOID_DIAMETERS = range(1, 37)     # T4 a
VOID_SHELLS = range(1, 19)        # T4 b
HEART_SHELLS = [2.0, 2.5, 3.0, 3.5, 4.0, 4.5]  # T3 a

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(os.path.dirname(HERE), "assets", "reference-data", "decay-v1.csv")


def legendre_rule(n):
    """Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1]."""
    nodes, weights = [], []
    for i in range(1, n + 1):
        x = math.cos(math.pi * (i - 0.25) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1)
            step = p1 / dp
            x -= step
            if abs(step) < 1e-16:
                break
        nodes.append(x)
        weights.append(2 / ((1 - x * x) * dp * dp))
    return nodes, weights


RULE = legendre_rule(24)
PIECES = 8  # sub-intervals per outline piece


def moments(pieces):
    """Area moments (A, Sx, Sy, Ixx, Iyy, Ixy) about the origin of the region
    bounded counter-clockwise by `pieces`: (point(t), tangent(t), t0, t1).
    Sx = integral x, Ixx = integral y^2, Iyy = integral x^2."""
    total = [0.0] * 6
    nodes, weights = RULE
    for point, tangent, t0, t1 in pieces:
        span = (t1 - t0) / PIECES
        for k in range(PIECES):
            a = t0 + k * span
            for node, weight in zip(nodes, weights):
                t = a + (node + 1) * span / 2
                x, y = point(t)
                dx, dy = tangent(t)
                w = weight * span / 2
                total[0] += w * x * dy
                total[1] += w * x * x * dy / 2
                total[2] -= w * y * y * dx / 2
                total[3] -= w * y ** 3 * dx / 3
                total[4] += w * x ** 3 * dy / 3
                total[5] += w * x * x * y * dy / 2
    return total


def circle(cx, cy, radius):
    return [(lambda t: (cx + radius * math.cos(t), cy + radius * math.sin(t)),
             lambda t: (-radius * math.sin(t), radius * math.cos(t)), 0.0, 2 * math.pi)]


def exterior_pocket(r, width, depth):
    """Segment beyond the chord plus the half ellipse below it; the pocket's
    side is +y, so the chord lies at y = c."""
    h = width / 2
    c = math.sqrt(r * r - h * h)
    start = math.atan2(c, h)
    arc = (lambda t: (r * math.cos(t), r * math.sin(t)),
           lambda t: (-r * math.sin(t), r * math.cos(t)), start, math.pi - start)
    ellipse = (lambda t: (-h * math.cos(t), c - depth * math.sin(t)),
               lambda t: (h * math.sin(t), -depth * math.cos(t)), 0.0, math.pi)
    return [arc, ellipse]


def disc_support(r):
    return lambda nx, ny: r


def chord_cut_support(r, width):
    """Support function of the disc cut by the pocket chord at y = c."""
    h = width / 2
    c = math.sqrt(r * r - h * h)

    def support(nx, ny):
        if r * ny <= c:
            return r
        return max(h * nx + c * ny, -h * nx + c * ny)

    return support


def golden_minimum(f, a, b):
    ratio = (math.sqrt(5) - 1) / 2
    x1, x2 = b - ratio * (b - a), a + ratio * (b - a)
    f1, f2 = f(x1), f(x2)
    for _ in range(60):
        if f1 <= f2:
            b, x2, f2 = x2, x1, f1
            x1 = b - ratio * (b - a)
            f1 = f(x1)
        else:
            a, x1, f1 = x1, x2, f2
            x2 = a + ratio * (b - a)
            f2 = f(x2)
    return min(f1, f2)


def weakest_section_modulus(r, removed, support):
    """Smallest I/c over the neutral axes through the centroid of the disc of
    radius r less the region bounded by `removed`; None when nothing is left."""
    disc = moments(circle(0.0, 0.0, r))
    hole = moments(removed) if removed else [0.0] * 6
    area, sx, sy, ixx, iyy, ixy = (d - h for d, h in zip(disc, hole))
    if area <= 1e-9 * disc[0]:
        return None
    gx, gy = sx / area, sy / area
    ixx -= area * gy * gy
    iyy -= area * gx * gx
    ixy -= area * gx * gy

    def modulus(theta):
        nx, ny = math.cos(theta), math.sin(theta)  # normal of the neutral axis
        inertia = iyy * nx * nx + 2 * ixy * nx * ny + ixx * ny * ny
        fibre = max(support(nx, ny) - (gx * nx + gy * ny), support(-nx, -ny) + (gx * nx + gy * ny))
        return inertia / fibre

    steps = 360
    step = math.pi / steps
    best = min(range(steps), key=lambda i: modulus(i * step))
    result = golden_minimum(modulus, (best - 1) * step, (best + 1) * step)
    return result if result > 0 else None


def deduction(circumference, removed, support):
    r = circumference / (2 * math.pi)
    s = weakest_section_modulus(r, removed, support)
    if s is None:
        return None
    equivalent = 2 * math.pi * (4 * s / math.pi) ** (1 / 3)
    return circumference - equivalent


def exterior_value(circumference, width, depth):
    r = circumference / (2 * math.pi)
    if depth <= 0 or width >= 2 * r or depth >= 2 * r or depth > r + math.sqrt(r * r - (width / 2) ** 2):
        return None
    return deduction(circumference, exterior_pocket(r, width, depth), chord_cut_support(r, width))


def enclosed_value(circumference, diameter, shell):
    r = circumference / (2 * math.pi)
    if shell <= 0 or diameter / 2 + shell > r:
        return None
    radius = diameter / 2
    return deduction(circumference, circle(0.0, r - shell - radius, radius), disc_support(r))


def heart_value(circumference, shell):
    r = circumference / (2 * math.pi)
    if shell >= r:
        return None
    return deduction(circumference, circle(0.0, 0.0, r - shell), disc_support(r))


def table1_value(circumference):
    return circumference * (2 / 3) ** (1 / 3)


def tenths(inches):
    """Nearest tenth of an inch as the file writes it ("34.9", "3")."""
    if inches is None:
        return "-"
    value = math.floor(inches * 10 + 0.5)
    return str(value // 10) if value % 10 == 0 else "%d.%d" % (value // 10, value % 10)


def rows_for(table, a, b, value_at):
    """Rows of one cell, consecutive circumferences with one value merged."""
    rows = []
    for circumference in range(LOW, HIGH + 1):
        text = tenths(value_at(circumference))
        if rows and rows[-1][3] == text:
            rows[-1][2] = circumference
        else:
            rows.append([table, circumference, circumference, text])
    return ["%s,%d,%d,%s,%s,%s" % (t, low, high, tenths(a), tenths(b), text) for t, low, high, text in rows]


HEADER = """\
# Decay reference tables of the decay calculator, version 1.
# PROVISIONAL: computed by tools/make-decay-reference.py from the
# section-modulus equivalence, not transcribed from the published bulletin.
# Check every value against the bulletin before field use.
# T1D/T1E: remaining circumference at or below which the pole is rejected.
# T2: exterior pocket (width, depth); T3: heart rot (sound shell);
# T4: enclosed pocket (void diameter, sound shell); deductions in inches.
table,low,high,a,b,value
"""


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    lines = []
    for table in ("T1D", "T1E"):
        lines += rows_for(table, 0, 0, table1_value)
    for width in POCKET_WIDTHS:
        for depth in POCKET_DEPTHS:
            lines += rows_for("T2", width, depth, lambda c: exterior_value(c, width, depth))
    for shell in HEART_SHELLS:
        lines += rows_for("T3", shell, 0, lambda c: heart_value(c, shell))
    for diameter in VOID_DIAMETERS:
        for shell in VOID_SHELLS:
            lines += rows_for("T4", diameter, shell, lambda c: enclosed_value(c, diameter, shell))
    with open(output, "w", newline="\n") as out:
        out.write(HEADER)
        out.write("\n".join(lines) + "\n")
    print("%s: %d rows" % (output, len(lines)))


if __name__ == "__main__":
    main()
