/*
 * Turns decay areas into polygons for drawing on a pole's cross-section. calculatorLayer reads the
 * record's saved input and passes it to crossSectionGeometry, which picks an outline builder by
 * kind. The builders work in inches around the pole centre; the result is then divided by the
 * radius, so the pole's edge becomes the unit circle. Since y grows to the south, increasing
 * angles turn clockwise on screen.
 */
#include "Calculator/CrossSection.h"

#include "Calculator/CalculatorState.h"
#include "Records/Inspection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pole::decay {

namespace {

using std::numbers::pi;

// The direction of a side: north up (negative y), east to the right.
double sideAngle(char side) {
    switch (side) {
    case 'N': return -pi / 2;
    case 'S': return pi / 2;
    case 'W': return pi;
    default: return 0;
    }
}

// Radial part p along the side, tangential part q across it.
Point onSide(double phi, double p, double q) {
    // Rotates (p, q) by phi. For north, p = 5 and q = 0 give (0, -5), which is straight up.
    return {p * std::cos(phi) - q * std::sin(phi), p * std::sin(phi) + q * std::cos(phi)};
}

// The shell rot taper: full depth inside, fading out over the arc's first
// and last fifth.
double taper(double s) {
    // A raised cosine over the distance to the nearer end: 0 at the end, 0.5 at 0.1 and 1 from 0.2
    // on. meanTaper integrates the same curve for the deduction, so the two must change together.
    const double edge = std::min(s, 1 - s);
    return edge >= 0.2 ? 1.0 : (1 - std::cos(pi * edge / 0.2)) / 2;
}

}  // namespace

Polygon shellRotOutline(double r, const Area& area) {
    const double d = area.first / 10.0;
    // Coverage counts quarters of the circle, so 2 gives an arc of pi centred on the side.
    const double u = area.coverage * 2 * pi / 4;
    const double phi = sideAngle(area.side);
    const bool full = area.coverage == 4;
    Polygon outline;
    outline.reserve(362);
    for (int i = 0; i <= 180; ++i) {
        const double theta = (i / 180.0 - 0.5) * u + phi;
        outline.push_back({r * std::cos(theta), r * std::sin(theta)});
    }
    // The inner contour runs backwards from where the outer arc ended, so the outline does not
    // cross itself. At full coverage both ends meet at one angle and the ring closes along a seam
    // of no width.
    for (int n = 180; n >= 0; --n) {
        const double s = n / 180.0;
        const double w = full ? 1.0 : taper(s);
        const double theta = (s - 0.5) * u + phi;
        outline.push_back({(r - d * w) * std::cos(theta), (r - d * w) * std::sin(theta)});
    }
    return outline;
}

Polygon exteriorPocketOutline(double r, const Area& area) {
    // Half the width in inches: 30 tenths give 1.5.
    const double h = area.first / 20.0;
    const double d = area.second / 10.0;
    // Distance from the pole centre to the chord; the max keeps rounding from putting a negative
    // number under the root.
    const double c = std::sqrt(std::max(r * r - h * h, 0.0));
    const double phi = sideAngle(area.side);
    Polygon outline;
    outline.reserve(242);
    for (int i = 0; i <= 240; i += 2) {
        const double q = (i / 120.0 - 1) * h;
        outline.push_back(onSide(phi, std::sqrt(std::max(r * r - q * q, 0.0)), q));
    }
    // The half ellipse starts at q = h, where the arc stopped, and returns to -h. It is deepest at
    // n = 60, a distance d inside the chord.
    for (int n = 120; n >= 0; --n) {
        const double alpha = n * pi / 120;
        outline.push_back(onSide(phi, c - d * std::sin(alpha), -h * std::cos(alpha)));
    }
    return outline;
}

Polygon circularPocketOutline(double r, const Area& area) {
    Point centre;
    double rho = 0;
    if (area.kind == static_cast<std::int32_t>(Kind::HeartRot)) {
        rho = r - area.first / 10.0;
    } else {
        rho = area.first / 20.0;
        // Places the void's outer edge one shell thickness below the surface. With r = 6, diameter
        // 2 and shell 1, the centre lies 4 out and the edge 5 out.
        centre = onSide(sideAngle(area.side), r - area.second / 10.0 - rho, 0);
    }
    Polygon outline;
    outline.reserve(180);
    for (int i = 0; i < 180; ++i) {
        const double angle = 2 * pi * i / 180;
        outline.push_back({centre.x + rho * std::cos(angle), centre.y + rho * std::sin(angle)});
    }
    return outline;
}

Layer crossSectionGeometry(const Input& input) {
    const double r = poleRadius(input.original);
    Layer layer;
    if (r <= 0) return layer;
    for (const auto& area : input.areas) {
        // Invalid areas are skipped, so a polygon's index need not match its area's index.
        if (!decayAreaError(input.original, area).empty()) continue;
        Polygon outline;
        switch (static_cast<Kind>(area.kind)) {
        case Kind::ShellRot: outline = shellRotOutline(r, area); break;
        case Kind::ExteriorPocket: outline = exteriorPocketOutline(r, area); break;
        case Kind::EnclosedPocket:
        case Kind::HeartRot: outline = circularPocketOutline(r, area); break;
        }
        if (outline.empty()) continue;  // a kind without a shape
        for (auto& point : outline) {
            point = {point.x / r, point.y / r};
            // Rounding can put an arc point slightly outside the circle; dividing by its length
            // moves it back along its own direction.
            const double length = std::hypot(point.x, point.y);
            if (length > 1) point = {point.x / length, point.y / length};
        }
        layer.push_back(std::move(outline));
    }
    return layer;
}

Layer calculatorLayer(const Inspection& record) {
    // Tested before parsing, so damaged input text does not throw while the layer is off.
    if (inspectionFieldText(record, "calculator_layer") != "1") return {};
    return crossSectionGeometry(readCalculatorState(inspectionFieldText(record, "calculator_input")));
}

}  // namespace pole::decay
