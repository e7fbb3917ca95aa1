/*
 * Tests the drawing model without a widget: clamping points to the disc, turning one pointer's
 * press, moves and release into strokes, and reporting the drawing's text. Table cases replay a
 * press and moves on fresh models, then probe the hidden last position by making one further move.
 * The Recorded cases collect the callback's texts, to show that a stroke is reported once however
 * it ends. Coordinates are canvas units, with the disc's centre at (512, 512) and its radius 500.
 */
#include "Documentation/DrawingModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using pole::CanvasPoint;
using pole::clampToDrawingDisc;
using pole::DrawingModel;
using pole::Stroke;

// Expected values were worked out separately in IEEE single precision (the
// clamp) and double precision converted to single (the segment).
TEST(DrawingModel, ClampToDrawingDisc) {
    // A point outside is pulled straight towards the centre until it is 500 away. For (1024, 1024)
    // the offset (512, 512) is 724.077 long; scaled by 500 / 724.077 it becomes 353.553 each way,
    // which gives 865.553.
    const struct {
        CanvasPoint in, out;
    } cases[] = {
        {{1024, 1024}, {865.553406F, 865.553406F}},
        {{0, 0}, {158.446594F, 158.446594F}},
        {{512, 0}, {512, 12}},
        {{1012, 512}, {1012, 512}},  // on the circle: unchanged
        {{1012.0001F, 512}, {1012, 512}},
        {{600, 700}, {600, 700}},
        {{100.3F, 37.7F}, {184.243866F, 134.407745F}},
        {{13, 400}, {24.1376038F, 402.499817F}},
        {{1023.5F, 2.25F}, {866.158691F, 159.052979F}},
    };
    for (const auto& [in, out] : cases) {
        const CanvasPoint clamped = clampToDrawingDisc(in);
        // Exact comparison, so a change in the order or precision of the clamp's arithmetic can
        // fail here even if the result looks the same.
        EXPECT_EQ(clamped.x, out.x) << in.x << ',' << in.y;
        EXPECT_EQ(clamped.y, out.y) << in.x << ',' << in.y;
    }
}

// One table row: the text and input a model is given, and the state expected afterwards. The brush
// width is not set, so the strokes drawn here are 35 wide.
struct StrokeCase {
    const char* name;
    const char* strokesText;
    CanvasPoint press;
    std::vector<CanvasPoint> moves;  // of the pressed pointer, still down after them
    // The whole drawing expected, including strokes read from `strokesText`.
    std::vector<Stroke> strokes;
    CanvasPoint lastPoint;  // where the next move starts
    bool lastInside;        // whether it continues the last stroke
};

// The model after the case's press and moves.
std::unique_ptr<DrawingModel> drawn(const StrokeCase& test) {
    // No callback is given, since these cases look at the strokes themselves. The pointer stays
    // down on return, so the helpers below can add a further move.
    auto model = std::make_unique<DrawingModel>(test.strokesText, nullptr, pole::decay::Layer{}, std::filesystem::path{});
    EXPECT_TRUE(model->press(1, test.press)) << test.name;
    // A move of the drawing pointer returns true even when it adds nothing, as when both its ends
    // lie above the disc.
    for (const CanvasPoint& to : test.moves) EXPECT_TRUE(model->move(1, to)) << test.name;
    return model;
}

// Whether one more move, to the centre, extends the last stroke rather than
// starting one.
bool continues(const StrokeCase& test) {
    auto model = drawn(test);
    const std::size_t before = model->strokes().size();
    model->move(1, {512, 512});
    // From inside, the line to the centre joins the last stroke and the count stays; from outside
    // it enters the disc and adds a stroke.
    return model->strokes().size() == before;
}

// Where one more move, towards `target` inside the disc, is drawn from: the
// last position when that lies inside, else where the line from it enters
// the disc.
CanvasPoint startTowards(const StrokeCase& test, CanvasPoint target) {
    // A fresh model for each probe, because the extra move changes the position being looked for.
    auto model = drawn(test);
    const std::size_t before = model->strokes().size();
    model->move(1, target);
    const std::vector<Stroke>& strokes = model->strokes();
    // One stroke more means the line came in from outside, and its first point is where it
    // entered.
    if (strokes.size() > before) return strokes.back().points.front();
    const std::vector<CanvasPoint>& points = strokes.back().points;
    // Otherwise the target was appended to the last stroke, so the start is the point before it.
    // (-1, -1) stands for no such point and matches no row's last position.
    return points.size() < 2 ? CanvasPoint{-1, -1} : points[points.size() - 2];
}

