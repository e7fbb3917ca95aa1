/*
 * Drives a Drawing's canvas widget with synthetic mouse, touch and pen events and checks its
 * strokes, its reported texts and its painted pixels. The CanvasTest cases share a fixture that
 * shows the canvas in a window; a callback appends the reported texts to a list, and the window
 * counts the presses it is passed. Events go in as widget pixels while the expected texts are in
 * canvas units, so 156 becomes 156 * 1024 / 224 = 713.143. A stroke is reported when it ends, not
 * while it is drawn, and the report holds the whole drawing so far.
 */
#include "Documentation/StrokeText.h"
#include "Documentation/ui/Drawing.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pole::CanvasPoint;
using pole::ui::Drawing;
using pole::Stroke;

// A window that records the mouse presses its canvas leaves to it.
class Host : public QWidget {
public:
    int presses = 0;

protected:
    // Qt passes an ignored mouse press on to the parent widget, so a press counted here is one the
    // canvas did not accept.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

QPointingDevice* touchScreen() {
    // Created at the first call and then shared, so the events of one touch sequence come from the
    // same device.
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A drawing whose 224 x 224 canvas sits in a shown window: one widget pixel
// is 1024 / 224 canvas units, so (112, 112) is the disc's centre.
struct CanvasTest : ::testing::Test {
    std::vector<std::string> reports;
    Host window;
    // Declared last and so destroyed first, while the window holding its canvas and the list its
    // callback writes to still exist.
    std::unique_ptr<Drawing> drawing;

    CanvasTest() {
        window.resize(300, 300);
        auto* layout = new QVBoxLayout(&window);
        drawing = std::make_unique<Drawing>(
            "", [this](std::string text) { reports.push_back(std::move(text)); }, pole::decay::Layer{},
            std::filesystem::path());
        // The fixed size keeps the layout from stretching the canvas in the larger window, which
        // would change the scale the expected coordinates rely on.
        canvas()->setFixedSize(224, 224);
        layout->addWidget(canvas());
        window.show();
        // An ASSERT macro returns from its function with an expression, which a constructor does
        // not allow, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget* canvas() const { return drawing->root(); }
    QImage shown() const { return canvas()->grab().toImage(); }
    // Paint is dark on a white ground, so a grey level below 64 of 255 means that paint covers the
    // pixel.
    bool dark(QPoint at) const { return qGray(shown().pixel(at)) < 64; }
};

// Qt's event loop keeps running during the wait of up to 3 seconds, so events from the window
// system can arrive.
bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 3000); }

// In canvas units. The disc has radius 500, so a result of 500 means the point lies on the circle.
float distanceFromCentre(CanvasPoint point) { return std::hypot(point.x - 512.0F, point.y - 512.0F); }

TEST_F(CanvasTest, MouseStrokeInCanvasUnits) {
    EXPECT_EQ(canvas()->accessibleName(), "Groundline drawing");
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    QTest::mouseMove(canvas(), QPoint(156, 112));
    EXPECT_TRUE(reports.empty());
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(156, 112));

    // The release is at the place of the last move and so adds no third point.
    EXPECT_EQ(reports, std::vector<std::string>{"35|512,512 713.143,512 ;"});
    EXPECT_TRUE(dark({112, 112}));
    EXPECT_TRUE(dark({150, 112}));
    // The line is 35 units wide, about 7.7 pixels, so 38 pixels below it the canvas is still
    // blank.
    EXPECT_FALSE(dark({112, 150}));
    EXPECT_FALSE(dark({1, 1}));
    EXPECT_EQ(window.presses, 0);
}

TEST_F(CanvasTest, PressOutsideTheDiscIsLeftToTheParent) {
    // This is about (9, 9) in canvas units, some 711 from the centre and so well outside the
    // radius of 500.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(canvas(), QPoint(112, 112));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    // The right button starts nothing even at the centre; this is the second press the window
    // counts.
    QTest::mousePress(canvas(), Qt::RightButton, {}, QPoint(112, 112));
    QTest::mouseRelease(canvas(), Qt::RightButton, {}, QPoint(112, 112));
    EXPECT_EQ(window.presses, 2);
    EXPECT_TRUE(drawing->strokes().empty());
    EXPECT_TRUE(reports.empty());
}

