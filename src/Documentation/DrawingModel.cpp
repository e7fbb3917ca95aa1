/*
 * Turns the events of one pointer into strokes clipped to the drawing disc. A press opens a
 * stroke, and moves and the release extend it through addSegment, which carries the last position
 * and whether it was inside from one event to the next. Release, lost capture, a brush change and
 * clear all end the stroke and report the whole drawing as text.
 */
#include "Documentation/DrawingModel.h"

#include "Documentation/StrokeText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pole {

namespace {

constexpr float normalBrush = 35;
constexpr float largerBrush = 70;

}  // namespace

DrawingModel::DrawingModel(const std::string& strokesText, ChangeCallback onChange, decay::Layer layer,
                           std::filesystem::path background)
    : strokes_(parseStrokes(strokesText)),
      layer_(std::move(layer)),
      background_(std::move(background)),
      onChange_(std::move(onChange)) {}

bool DrawingModel::press(std::uint32_t pointer, CanvasPoint position) {
    if (drawing_ || !insideDrawingDisc(position)) return false;
    drawing_ = true;
    pointerId_ = pointer;
    lastPoint_ = position;
    lastInside_ = true;
    // The stroke begins with one point, so a press released without movement still leaves a dot.
    strokes_.push_back({{clampToDrawingDisc(position)}, brushWidth_});
    return true;
}

bool DrawingModel::move(std::uint32_t pointer, CanvasPoint position) {
    if (!drawing_ || pointer != pointerId_) return false;
    addSegment(position, brushWidth_);
    return true;
}

bool DrawingModel::release(std::uint32_t pointer, CanvasPoint position) {
    if (!drawing_ || pointer != pointerId_) return false;
    addSegment(position, brushWidth_);
    // Cleared before reporting, so a capture loss that follows the release does not report again.
    drawing_ = false;
    report();
    return true;
}

void DrawingModel::captureLost() {
    if (!drawing_) return;
    drawing_ = false;
    report();
}

void DrawingModel::setBrushWidth(float width) {
    if (drawing_) {
        drawing_ = false;
        report();
    }
    brushWidth_ = width == largerBrush ? largerBrush : normalBrush;
}

void DrawingModel::clear() {
    drawing_ = false;
    strokes_.clear();
    layer_.clear();
    background_.clear();
    report();
}

void DrawingModel::addSegment(CanvasPoint position, float width) {
    const double x0 = lastPoint_.x, y0 = lastPoint_.y;
    const double dx = static_cast<double>(position.x) - x0, dy = static_cast<double>(position.y) - y0;
    const double e = dx * dx + dy * dy;
    // Too short to divide by the squared length below.
    if (e < 1e-12) {
        lastPoint_ = position;
        return;
    }
    const double cx = x0 - drawingDiscCentre, cy = y0 - drawingDiscCentre;
    const double g = dx * cx + dy * cy;
    // Points on the segment are start + t * d, with t from 0 to 1. Setting the distance from the
    // centre to 500 gives a quadratic in t, and q is a quarter of its discriminant. From the
    // centre with d = (1000, 0): e = 1e6, g = 0, h = 5e5, so tEnter = 0 and tExit = 0.5, and the
    // line stops on the circle.
    const double q = g * g - (cx * cx + cy * cy - 250000.0) * e;
    // The infinite line misses the circle.
    if (q < 0) {
        lastInside_ = false;
        lastPoint_ = position;
        return;
    }
    const double h = std::sqrt(q);
    const double tExit = std::min((h - g) / e, 1.0);
    const double tEnter = std::max((-g - h) / e, 0.0);
    // The line meets the disc, but only before or beyond this segment.
    if (tExit < tEnter) {
        lastInside_ = false;
        lastPoint_ = position;
        return;
    }
    const auto at = [&](double t) {
        return clampToDrawingDisc({static_cast<float>(x0 + t * dx), static_cast<float>(y0 + t * dy)});
    };
    // Coming from outside starts a new stroke at the entry point, so no line bridges the gap.
    if (!lastInside_ || strokes_.empty() || strokes_.back().width != width)
        strokes_.push_back({{at(tEnter)}, width});
    strokes_.back().points.push_back(at(tExit));
    // Keeps the unclipped position, so the next segment starts where the pointer really was.
    lastInside_ = insideDrawingDisc(position);
    lastPoint_ = position;
}

std::string DrawingModel::strokesText() const { return pole::strokesText(strokes_); }

void DrawingModel::report() const {
    if (onChange_) onChange_(strokesText());
}

}  // namespace pole
