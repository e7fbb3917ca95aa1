#pragma once

#include <vector>

namespace pole::decay {

// A point of a decay cross-section polygon in units of the pole radius: the
// pole centre at (0, 0), x growing to the east, y to the south (north up).
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

using Polygon = std::vector<Point>;

// The calculator layer drawn under a drawing's strokes: one polygon per
// valid decay area, filled even-odd.
using Layer = std::vector<Polygon>;

}  // namespace pole::decay