void expectTwoStrokesAcrossTheEdge(const Drawing& drawing, const std::vector<std::string>& reports) {
    // Stops here on a wrong count, because the next lines index both strokes.
    ASSERT_EQ(drawing.strokes().size(), 2U);
    EXPECT_NEAR(distanceFromCentre(drawing.strokes()[0].points.back()), 500, 0.01);
    EXPECT_NEAR(distanceFromCentre(drawing.strokes()[1].points.front()), 500, 0.01);
    EXPECT_EQ(reports, std::vector<std::string>{pole::strokesText(drawing.strokes())});
}

TEST_F(CanvasTest, MouseStrokeCrossingTheEdgeBecomesTwo) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    QTest::mouseMove(canvas(), QPoint(112, -30));  // outside the canvas: still delivered
    QTest::mouseMove(canvas(), QPoint(60, -40));
    // The way back is a line from (60, -40), the last position outside, so the second stroke does
    // not begin where the first one ended.
    QTest::mouseMove(canvas(), QPoint(180, 112));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(180, 112));
    expectTwoStrokesAcrossTheEdge(*drawing, reports);
}

TEST_F(CanvasTest, TouchStrokeCrossingTheEdgeBecomesTwo) {
    // The temporary sequence sends its touch event when it is destroyed, at the end of the
    // statement, so each statement here is one event.
    QTest::touchEvent(canvas(), touchScreen()).press(0, QPoint(112, 112));
    QTest::touchEvent(canvas(), touchScreen()).move(0, QPoint(112, -30));
    QTest::touchEvent(canvas(), touchScreen()).move(0, QPoint(180, 112));
    EXPECT_TRUE(reports.empty());
    QTest::touchEvent(canvas(), touchScreen()).release(0, QPoint(180, 112));
    expectTwoStrokesAcrossTheEdge(*drawing, reports);
    EXPECT_EQ(window.presses, 0);  // no mouse press was made up from the touch
}

TEST_F(CanvasTest, SecondPointerIsIgnored) {
    QTest::touchEvent(canvas(), touchScreen()).press(0, QPoint(112, 112));
    // Point 0 is still down, so it is listed as stationary in the event that brings point 1.
    QTest::touchEvent(canvas(), touchScreen()).stationary(0).press(1, QPoint(60, 150));
    QTest::touchEvent(canvas(), touchScreen()).move(0, QPoint(134, 112)).move(1, QPoint(70, 160));
    // This place is inside the disc: the press would start a stroke if the touch were not already
    // drawing one.
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(80, 80));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(80, 80));
    QTest::touchEvent(canvas(), touchScreen()).stationary(0).release(1, QPoint(70, 160));
    EXPECT_TRUE(reports.empty());
    // No move went to this position before, so the release itself supplies the third point,
    // 713.143.
    QTest::touchEvent(canvas(), touchScreen()).release(0, QPoint(156, 112));

    EXPECT_EQ(reports, std::vector<std::string>{"35|512,512 612.571,512 713.143,512 ;"});
}

TEST_F(CanvasTest, PenStroke) {
    QPointingDevice pen(QStringLiteral("pen"), 41, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    // Sends one pen event and tells whether the canvas accepted it. A move names no changed
    // button, while `buttons` gives those held after the event, so a release passes none.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, at, canvas()->mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, {},
                           type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, buttons);
        QApplication::sendEvent(canvas(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(send(QEvent::TabletPress, {1, 1}, Qt::LeftButton));  // outside the disc
    EXPECT_FALSE(send(QEvent::TabletRelease, {1, 1}, Qt::NoButton));
    EXPECT_TRUE(send(QEvent::TabletPress, {112, 112}, Qt::LeftButton));
    EXPECT_TRUE(send(QEvent::TabletMove, {112, 134}, Qt::LeftButton));
    EXPECT_TRUE(send(QEvent::TabletRelease, {112, 134}, Qt::NoButton));
    // The pen's pressure of 0.5 does not alter the stroke: its width is still 35.
    EXPECT_EQ(reports, std::vector<std::string>{"35|512,512 512,612.571 ;"});
}

TEST_F(CanvasTest, BrushToggle) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    QTest::mouseMove(canvas(), QPoint(134, 112));
    // Changing the width ends the stroke at once and reports it with its old width. The mouse
    // button is still down, but the move and release that follow must add nothing.
    drawing->setBrushWidth(70);
    EXPECT_EQ(reports, std::vector<std::string>{"35|512,512 612.571,512 ;"});
    QTest::mouseMove(canvas(), QPoint(156, 112));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(156, 112));
    EXPECT_EQ(reports.size(), 1U);

    // A click gives a stroke of one point, now 70 wide, and the report repeats the earlier stroke
    // before it.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(112, 156));
    EXPECT_EQ(reports.back(), "35|512,512 612.571,512 ;70|512,713.143 ;");
    // 12 is not a width the drawing takes up, so the next dot comes out 35 wide.
    drawing->setBrushWidth(12);
    EXPECT_EQ(reports.size(), 2U);  // no stroke in progress: nothing to report
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    EXPECT_EQ(reports.back(), "35|512,512 612.571,512 ;70|512,713.143 ;35|512,512 ;");
}

