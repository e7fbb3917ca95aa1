#pragma once

#include "Documentation/Stroke.h"

#include <string>
#include <vector>

namespace pole::ui {

// The stroke text of a drawing, as kept in "drawing_strokes": per stroke
// "width|x,y x,y ;" (each point followed by one space), nothing between
// strokes. Numbers as %.6g in the classic locale. Strokes without points
// are left out; no strokes give the empty text.
std::string strokesText(const std::vector<Stroke>& strokes);

// Reads stroke text; never throws. Each ";"-separated segment is one stroke:
// an optional width before the first "|" (1..200; 4 when absent; anything
// else drops the segment), then "x,y" pairs until one cannot be read. Points
// outside 0..1024 are skipped, the others pulled into the disc. Strokes
// without points are dropped.
std::vector<Stroke> parseStrokes(const std::string& text);

}  // namespace pole::ui
