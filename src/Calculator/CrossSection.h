#pragma once

#include "Calculator/DecayLayer.h"
#include "Calculator/DecayModel.h"

namespace pole {
struct Inspection;
}

namespace pole::decay {

// The polygons of an input's valid areas in units of the pole radius, in
// the input's order; points beyond the unit circle are pulled onto it.
// Empty for an original of 0 or less.
Layer crossSectionGeometry(const Input& input);

// The outlines in inches, pole centre at the origin, for a pole of radius
// `r` inches.
// Shell rot: the outer arc and the tapered inner contour back (362 points).
Polygon shellRotOutline(double r, const Area& area);
// Exterior pocket: the arc cut off by a chord of width `first`, deepened
// by a half ellipse of depth `second` (242 points).
Polygon exteriorPocketOutline(double r, const Area& area);
// Heart rot inside its sound shell, or an enclosed void touching the inside
// of its sound shell on its side (180 points).
Polygon circularPocketOutline(double r, const Area& area);

// The record's calculator layer: the geometry of "calculator_input" when
// "calculator_layer" is exactly "1", otherwise empty. A damaged input text
// throws readCalculatorState's error.
Layer calculatorLayer(const Inspection& record);

}  // namespace pole::decay