// Another window taking the input (as a dialog does), a cancelled touch and
// a hidden canvas each end the stroke once; the pointer's later events are
// ignored.
TEST_F(CanvasTest, LosingThePointerEndsTheStrokeOnce) {
    // The window has to be active first, or activating another one would take nothing away from
    // it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    QTest::mouseMove(canvas(), QPoint(134, 112));
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation reaches the canvas through the event loop, so the report has to be waited for.
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<std::string>{"35|512,512 612.571,512 ;"});
    // The button's late release must not report the stroke a second time.
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(134, 112));
    EXPECT_EQ(reports.size(), 1U);
}

TEST_F(CanvasTest, CancelledTouchEndsTheStrokeOnce) {
    QTest::touchEvent(canvas(), touchScreen()).press(3, QPoint(112, 156));
    // A stroke is under way: there, and not reported yet.
    ASSERT_EQ(drawing->strokes().size(), 1U);
    ASSERT_TRUE(reports.empty());
    // A cancel event carries no points, so the stroke ends with what it had: the single dot at 156
    // * 1024 / 224 = 713.143.
    QTouchEvent cancel(QEvent::TouchCancel, touchScreen());
    QApplication::sendEvent(canvas(), &cancel);
    EXPECT_EQ(reports, std::vector<std::string>{"35|512,713.143 ;"});
    QTest::touchEvent(canvas(), touchScreen()).release(3, QPoint(112, 156));
    EXPECT_EQ(reports.size(), 1U);
}

TEST_F(CanvasTest, HiddenCanvasEndsTheStrokeOnce) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(90, 112));
    canvas()->hide();
    // The release goes to the window, not the hidden canvas, so the one report must come from
    // hiding.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(reports, std::vector<std::string>{"35|411.429,512 ;"});
}

TEST_F(CanvasTest, DestroyedDuringAStrokeReportsNothing) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(112, 112));
    // A QPointer turns null when its widget is destroyed, which shows that the drawing takes its
    // canvas with it although the window's layout held it.
    QPointer<QWidget> root = canvas();
    drawing.reset();
    EXPECT_TRUE(root.isNull());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(112, 112));
    EXPECT_TRUE(reports.empty());
}

TEST(DrawingCanvas, ShowsLayerAndTextClippedToTheDisc) {
    // A layer square larger than the disc and a stroke read from outside it.
    Drawing drawing("70|1024,512 ;", nullptr, {{{-1.5, -1.5}, {1.5, -1.5}, {1.5, 1.5}, {-1.5, 1.5}}}, {});
    // At 256 pixels one pixel is 4 canvas units, and the disc's right edge, 1012, falls at pixel
    // 253.
    drawing.root()->resize(256, 256);
    const QImage shown = drawing.root()->grab().toImage();
    EXPECT_EQ(drawing.strokes(), (std::vector<Stroke>{{{{1012, 512}}, 70}}));
    // The dot lies at the right edge, so the dark centre comes from the layer.
    EXPECT_LT(qGray(shown.pixel(128, 128)), 64);
    EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(254, 254), qRgb(255, 255, 255));
    // A dot 70 wide around pixel 253 would reach past pixel 261 without the clipping.
    EXPECT_EQ(shown.pixel(255, 128), qRgb(255, 255, 255));  // the dot on the circle is cut there too

    // Clearing removes the layer along with the strokes, and it must work with the null callback
    // given above.
    drawing.clear();
    const QImage cleared = drawing.root()->grab().toImage();
    EXPECT_EQ(cleared.pixel(128, 128), qRgb(255, 255, 255));
    EXPECT_TRUE(drawing.layer().empty());
}

}  // namespace
