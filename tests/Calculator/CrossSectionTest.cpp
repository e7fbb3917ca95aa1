/*
 * Checks the outlines drawn for decay areas on a pole's cross-section. crossSectionGeometry turns
 * an input into one polygon for each area it accepts, in input order and scaled so that the pole's
 * radius is 1. The separate outline functions take a radius and answer in inches. calculatorLayer
 * arrives at the same polygons from the text saved in a record, provided the record's flag is set.
 * East is positive x and south is positive y, so north has negative y.
 */
#include "Calculator/CrossSection.h"

#include "Calculator/CalculatorState.h"
#include "Records/Inspection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using namespace pole::decay;
using norv::test::refusalOf;

using std::numbers::pi;
// Radius in inches of a 40-inch circumference, about 6.366; dividing inches by it gives the scaled
// lengths expected below.
const double r40 = 40 / (2 * pi);

double lengthOf(const Point& point) { return std::hypot(point.x, point.y); }

// Averages the vertices, which gives the circle's centre only if they are evenly spread. An empty
// polygon would divide by zero, so callers assert the size first.
Point centreOf(const Polygon& polygon) {
    Point sum;
    for (const auto& point : polygon) sum = {sum.x + point.x, sum.y + point.y};
    const auto count = static_cast<double>(polygon.size());
    return {sum.x / count, sum.y / count};
}

TEST(CrossSection, CircularOutlinesSitInsideTheirShell) {
    struct Case {
        const char* name;
        Area area;
        Point centre;
        double radius;
    };
    // A void 4 in wide under 1 in of shell has its centre 1 + 2 in below the surface: (6.366 - 3)
    // / 6.366 = 0.529 from the pole's centre, towards its side.
    const Case cases[] = {
        {"heart rot inside a 2 in shell", {3, 20, 0, 4, 'N'}, {0, 0}, (r40 - 2) / r40},
        {"enclosed void 4 in, 1 in shell, south", {2, 40, 10, 4, 'S'}, {0, (r40 - 1 - 2) / r40}, 2 / r40},
        {"enclosed void 4 in, 1 in shell, west", {2, 40, 10, 4, 'W'}, {-(r40 - 1 - 2) / r40, 0}, 2 / r40},
    };
    for (const auto& c : cases) {
        const auto layer = crossSectionGeometry(Input{40, false, {c.area}});
        ASSERT_EQ(layer.size(), 1u) << c.name;
        ASSERT_EQ(layer[0].size(), 180u) << c.name;
        for (const auto& point : layer[0])
            ASSERT_NEAR(std::hypot(point.x - c.centre.x, point.y - c.centre.y), c.radius, 1e-9) << c.name;
        // Points bunched on one arc would pass the distance check above; their mean lands on the
        // centre only when they go evenly all the way round.
        const auto centre = centreOf(layer[0]);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-9) << c.name;
        EXPECT_NEAR(centre.y, c.centre.y, 1e-9) << c.name;
    }
}

TEST(CrossSection, ExteriorPocketLiesOnItsSide) {
    struct Case {
        char side;
        // The member pointer and sign turn each side into a positive distance outward, so one set
        // of expectations serves all four.
        double Point::*axis;
        double sign;
    };
    const Case cases[] = {{'N', &Point::y, -1}, {'S', &Point::y, 1}, {'E', &Point::x, 1}, {'W', &Point::x, -1}};
    for (const auto& c : cases) {
        const auto layer = crossSectionGeometry(Input{40, false, {{1, 30, 20, 4, c.side}}});
        ASSERT_EQ(layer.size(), 1u) << c.side;
        ASSERT_EQ(layer[0].size(), 242u) << c.side;
        for (const auto& point : layer[0]) EXPECT_GT(c.sign * (point.*c.axis), 0.5) << c.side;
        // The chord is 3 in wide and the deepest point 2 in below it.
        const double chord = std::sqrt(r40 * r40 - 1.5 * 1.5);
        // Index 181 is the middle of the second half of the outline, 121 to 241. The expected
        // value is (6.187 - 2) / 6.366 = 0.658.
        EXPECT_NEAR(c.sign * (layer[0][181].*c.axis), (chord - 2) / r40, 1e-9) << c.side;
        EXPECT_NEAR(lengthOf(layer[0].front()), 1, 1e-9) << c.side;
    }
}

TEST(CrossSection, FullShellRotIsARing) {
    const auto layer = crossSectionGeometry(Input{40, false, {{0, 15, 0, 4, 'E'}}});
    ASSERT_EQ(layer.size(), 1u);
    // The outer arc takes indices 0 to 180 and the inner contour 181 to 361; the loops below rely
    // on this split.
    ASSERT_EQ(layer[0].size(), 362u);
    for (std::size_t i = 0; i < 181; ++i) ASSERT_NEAR(lengthOf(layer[0][i]), 1, 1e-9) << i;
    for (std::size_t i = 181; i < 362; ++i) ASSERT_NEAR(lengthOf(layer[0][i]), 1 - 1.5 / r40, 1e-9) << i;
    // The arc closes on itself: it starts and ends at the west point.
    EXPECT_NEAR(layer[0].front().x, -1, 1e-9);
    EXPECT_NEAR(layer[0][180].x, -1, 1e-9);
}

