/*
 * Checks the window geometry as arithmetic on rectangles, with no window created. The tablet cases
 * hold the client area below the caption to 1008 by 592 while an edge is dragged, and find the
 * dragged edge by comparing two rectangles. The startup case centres the handheld window for a
 * given DPI. Rectangles read left, top, right, bottom and include the frame.
 */
#include "App/StartupLog.h"
#include "App/WindowProportions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using pole::Rect;
using pole::SizingEdge;

TEST(TabletRule, KeepsTheClientProportionBelowTheCaptionForEachEdge) {
    const pole::WindowFrame frame{16, 39};
    const Rect work{0, 0, 1920, 1040};
    const int caption = pole::tabletCaptionHeight(96);
    ASSERT_EQ(caption, 34);
    struct Case {
        const char* what;
        Rect proposed;
        SizingEdge edge;
        Rect expected;
    };
    // At the bottom edge 600 - 39 - 34 = 527 remains below the caption; 527 * 1008 / 592 = 897,
    // plus 16 of frame, is a width of 913. Corners follow the width and keep the opposite sides:
    // at top-left 1084 gives 637, so the height is 710 and the top 900 - 710 = 190. The work area
    // limits the size, not the position, so a bottom of 1140 is allowed.
    const Case cases[] = {
        {"bottom edge: width follows height", {100, 100, 1100, 700}, SizingEdge::Bottom, {100, 100, 1013, 700}},
        {"top edge keeps the bottom", {100, 50, 1100, 700}, SizingEdge::Top, {100, 50, 1098, 700}},
        {"right edge: height follows width", {100, 100, 1124, 500}, SizingEdge::Right, {100, 100, 1124, 765}},
        {"bottom-left keeps the right side", {100, 100, 1124, 500}, SizingEdge::BottomLeft, {100, 100, 1124, 765}},
        {"top-right keeps the bottom", {100, 300, 1124, 700}, SizingEdge::TopRight, {100, 35, 1124, 700}},
        {"top-left keeps bottom and right", {300, 300, 1400, 900}, SizingEdge::TopLeft, {300, 190, 1400, 900}},
        {"too wide: limited by the work height", {-2000, 100, 1000, 500}, SizingEdge::Left, {-663, 100, 1000, 1140}},
        {"narrower than the frame: one pixel", {100, 100, 110, 500}, SizingEdge::Right, {100, 100, 117, 174}},
    };
    for (const Case& c : cases) {
        const Rect result = pole::constrainTabletRect(c.proposed, c.edge, frame, caption, work);
        EXPECT_EQ(result, c.expected) << c.what;
        const int clientWidth = result.width() - frame.horizontal;
        const int bandHeight = result.height() - frame.vertical - caption;
        // Whole pixels cannot hold the ratio exactly: the narrowest case has a band of 1, scaled
        // to 1.7, against a width of 1.
        EXPECT_NEAR(bandHeight * 1008.0 / 592.0, clientWidth, 1.0) << c.what;
    }
}

TEST(TabletRule, DraggedEdgeIsReadFromTheSidesThatMoved) {
    const Rect before{100, 100, 900, 600};
    struct Case {
        Rect after;
        SizingEdge expected;
    };
    // When both sides of an axis change, the window was moved or restored rather than stretched,
    // and Right is the fallback, as it is when nothing changed.
    const Case cases[] = {
        {{60, 100, 900, 600}, SizingEdge::Left},
        {{100, 100, 950, 600}, SizingEdge::Right},
        {{100, 80, 900, 600}, SizingEdge::Top},
        {{100, 100, 900, 640}, SizingEdge::Bottom},
        {{60, 80, 900, 600}, SizingEdge::TopLeft},
        {{100, 80, 950, 600}, SizingEdge::TopRight},
        {{60, 100, 900, 640}, SizingEdge::BottomLeft},
        {{100, 100, 950, 640}, SizingEdge::BottomRight},
        {{150, 120, 950, 620}, SizingEdge::Right},  // moved
        {{0, 0, 1920, 1040}, SizingEdge::Right},    // restored or maximised
        {before, SizingEdge::Right},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::draggedEdge(before, c.after), c.expected)
            << c.after.left << "," << c.after.top << "," << c.after.right << "," << c.after.bottom;
    }
}

TEST(TabletRule, WorkWidthLimitsAPortraitScreen) {
    const pole::WindowFrame frame{16, 39};
    const Rect work{0, 0, 800, 1280};
    const Rect result = pole::constrainTabletRect({0, 0, 2000, 900}, SizingEdge::Right, frame, 34, work);
    EXPECT_EQ(result.width(), 800);
    EXPECT_EQ(result.height(), 460 + 34 + 39);  // 784 * 592 / 1008 = 460.44
}

TEST(TabletRule, CaptionAndMulDivRound) {
    EXPECT_EQ(pole::tabletCaptionHeight(144), 51);
    EXPECT_EQ(pole::tabletCaptionHeight(120), 43);  // 42.5 rounds up
    // Halves round away from zero: -2.5 gives -3.
    EXPECT_EQ(pole::mulDiv(-5, 1, 2), -3);
}

TEST(StartupGeometry, CentresTheHandheldClientInTheWorkArea) {
    struct Case {
        Rect work;
        unsigned dpi;
        pole::WindowFrame frame;
        Rect expected;
    };
    // At 96 DPI the client is 390 x 844, or 406 x 883 with the frame, so the left is (1920 - 406)
    // / 2 = 757. A size beyond the work area is cut to it.
    const Case cases[] = {
        {{0, 0, 1920, 1040}, 96, {16, 39}, {757, 78, 1163, 961}},
        {{0, 0, 2880, 1600}, 144, {0, 0}, {1147, 167, 1732, 1433}},  // 585 x 1266 at 144 DPI
        {{100, 0, 1380, 700}, 96, {16, 39}, {537, 0, 943, 700}},    // lower than the work area allows
        {{0, 0, 300, 900}, 96, {-4, -4}, {0, 28, 300, 872}},        // no negative frame, narrower work
    };
    for (const Case& c : cases) EXPECT_EQ(pole::startupWindowRect(c.work, c.dpi, c.frame), c.expected);
    try {
        // Left equals right, so the work area has no width.
        pole::startupWindowRect({10, 0, 10, 800}, 96, {});
        FAIL() << "empty work area accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid startup display geometry.");
    }
}

}  // namespace
