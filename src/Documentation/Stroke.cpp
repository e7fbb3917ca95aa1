/*
 * Tests points against the drawing disc and pulls those outside back onto its circle.
 */
#include "Documentation/Stroke.h"

#include <cmath>

namespace pole {

bool insideDrawingDisc(CanvasPoint point) {
    const float dx = point.x - drawingDiscCentre;
    const float dy = point.y - drawingDiscCentre;
    return dx * dx + dy * dy <= drawingDiscRadius * drawingDiscRadius;
}

CanvasPoint clampToDrawingDisc(CanvasPoint point) {
    const float dx = point.x - drawingDiscCentre;
    const float dy = point.y - drawingDiscCentre;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Past this line d exceeds 500, so the division is never by zero: (1512, 512) has dx = d =
    // 1000 and becomes (1012, 512).
    if (!(d > drawingDiscRadius)) return point;
    return {drawingDiscCentre + dx * drawingDiscRadius / d, drawingDiscCentre + dy * drawingDiscRadius / d};
}

}  // namespace pole
