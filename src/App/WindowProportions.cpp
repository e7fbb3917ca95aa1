#include "App/WindowProportions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pole {
namespace {

constexpr double tabletWidth = 1008;
constexpr double tabletHeight = 592;

bool movesLeftSide(SizingEdge edge) {
    return edge == SizingEdge::Left || edge == SizingEdge::TopLeft || edge == SizingEdge::BottomLeft;
}

bool movesTopSide(SizingEdge edge) {
    return edge == SizingEdge::Top || edge == SizingEdge::TopLeft || edge == SizingEdge::TopRight;
}

int widthForClientHeight(int clientHeight) {
    return static_cast<int>(std::lround(clientHeight * tabletWidth / tabletHeight));
}

}  // namespace

int mulDiv(int number, int numerator, int denominator) {
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = denominator / 2;
    const std::int64_t rounded = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

int tabletCaptionHeight(unsigned dpi) {
    return mulDiv(34, static_cast<int>(dpi), 96);
}

Rect constrainTabletRect(const Rect& proposed, SizingEdge edge, WindowFrame frame, int caption, const Rect& workArea) {
    int width = edge == SizingEdge::Top || edge == SizingEdge::Bottom
                    ? std::max(1, widthForClientHeight(proposed.height() - frame.vertical - caption))
                    : std::max(1, proposed.width() - frame.horizontal);
    width = std::min({width, std::max(1, workArea.width() - frame.horizontal),
                      std::max(1, widthForClientHeight(workArea.height() - frame.vertical - caption))});
    const int height = caption + static_cast<int>(std::lround(width * tabletHeight / tabletWidth));
    const int outerWidth = width + frame.horizontal;
    const int outerHeight = height + frame.vertical;

    Rect result = proposed;
    if (movesLeftSide(edge)) result.left = proposed.right - outerWidth;
    else result.right = proposed.left + outerWidth;
    if (movesTopSide(edge)) result.top = proposed.bottom - outerHeight;
    else result.bottom = proposed.top + outerHeight;
    return result;
}

SizingEdge draggedEdge(const Rect& before, const Rect& after) {
    const bool left = after.left != before.left;
    const bool right = after.right != before.right;
    const bool top = after.top != before.top;
    const bool bottom = after.bottom != before.bottom;
    // Both opposite sides moved: the window was moved or replaced, not dragged.
    if ((left && right) || (top && bottom)) return SizingEdge::Right;
    if (top) return left ? SizingEdge::TopLeft : right ? SizingEdge::TopRight : SizingEdge::Top;
    if (bottom) return left ? SizingEdge::BottomLeft : right ? SizingEdge::BottomRight : SizingEdge::Bottom;
    return left ? SizingEdge::Left : SizingEdge::Right;
}

Rect startupWindowRect(const Rect& workArea, unsigned dpi, WindowFrame frame) {
    if (workArea.left >= workArea.right || workArea.top >= workArea.bottom) {
        throw std::runtime_error("Invalid startup display geometry.");
    }
    const int clientWidth = mulDiv(390, static_cast<int>(dpi), 96);
    const int clientHeight = mulDiv(844, static_cast<int>(dpi), 96);
    const int width = std::min(clientWidth + std::max(frame.horizontal, 0), workArea.width());
    const int height = std::min(clientHeight + std::max(frame.vertical, 0), workArea.height());
    const int left = workArea.left + (workArea.width() - width) / 2;
    const int top = workArea.top + (workArea.height() - height) / 2;
    return {left, top, left + width, top + height};
}

}  // namespace pole
