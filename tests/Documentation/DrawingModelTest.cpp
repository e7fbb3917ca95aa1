#include "Documentation/DrawingModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using pole::ui::CanvasPoint;
using pole::ui::clampToDrawingDisc;
using pole::ui::DrawingModel;
using pole::ui::Stroke;

// Expected values were worked out separately in IEEE single precision (the
// clamp) and double precision converted to single (the segment).
TEST(DrawingModel, ClampToDrawingDisc) {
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
        EXPECT_EQ(clamped.x, out.x) << in.x << ',' << in.y;
        EXPECT_EQ(clamped.y, out.y) << in.x << ',' << in.y;
    }
}

struct Segment {
    CanvasPoint to;
    float width;
};

struct SegmentCase {
    const char* name;
    const char* strokesText;
    std::vector<Segment> segments;  // from the state after construction: (0, 0), not inside
    std::vector<Stroke> strokes;
    CanvasPoint lastPoint;  // where the next segment starts
    bool lastInside;        // whether it continues the last stroke
};

// The model after the case's segments.
std::unique_ptr<DrawingModel> drawn(const SegmentCase& test) {
    auto model = std::make_unique<DrawingModel>(test.strokesText, nullptr, pole::decay::Layer{}, std::filesystem::path{});
    for (const auto& [to, width] : test.segments) model->addSegment(to, width);
    return model;
}

// Whether one more segment of the last width, to the centre, extends the
// last stroke rather than starting one.
bool continues(const SegmentCase& test) {
    auto model = drawn(test);
    const std::size_t before = model->strokes().size();
    model->addSegment({512, 512}, test.segments.back().width);
    return model->strokes().size() == before;
}

// Where a segment of a width no case uses, towards `target` inside the disc,
// starts its stroke: the last position when that lies inside, else where the
// line from it enters the disc.
CanvasPoint startTowards(const SegmentCase& test, CanvasPoint target) {
    auto model = drawn(test);
    model->addSegment(target, 1);
    return model->strokes().empty() ? CanvasPoint{-1, -1} : model->strokes().back().points.front();
}

// Where the lines a-b and c-d cross.
std::pair<double, double> crossing(CanvasPoint a, CanvasPoint b, CanvasPoint c, CanvasPoint d) {
    const double rx = double(b.x) - a.x, ry = double(b.y) - a.y, sx = double(d.x) - c.x, sy = double(d.y) - c.y;
    const double t = ((double(c.x) - a.x) * sy - (double(c.y) - a.y) * sx) / (rx * sy - ry * sx);
    return {a.x + t * rx, a.y + t * ry};
}

