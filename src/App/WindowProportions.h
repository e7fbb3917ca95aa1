#pragma once

namespace pole {

// A window rectangle in physical pixels; right and bottom are exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The window border being dragged.
enum class SizingEdge { Left, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

// Window size minus client size, in each direction.
struct WindowFrame {
    int horizontal = 0;
    int vertical = 0;
};

// number * numerator / denominator, rounded half away from zero.
int mulDiv(int number, int numerator, int denominator);

// The caption band above the tablet client area: 34 device-independent
// pixels at the window's DPI.
int tabletCaptionHeight(unsigned dpi);

// The tablet rule: the client area below the caption band keeps 1008 : 592
// and fits the work area. Dragging a top or bottom edge sets the width from
// the height; any other edge sets it from the width. Left edges keep the
// right side, top edges keep the bottom.
Rect constrainTabletRect(const Rect& proposed, SizingEdge edge, WindowFrame frame, int caption, const Rect& workArea);

// The edge or corner whose drag turns `before` into `after`: each side that
// moved while the opposite side stayed. Right when no single edge or corner
// explains the change (a move, a restore, no change).
SizingEdge draggedEdge(const Rect& before, const Rect& after);

// The handheld start-up size: a client area of 390 x 844 DIPs at the DPI,
// centred in the work area and no larger than it.
struct StartupGeometry {
    Rect outer;
    Rect work;
    int clientWidth = 0;
    int clientHeight = 0;
    unsigned dpi = 96;
    bool perMonitorV2 = true;
};

// Throws std::runtime_error "Invalid startup display geometry." for an
// empty work area.
Rect startupWindowRect(const Rect& workArea, unsigned dpi, WindowFrame frame);

}  // namespace pole
