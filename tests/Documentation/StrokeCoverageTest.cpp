#include "Documentation/StrokeCoverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using pole::CanvasPoint;
using pole::StrokeCoverage;

// Distance from a pixel centre to the nearest point of the polyline, the
// slow and obvious way.
double distanceToStroke(double x, double y, const std::vector<CanvasPoint>& points) {
    double best = std::hypot(x - points[0].x, y - points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double ax = points[i - 1].x, ay = points[i - 1].y;
        const double dx = points[i].x - ax, dy = points[i].y - ay;
        const double length = dx * dx + dy * dy;
        const double t = length > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

int expectedCoverage(double x, double y, const std::vector<CanvasPoint>& points, float width) {
    const double coverage = std::clamp(width / 2.0 + 0.5 - distanceToStroke(x, y, points), 0.0, 1.0);
    return static_cast<int>(coverage * 255 + 0.5);
}

struct StrokeShape {
    std::vector<CanvasPoint> points;
    float width;
};

std::vector<StrokeShape> shapes() {
    std::vector<StrokeShape> strokes = {
        {{{64, 64}}, 35},                                    // a dot
        {{{20, 30}, {100, 30}}, 20},                         // level
        {{{30, 10}, {30, 110}}, 9},                          // upright
        {{{20, 20}, {100, 100}, {20, 100}}, 30},             // sharp turn
        {{{40, 60}, {90, 60}, {40, 60.5F}}, 16},             // turning back
        {{{50, 50}, {50, 50}, {50.0002F, 50}, {80, 70}}, 1}, // repeated points, thinnest pen
        {{{64, 64}, {70, 64}}, 200},                         // wider than the square
    };
    std::mt19937 random(24);
    std::uniform_real_distribution<float> place(-10, 138), step(-7, 7), pen(1, 60);
    for (int i = 0; i < 12; ++i) {
        StrokeShape walk{{{place(random), place(random)}}, pen(random)};
        for (int p = 0; p < 30; ++p) walk.points.push_back({walk.points.back().x + step(random), walk.points.back().y + step(random)});
        strokes.push_back(walk);
    }
    return strokes;
}

// Every pixel's coverage is that of its distance from the stroke, within
// float rounding, whatever the stroke's shape.
TEST(StrokeCoverage, MatchesTheDistanceFromEachStroke) {
    for (const auto& [points, width] : shapes()) {
        StrokeCoverage coverage(128);
        coverage.addStroke(points, width);
        int worst = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                worst = std::max(worst, std::abs(coverage.row(y)[x] - expectedCoverage(x + 0.5, y + 0.5, points, width)));
        EXPECT_LE(worst, 1) << points.size() << " points, width " << width;
    }
}

TEST(StrokeCoverage, RowBandsAddUpToTheWhole) {
    const auto strokes = shapes();
    StrokeCoverage whole(128);
    for (const auto& [points, width] : strokes) whole.addStroke(points, width);
    for (int first = 0; first < 128; first += 32) {
        StrokeCoverage band(128, first, 32);
        for (const auto& [points, width] : strokes) band.addStroke(points, width);
        for (int y = first; y < first + 32; ++y)
            for (int x = 0; x < 128; ++x) ASSERT_EQ(band.row(y)[x], whole.row(y)[x]) << x << ',' << y;
    }
    EXPECT_EQ(whole.top(), 0);
    EXPECT_EQ(whole.bottom(), 127);
}

// Strokes laid over strokes: wherever earlier ones already cover every
// pixel, a later one changes nothing, and each pixel keeps the largest
// coverage any stroke gives it, alone. A side that is no multiple of 8
// leaves a short run at the right edge.
TEST(StrokeCoverage, OverdrawnStrokesKeepTheLargestCoverage) {
    constexpr int side = 100;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-20, side + 20), step(-6, 6), pen(1, 45);
    std::vector<StrokeShape> strokes = {
        {{{-10, 50}, {110, 50}}, 70},      // a wide band across, first
        {{{10, 50}, {90, 52}}, 20},        // inside it
        {{{95, 10}, {99, 90}}, 9},         // along the right edge
        {{{99.5F, 40}}, 30},               // a dot on the edge
    };
    for (int i = 0; i < 40; ++i) {
        StrokeShape walk{{{place(random), place(random)}}, pen(random)};
        for (int p = 0; p < 25; ++p) walk.points.push_back({walk.points.back().x + step(random), walk.points.back().y + step(random)});
        strokes.push_back(walk);
    }
    std::vector<int> largest(side * side, 0);
    for (const auto& [points, width] : strokes) {
        StrokeCoverage alone(side);
        alone.addStroke(points, width);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) largest[y * side + x] = std::max<int>(largest[y * side + x], alone.row(y)[x]);
    }
    int whole = 0;
    for (const int rows : {side, 7}) {
        for (int first = 0; first < side; first += rows) {
            const int count = std::min(rows, side - first);
            StrokeCoverage together(side, first, count);
            for (const auto& [points, width] : strokes) together.addStroke(points, width);
            for (int y = first; y < first + count; ++y)
                for (int x = 0; x < side; ++x) {
                    ASSERT_EQ(together.row(y)[x], largest[y * side + x]) << x << ',' << y << " in rows of " << rows;
                    whole += together.row(y)[x] == 255;
                }
        }
    }
    EXPECT_GT(whole, side * side);  // most of the square is wholly covered, both times
}

// The bitmap is blackened only inside the reported rows and columns: they
// hold every covered pixel, with at most a pixel to spare.
TEST(StrokeCoverage, BoundsHoldEveryCoveredPixel) {
    StrokeCoverage empty(128);
    EXPECT_LT(empty.bottom(), empty.top());
    for (const auto& [points, width] : shapes()) {
        StrokeCoverage coverage(128);
        coverage.addStroke(points, width);
        int top = 128, bottom = -1, left = 128, right = -1;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (coverage.row(y)[x] != 0) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        ASSERT_LE(top, bottom);
        EXPECT_TRUE(coverage.top() <= top && coverage.top() >= top - 1) << coverage.top() << " " << top;
        EXPECT_TRUE(coverage.bottom() >= bottom && coverage.bottom() <= bottom + 1) << coverage.bottom() << " " << bottom;
        EXPECT_TRUE(coverage.left() <= left && coverage.left() >= left - 1) << coverage.left() << " " << left;
        EXPECT_TRUE(coverage.right() >= right && coverage.right() <= right + 1) << coverage.right() << " " << right;
    }
}

}  // namespace