// Where the lines a-b and c-d cross.
std::pair<double, double> crossing(CanvasPoint a, CanvasPoint b, CanvasPoint c, CanvasPoint d) {
    // Solves a + t * r = c + u * s for t with cross products. For a (0, 0), b (2, 2), c (0, 2), d
    // (2, 0), t is -4 / -8 = 0.5, giving (1, 1). The lines must not be parallel, or the divisor is
    // zero.
    const double rx = double(b.x) - a.x, ry = double(b.y) - a.y, sx = double(d.x) - c.x, sy = double(d.y) - c.y;
    const double t = ((double(c.x) - a.x) * sy - (double(c.y) - a.y) * sx) / (rx * sy - ry * sx);
    return {a.x + t * rx, a.y + t * ry};
}

// The pointer's moves draw only inside the disc: leaving it ends the line on
// the circle, and coming back starts a new stroke where the line enters.
TEST(DrawingModel, MovesDrawInsideTheDisc) {
    // The next float above 12 is about 9.5e-7 away, just under the 1e-6 that a move must reach to
    // add a point.
    const float justPast12 = std::nextafter(12.0F, 13.0F);
    // In the chord case y = 300 is 212 above the centre, so the circle is met sqrt(500² - 212²) =
    // 452.831 to either side, at x = 59.169 and 964.831. The second move has both ends outside yet
    // draws the whole chord as a stroke of its own.
    const StrokeCase cases[] = {
        {"a line past the disc", "", {512, 512}, {{512, -200}, {1100, -200}}, {{{{512, 512}, {512, 12}}, 35}},
         {1100, -200}, false},
        {"a move short of the disc", "", {512, 512}, {{512, -200}, {512, -50}}, {{{{512, 512}, {512, 12}}, 35}},
         {512, -50}, false},
        {"a chord across from outside",
         "",
         {100, 300},
         {{0, 300}, {1024, 300}},
         {{{{100, 300}, {59.1689072F, 300}}, 35}, {{{59.1689072F, 300}, {964.831055F, 300}}, 35}},
         {1024, 300},
         false},
        {"moves inside", "", {300, 512}, {{600, 600}}, {{{{300, 512}, {600, 600}}, 35}}, {600, 600}, true},
        {"leaving ends on the circle", "", {512, 512}, {{512, -200}}, {{{{512, 512}, {512, 12}}, 35}}, {512, -200},
         false},
        {"re-entering starts a stroke",
         "",
         {512, 512},
         {{512, -200}, {700, 500}},
         {{{{512, 512}, {512, 12}}, 35}, {{{569.838623F, 15.3565979F}, {700, 500}}, 35}},
         {700, 500},
         true},
        {"a move under 1e-6 adds nothing", "", {12.5F, 512}, {{12, 512}, {justPast12, 512}},
         {{{{12.5F, 512}, {12, 512}}, 35}}, {justPast12, 512}, true},
        {"a longer one does", "", {12.5F, 512}, {{12, 512}, {12.5F, 512}},
         {{{{12.5F, 512}, {12, 512}, {12.5F, 512}}, 35}}, {12.5F, 512}, true},
        {"a stroke read from text is not continued", "35|512,512 ;", {12, 512}, {{300, 512}},
         {{{{512, 512}}, 35}, {{{12, 512}, {300, 512}}, 35}}, {300, 512}, true},
        {"a computed exit point is clamped", "", {700, 700}, {{1000, 1000}},
         {{{{700, 700}, {865.553345F, 865.553345F}}, 35}}, {1000, 1000}, false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(drawn(test)->strokes(), test.strokes) << test.name;
        EXPECT_EQ(continues(test), test.lastInside) << test.name;
        // Two moves to inside points start from the last position, or on
        // the two lines from it into the disc.
        const CanvasPoint centre{512, 512};
        const double away = std::hypot(test.lastPoint.x - 512.0, test.lastPoint.y - 512.0);
        // A second target 400 from the centre, at right angles to the last position, so that the
        // two probe lines differ in direction. For (512, -200), `away` is 712 and the target is
        // (912, 512). A last position at the centre has no direction, so a fixed point is used.
        const CanvasPoint aside = away < 1 ? CanvasPoint{812, 512}
                                           : CanvasPoint{float(512 - 400 * (test.lastPoint.y - 512) / away),
                                                         float(512 + 400 * (test.lastPoint.x - 512) / away)};
        const CanvasPoint first = startTowards(test, centre), second = startTowards(test, aside);
        // Equal starts mean the last position was inside and is itself the start. Otherwise the
        // two entry points differ, and their lines, extended backwards, meet at the last position
        // outside.
        const auto [x, y] = first == second ? std::pair<double, double>(first.x, first.y)
                                            : crossing(first, centre, second, aside);
        // Entry points are rounded to float and the lines extended from them, so a small tolerance
        // is needed.
        EXPECT_NEAR(x, test.lastPoint.x, 0.001) << test.name;
        EXPECT_NEAR(y, test.lastPoint.y, 0.001) << test.name;
    }
}

// A model whose change callback records every text it receives.
struct Recorded {
    // Declared before the model, so it exists before the callback can run and outlives it. The
    // callback keeps `this`, so a Recorded must stay where it was built.
    std::vector<std::string> reports;
    DrawingModel model;

    explicit Recorded(const std::string& text = "")
        : model(text, [this](std::string strokes) { reports.push_back(std::move(strokes)); }, {}, {}) {}

    // The brush width a tap at (600, 600) is drawn with, from its report.
    std::string tappedWidth() {
        // The tap adds a dot to the drawing and one report. An empty result means that the tap was
        // refused or that not exactly one report came.
        const std::size_t before = reports.size();
        if (!model.press(1, {600, 600}) || !model.release(1, {600, 600}) || reports.size() != before + 1) return {};
        const std::string& text = reports.back();
        // Starts before the text's final ';' to find the one ending the previous stroke. From
        // "35|512,512 520,512 ;70|600,600 ;" this leaves "70|600,600 ;" and so "70". With a single
        // stroke nothing is found and the whole text is used.
        const std::size_t last = text.rfind(';', text.size() - 2);
        const std::string tap = text.substr(last == std::string::npos ? 0 : last + 1);
        return tap.ends_with("|600,600 ;") ? tap.substr(0, tap.find('|')) : std::string();
    }
};

TEST(DrawingModel, ConstructionReadsTheTextAndCallsNothing) {
    Recorded drawing("35|1024,1024 ;70|600,600 ;");
    EXPECT_TRUE(drawing.reports.empty());
    // The point (1024, 1024) is clamped to the circle while the text is read.
    EXPECT_EQ(drawing.model.strokes(),
              (std::vector<Stroke>{{{{865.553406F, 865.553406F}}, 35}, {{{600, 600}}, 70}}));
    EXPECT_FALSE(drawing.model.drawing());
    // The last stroke read is 70 wide, but the brush does not take its width from the text.
    EXPECT_EQ(drawing.tappedWidth(), "35");
}

TEST(DrawingModel, TapGivesOneDot) {
    Recorded drawing;
    EXPECT_TRUE(drawing.model.press(1, {512, 512}));
    EXPECT_TRUE(drawing.model.release(1, {512, 512}));
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|512,512 ;"});
}

TEST(DrawingModel, PressesThatStartNothing) {
    Recorded drawing;
    // 501.5 from the centre, so just outside the radius of 500.
    EXPECT_FALSE(drawing.model.press(1, {512, 10.5F}));  // on the ring's outer half
    EXPECT_FALSE(drawing.model.press(1, {1, 1}));
    EXPECT_FALSE(drawing.model.drawing());
    EXPECT_FALSE(drawing.model.release(1, {512, 512}));
    EXPECT_TRUE(drawing.model.strokes().empty());
    EXPECT_TRUE(drawing.reports.empty());
}

TEST(DrawingModel, SecondPointerIsIgnored) {
    Recorded drawing;
    ASSERT_TRUE(drawing.model.press(7, {500, 500}));
    EXPECT_FALSE(drawing.model.press(8, {600, 600}));
    EXPECT_FALSE(drawing.model.move(8, {650, 650}));
    EXPECT_FALSE(drawing.model.release(8, {650, 650}));
    EXPECT_TRUE(drawing.model.move(7, {520, 500}));
    // The release position differs from the last move and becomes the stroke's third point.
    EXPECT_TRUE(drawing.model.release(7, {540, 500}));
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|500,500 520,500 540,500 ;"});
}

TEST(DrawingModel, DragOutAndBackReportsOnceWithBothStrokes) {
    Recorded drawing;
    ASSERT_TRUE(drawing.model.press(1, {512, 512}));
    drawing.model.move(1, {512, -200});
    // Still outside, so nothing is drawn, but the way back now starts here: the line to (700, 500)
    // enters near (457.49, 14.98).
    drawing.model.move(1, {300, -300});
    drawing.model.move(1, {700, 500});
    EXPECT_TRUE(drawing.reports.empty());
    drawing.model.release(1, {700, 500});
    // The point clamped onto the edge is written a thousandth inside, so that
    // it reads back where it was written.
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|512,512 512,12 ;35|457.49,14.9812 700,500 ;"});
}

TEST(DrawingModel, BrushChangeEndsTheStroke) {
    Recorded drawing;
    ASSERT_TRUE(drawing.model.press(1, {512, 512}));
    drawing.model.move(1, {520, 512});
    drawing.model.setBrushWidth(70);
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|512,512 520,512 ;"});
    // Pointer 1 is still down but no longer holds a stroke; it has to press again to draw.
    EXPECT_FALSE(drawing.model.move(1, {530, 512}));
    EXPECT_FALSE(drawing.model.release(1, {530, 512}));
    EXPECT_EQ(drawing.reports.size(), 1U);

    ASSERT_TRUE(drawing.model.press(1, {600, 600}));
    drawing.model.release(1, {600, 600});
    EXPECT_EQ(drawing.reports.back(), "35|512,512 520,512 ;70|600,600 ;");

    // Exactly 70 selects the wide brush; the other values asked for here, even 69.9 and 70.5, give
    // 35.
    const struct {
        float asked, taken;
    } widths[] = {{69.9F, 35}, {70, 70}, {4, 35}, {70.5F, 35}, {35, 35}};
    for (const auto& [asked, taken] : widths) {
        const std::size_t reported = drawing.reports.size();
        drawing.model.setBrushWidth(asked);
        EXPECT_EQ(drawing.reports.size(), reported) << asked << ": no stroke was in progress";
        // The cast matters: to_string of a float would give "35.000000" instead of "35".
        EXPECT_EQ(drawing.tappedWidth(), std::to_string(static_cast<int>(taken))) << asked;
    }
}

TEST(DrawingModel, CaptureLossEndsTheStrokeOnce) {
    Recorded drawing;
    ASSERT_TRUE(drawing.model.press(1, {512, 512}));
    drawing.model.move(1, {530, 512});
    drawing.model.captureLost();
    // The second call finds no stroke in progress and must stay silent.
    drawing.model.captureLost();
    EXPECT_FALSE(drawing.model.release(1, {540, 512}));
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|512,512 530,512 ;"});
}

TEST(DrawingModel, ClearReportsTheEmptyTextOnce) {
    Recorded empty;
    // Clearing reports even when there was nothing to remove.
    empty.model.clear();
    EXPECT_EQ(empty.reports, std::vector<std::string>{""});

    Recorded drawing("35|512,512 ;");
    ASSERT_TRUE(drawing.model.press(1, {600, 600}));
    // Clearing in mid-stroke drops that stroke too, so the capture loss after it has nothing left
    // to end or report.
    drawing.model.clear();
    drawing.model.captureLost();
    EXPECT_EQ(drawing.reports, std::vector<std::string>{""});
    EXPECT_TRUE(drawing.model.strokes().empty());
    EXPECT_FALSE(drawing.model.drawing());
}

}  // namespace
