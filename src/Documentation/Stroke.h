#pragma once

#include <vector>

namespace pole {

// A position on the drawing canvas, in canvas units: 1024 x 1024, origin at
// the top left, y downwards; one unit is one pixel of the saved bitmap.
struct CanvasPoint {
    float x = 0;
    float y = 0;

    friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// One pen stroke: its points (never empty once stored) and pen diameter.
struct Stroke {
    std::vector<CanvasPoint> points;
    float width = 0;

    friend bool operator==(const Stroke&, const Stroke&) = default;
};

inline constexpr int drawingCanvasSize = 1024;
// The drawable disc: centre (512, 512), radius 500, bounding square 12..1012.
inline constexpr float drawingDiscCentre = 512;
inline constexpr float drawingDiscRadius = 500;

// True when (x - 512)² + (y - 512)² <= 250000, in float arithmetic.
bool insideDrawingDisc(CanvasPoint point);

// A point outside the disc moved along the ray from the centre onto the
// circle, in float arithmetic; a point inside or on the circle unchanged.
CanvasPoint clampToDrawingDisc(CanvasPoint point);

}  // namespace pole