TEST(CrossSection, PartialShellRotTapersAtItsEnds) {
    // Half coverage on the north side: the arc runs from west over north to east.
    const auto layer = crossSectionGeometry(Input{40, false, {{0, 20, 0, 2, 'N'}}});
    ASSERT_EQ(layer.size(), 1u);
    const auto& outline = layer[0];
    ASSERT_EQ(outline.size(), 362u);
    EXPECT_NEAR(outline[0].x, -1, 1e-9);
    EXPECT_NEAR(outline[90].y, -1, 1e-9);
    EXPECT_NEAR(outline[180].x, 1, 1e-9);
    for (const auto& point : outline) EXPECT_LE(point.y, 1e-9);
    // Inner contour: no depth at the ends, full depth over the middle.
    EXPECT_NEAR(lengthOf(outline[181]), 1, 1e-9);
    EXPECT_NEAR(lengthOf(outline[361]), 1, 1e-9);
    // The inner contour runs backwards, so index 181 + k lies at s = 1 - k / 180 along the arc; k
    // = 90 is the middle.
    EXPECT_NEAR(lengthOf(outline[271]), 1 - 2 / r40, 1e-9);
    EXPECT_NEAR(lengthOf(outline[181 + 36]), 1 - 2 / r40, 1e-9);  // s = 0.8
    EXPECT_GT(lengthOf(outline[181 + 18]), 1 - 2 / r40 + 0.01);   // s = 0.9, in the taper
}

TEST(CrossSection, OnlyValidAreasOfARealInputAreDrawnInsideTheDisc) {
    // Refused areas are skipped without stopping the rest. The point counts show which ones remain
    // and in what order: 242 for the exterior pocket, 180 for a circle, 362 for shell rot.
    const Input input{40,
                      false,
                      {{0, 70, 0, 4, 'N'},  // depth beyond the radius
                       {1, 60, 50, 4, 'S'},
                       {2, 40, 10, 4, 'E'},
                       {1, 30, 20, 4, 'X'},  // no such side
                       {0, 10, 0, 1, 'W'},
                       {3, 25, 0, 4, 'N'}}};
    const auto layer = crossSectionGeometry(input);
    ASSERT_EQ(layer.size(), 4u);
    EXPECT_EQ(layer[0].size(), 242u);
    EXPECT_EQ(layer[1].size(), 180u);
    EXPECT_EQ(layer[2].size(), 362u);
    EXPECT_EQ(layer[3].size(), 180u);
    for (const auto& polygon : layer)
        for (const auto& point : polygon) ASSERT_LE(lengthOf(point), 1 + 1e-12);
}

TEST(CrossSection, NoOriginalGivesNothing) {
    EXPECT_TRUE(crossSectionGeometry(Input{0, false, {{3, 20, 0, 4, 'N'}}}).empty());
    EXPECT_TRUE(crossSectionGeometry(readCalculatorState("")).empty());
}

TEST(CrossSection, OutlinesAreInInches) {
    const Area pocket{1, 40, 10, 4, 'E'};
    const auto outer = exteriorPocketOutline(10, pocket);
    ASSERT_EQ(outer.size(), 242u);
    // A pocket 4 in wide starts 2 in off its axis, so on a radius of 10 its edge lies at sqrt(100
    // - 4) = 9.798.
    EXPECT_NEAR(outer.front().x, std::sqrt(100 - 4), 1e-9);
    EXPECT_NEAR(outer.front().y, -2, 1e-9);
    EXPECT_EQ(shellRotOutline(10, {0, 10, 0, 4, 'N'}).size(), 362u);
    const auto heart = circularPocketOutline(10, {3, 30, 0, 4, 'N'});
    // Shell is measured inward from the surface, so 3 in of it on a radius of 10 leaves a heart of
    // radius 7.
    EXPECT_NEAR(lengthOf(heart[45]), 7, 1e-9);
}

pole::Inspection recordWithLayer(const char* flag, const std::string& input) {
    pole::Inspection record;
    record.fields["calculator_layer"] = flag;
    record.fields["calculator_input"] = input;
    return record;
}

TEST(CrossSection, RecordLayerNeedsExactlyTheFlagOne) {
    const Input input{40, false, {{3, 20, 0, 4, 'N'}}};
    const auto state = writeCalculatorState(input);
    EXPECT_EQ(calculatorLayer(recordWithLayer("1", state)), crossSectionGeometry(input));
    // The flag is compared as exact text, so surrounding spaces or "true" leave the layer empty
    // even though the saved state is valid.
    for (const char* flag : {"0", "", "1 ", " 1", "true"})
        EXPECT_TRUE(calculatorLayer(recordWithLayer(flag, state)).empty()) << '"' << flag << '"';
    EXPECT_TRUE(calculatorLayer(pole::Inspection{}).empty());
}

TEST(CrossSection, DamagedRecordLayerIsRefused) {
    EXPECT_EQ(refusalOf<std::runtime_error>([] { calculatorLayer(recordWithLayer("1", "DWKS1 40 2 0")); }),
              "Unsupported or damaged calculator data.");
    // The same text without the flag is never read.
    EXPECT_TRUE(calculatorLayer(recordWithLayer("0", "DWKS1 40 2 0")).empty());
}

}  // namespace
