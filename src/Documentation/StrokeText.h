#pragma once

#include "Documentation/Stroke.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pole {

// The longest stroke text read: some 130,000 points, far more than a hand
// draws, yet read and drawn in moments. Texts arrive with restores and
// downloads too.
inline constexpr std::size_t maxStrokesTextBytes = 2 * 1024 * 1024;

// The stroke text of a drawing, as kept in "drawing_strokes": per stroke
// "width|x,y x,y ;" (each point followed by one space), nothing between
// strokes. Numbers as %.6g in the classic locale; a point inside the disc
// is written so that it reads back inside. Strokes without points are left
// out; no strokes give the empty text.
std::string strokesText(const std::vector<Stroke>& strokes);

// Reads stroke text; never throws. Each ";"-separated segment is one stroke:
// an optional width before the first "|" (1..200; 4 when absent; anything
// else drops the segment), then "x,y" pairs until one cannot be read. Points
// outside 0..1024 are skipped, the others pulled into the disc. Strokes
// without points are dropped. A text longer than maxStrokesTextBytes cannot
// be read and gives no strokes (an empty drawing).
std::vector<Stroke> parseStrokes(const std::string& text);

}  // namespace pole