TEST(DrawingModel, AddSegment) {
    const float justPast12 = std::nextafter(12.0F, 13.0F);
    const SegmentCase cases[] = {
        {"line misses the circle", "", {{{100, -50}, 35}}, {}, {100, -50}, false},
        {"segment short of the disc", "", {{{0, 512}, 35}, {{5, 512}, 35}}, {}, {5, 512}, false},
        {"chord across from outside",
         "",
         {{{0, 300}, 35}, {{1024, 300}, 35}},
         {{{{59.1689072F, 300}, {964.831055F, 300}}, 35}},
         {1024, 300},
         false},
        {"entering then inside",
         "",
         {{{0, 512}, 35}, {{300, 512}, 35}, {{600, 600}, 35}},
         {{{{12, 512}, {300, 512}, {600, 600}}, 35}},
         {600, 600},
         true},
        {"leaving ends on the circle",
         "",
         {{{0, 512}, 35}, {{512, 512}, 35}, {{512, -200}, 35}},
         {{{{12, 512}, {512, 512}, {512, 12}}, 35}},
         {512, -200},
         false},
        {"re-entering starts a stroke",
         "",
         {{{0, 512}, 35}, {{512, 512}, 35}, {{512, -200}, 35}, {{700, 500}, 35}},
         {{{{12, 512}, {512, 512}, {512, 12}}, 35}, {{{569.838623F, 15.3565979F}, {700, 500}}, 35}},
         {700, 500},
         true},
        {"a new width starts a stroke",
         "",
         {{{0, 512}, 35}, {{512, 512}, 35}, {{520, 530}, 70}},
         {{{{12, 512}, {512, 512}}, 35}, {{{512, 512}, {520, 530}}, 70}},
         {520, 530},
         true},
        {"a move under 1e-6 adds nothing",
         "",
         {{{0, 512}, 35}, {{12, 512}, 35}, {{justPast12, 512}, 35}},
         {{{{12, 512}, {12, 512}}, 35}},
         {justPast12, 512},
         true},
        {"a longer one does",
         "",
         {{{0, 512}, 35}, {{12, 512}, 35}, {{12.5F, 512}, 35}},
         {{{{12, 512}, {12, 512}, {12.5F, 512}}, 35}},
         {12.5F, 512},
         true},
        {"a stroke read from text is not continued",
         "35|512,512 ;",
         {{{0, 512}, 35}, {{300, 512}, 35}},
         {{{{512, 512}}, 35}, {{{12, 512}, {300, 512}}, 35}},
         {300, 512},
         true},
        {"a computed exit point is clamped",
         "",
         {{{0, 512}, 35}, {{700, 700}, 35}, {{1000, 1000}, 35}},
         {{{{12.0104046F, 515.225647F}, {700, 700}, {865.553345F, 865.553345F}}, 35}},
         {1000, 1000},
         false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(drawn(test)->strokes(), test.strokes) << test.name;
        EXPECT_EQ(continues(test), test.lastInside) << test.name;
        // Two segments to inside points start from the last position, or
        // on the two lines from it into the disc.
        const CanvasPoint centre{512, 512};
        const double away = std::hypot(test.lastPoint.x - 512.0, test.lastPoint.y - 512.0);
        const CanvasPoint aside = away < 1 ? CanvasPoint{812, 512}
                                           : CanvasPoint{float(512 - 400 * (test.lastPoint.y - 512) / away),
                                                         float(512 + 400 * (test.lastPoint.x - 512) / away)};
        const CanvasPoint first = startTowards(test, centre), second = startTowards(test, aside);
        if (first == second) {
            EXPECT_EQ(first, test.lastPoint) << test.name;
        } else {
            const auto [x, y] = crossing(first, centre, second, aside);
            EXPECT_NEAR(x, test.lastPoint.x, 0.001) << test.name;
            EXPECT_NEAR(y, test.lastPoint.y, 0.001) << test.name;
        }
    }
}

// A model whose change callback records every text it receives.
struct Recorded {
    std::vector<std::string> reports;
    DrawingModel model;

    explicit Recorded(const std::string& text = "")
        : model(text, [this](std::string strokes) { reports.push_back(std::move(strokes)); }, {}, {}) {}

    // The brush width a tap at (600, 600) is drawn with, from its report.
    std::string tappedWidth() {
        const std::size_t before = reports.size();
        if (!model.press(1, {600, 600}) || !model.release(1, {600, 600}) || reports.size() != before + 1) return {};
        const std::string& text = reports.back();
        const std::size_t last = text.rfind(';', text.size() - 2);
        const std::string tap = text.substr(last == std::string::npos ? 0 : last + 1);
        return tap.ends_with("|600,600 ;") ? tap.substr(0, tap.find('|')) : std::string();
    }
};

TEST(DrawingModel, ConstructionReadsTheTextAndCallsNothing) {
    Recorded drawing("35|1024,1024 ;70|600,600 ;");
    EXPECT_TRUE(drawing.reports.empty());
    EXPECT_EQ(drawing.model.strokes(),
              (std::vector<Stroke>{{{{865.553406F, 865.553406F}}, 35}, {{{600, 600}}, 70}}));
    EXPECT_FALSE(drawing.model.drawing());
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
    EXPECT_TRUE(drawing.model.release(7, {540, 500}));
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|500,500 520,500 540,500 ;"});
}

TEST(DrawingModel, DragOutAndBackReportsOnceWithBothStrokes) {
    Recorded drawing;
    ASSERT_TRUE(drawing.model.press(1, {512, 512}));
    drawing.model.move(1, {512, -200});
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
    EXPECT_FALSE(drawing.model.move(1, {530, 512}));
    EXPECT_FALSE(drawing.model.release(1, {530, 512}));
    EXPECT_EQ(drawing.reports.size(), 1U);

    ASSERT_TRUE(drawing.model.press(1, {600, 600}));
    drawing.model.release(1, {600, 600});
    EXPECT_EQ(drawing.reports.back(), "35|512,512 520,512 ;70|600,600 ;");

    const struct {
        float asked, taken;
    } widths[] = {{69.9F, 35}, {70, 70}, {4, 35}, {70.5F, 35}, {35, 35}};
    for (const auto& [asked, taken] : widths) {
        const std::size_t reported = drawing.reports.size();
        drawing.model.setBrushWidth(asked);
        EXPECT_EQ(drawing.reports.size(), reported) << asked << ": no stroke was in progress";
        EXPECT_EQ(drawing.tappedWidth(), std::to_string(static_cast<int>(taken))) << asked;
    }
}

TEST(DrawingModel, CaptureLossEndsTheStrokeOnce) {
    Recorded drawing;
    ASSERT_TRUE(drawing.model.press(1, {512, 512}));
    drawing.model.move(1, {530, 512});
    drawing.model.captureLost();
    drawing.model.captureLost();
    EXPECT_FALSE(drawing.model.release(1, {540, 512}));
    EXPECT_EQ(drawing.reports, std::vector<std::string>{"35|512,512 530,512 ;"});
}

TEST(DrawingModel, ClearReportsTheEmptyTextOnce) {
    Recorded empty;
    empty.model.clear();
    EXPECT_EQ(empty.reports, std::vector<std::string>{""});

    Recorded drawing("35|512,512 ;");
    ASSERT_TRUE(drawing.model.press(1, {600, 600}));
    drawing.model.clear();
    drawing.model.captureLost();
    EXPECT_EQ(drawing.reports, std::vector<std::string>{""});
    EXPECT_TRUE(drawing.model.strokes().empty());
    EXPECT_FALSE(drawing.model.drawing());
}

}  // namespace
