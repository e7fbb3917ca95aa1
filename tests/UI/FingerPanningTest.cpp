#include "ScreenTest.h"
#include "UI/ui/FingerPanning.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>

namespace {

using norv::test::waitUntil;
using pole::ui::FingerPanning;
using pole::ui::PanInput;

// A page of buttons a finger high in a window shorter than the page.
struct Page {
    QWidget window;
    QScrollArea* area = nullptr;
    std::vector<QPushButton*> buttons;
    int clicks = 0;

    explicit Page(QWidget* extra = nullptr) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea;
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        if (extra) column->addWidget(extra);
        for (int i = 0; i < 30; ++i) {
            auto* button = new QPushButton(QStringLiteral("Row %1").arg(i));
            button->setMinimumHeight(48);
            QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
            column->addWidget(button);
            buttons.push_back(button);
        }
        area->setWidget(content);
        layout->addWidget(area);
        window.resize(390, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    int offset() const { return area->verticalScrollBar()->value(); }
    QPoint at(QWidget* widget) const { return widget->mapTo(area->viewport(), widget->rect().center()); }
    bool settled() const { return QScroller::scroller(area->viewport())->state() == QScroller::Inactive; }
};

// Moves one finger (a touch point, or the pressed mouse as the widget under
// it receives it) from `from` by `by` over the viewport, in small steps, and
// lifts it.
void drag(QWidget* viewport, QPoint from, QPoint by, bool touch) {
    static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWidget* under = viewport->childAt(from) ? viewport->childAt(from) : viewport;
    const auto local = [&](QPoint point) { return under->mapFrom(viewport, point); };
    if (touch)
        QTest::touchEvent(viewport, screen).press(0, from, viewport);
    else
        QTest::mousePress(under, Qt::LeftButton, {}, local(from));
    QPoint point = from;
    for (int step = 0; step < 20; ++step) {
        point += by / 20;
        QTest::qWait(10);
        if (touch)
            QTest::touchEvent(viewport, screen).move(0, point, viewport);
        else
            QTest::mouseMove(under, local(point));
    }
    if (touch)
        QTest::touchEvent(viewport, screen).release(0, point, viewport);
    else
        QTest::mouseRelease(under, Qt::LeftButton, {}, local(point));
}

// The same, up by `rise` pixels.
void drag(QWidget* viewport, QPoint from, int rise, bool touch) {
    drag(viewport, from, QPoint(0, -rise), touch);
}

class FingerPanningTest : public norv::test::ScreenTest {
protected:
    std::unique_ptr<FingerPanning> panning_ =
        std::make_unique<FingerPanning>(*qApp, PanInput::TouchAndPress);
};

// A drag with a touch or with the pressed mouse, starting on a button,
// moves the page with the finger and presses nothing; a tap presses the
// button under it and moves nothing.
TEST_F(FingerPanningTest, DragPansAndTapPresses) {
    for (const bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        Page page;
        QWidget* viewport = page.area->viewport();
        drag(viewport, page.at(page.buttons[3]), 200, touch);
        ASSERT_TRUE(waitUntil([&] { return page.settled(); }));
        EXPECT_GE(page.offset(), 150);
        EXPECT_EQ(page.clicks, 0);

        const int offset = page.offset();
        QPushButton* target = nullptr;
        for (QPushButton* button : page.buttons)
            if (!target && viewport->rect().contains(page.at(button))) target = button;
        ASSERT_NE(target, nullptr);
        const QPoint centre = page.at(target);
        if (touch) {
            static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
            QTest::touchEvent(viewport, screen).press(0, centre, viewport);
            QTest::touchEvent(viewport, screen).release(0, centre, viewport);
        } else {
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        }
        EXPECT_TRUE(waitUntil([&] { return page.clicks == 1; }));
        EXPECT_EQ(page.offset(), offset);
    }
}

// A grid wider than its area, which scrolls only sideways, on a taller page:
// a drag sideways that starts on the grid moves the grid, one up moves the
// page.
TEST_F(FingerPanningTest, AWideGridTakesSidewaysDragsAndThePageTheRest) {
    auto* grid = new QScrollArea;
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFrameShape(QFrame::NoFrame);
    auto* wide = new QWidget;
    wide->setFixedSize(1200, 300);
    grid->setWidget(wide);
    grid->setFixedHeight(300);
    Page page(grid);
    QScrollBar* sideways = grid->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 200);
    struct Case {
        QPoint by;
        bool pagePans;
    };
    for (const bool touch : {true, false}) {
        for (const Case& row : {Case{QPoint(0, -200), true}, Case{QPoint(-200, 0), false}}) {
            SCOPED_TRACE(std::string(touch ? "touch" : "mouse") + (row.pagePans ? ", up" : ", sideways"));
            page.area->verticalScrollBar()->setValue(0);
            sideways->setValue(0);
            const QPoint start = grid->viewport()->mapTo(page.area->viewport(), QPoint(200, 150));
            drag(page.area->viewport(), start, row.by, touch);
            ASSERT_TRUE(waitUntil([&] {
                return page.settled() && QScroller::scroller(grid->viewport())->state() == QScroller::Inactive;
            }));
            EXPECT_EQ(page.offset() >= 150, row.pagePans) << "the page at " << page.offset();
            EXPECT_EQ(sideways->value() >= 150, !row.pagePans) << "the grid at " << sideways->value();
            EXPECT_EQ(page.offset() == 0, !row.pagePans);
            EXPECT_EQ(sideways->value() == 0, row.pagePans);
        }
    }
}

// A drag on a widget that takes touches itself (a drawing) stays with it,
// and press-drag in a text box selects; a touch drag still pans a text box.
TEST_F(FingerPanningTest, DrawingsAndTextKeepTheirDrags) {
    auto* drawing = new QWidget;
    drawing->setAttribute(Qt::WA_AcceptTouchEvents);
    drawing->setMinimumHeight(200);
    Page page(drawing);
    for (const bool touch : {true, false}) {
        drag(page.area->viewport(), page.at(drawing), 150, touch);
        ASSERT_TRUE(waitUntil([&] { return page.settled(); }));
        EXPECT_EQ(page.offset(), 0) << (touch ? "touch" : "mouse");
    }

    QPlainTextEdit text;
    for (int i = 0; i < 60; ++i) text.appendPlainText(QStringLiteral("line %1").arg(i));
    text.moveCursor(QTextCursor::Start);
    text.resize(390, 300);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    ASSERT_EQ(text.verticalScrollBar()->value(), 0);
    drag(text.viewport(), QPoint(100, 250), 200, false);
    EXPECT_EQ(text.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(text.textCursor().hasSelection());
    drag(text.viewport(), QPoint(100, 250), 200, true);
    EXPECT_TRUE(waitUntil([&] { return QScroller::scroller(text.viewport())->state() == QScroller::Inactive; }));
    EXPECT_GT(text.verticalScrollBar()->value(), 0);
}

}  // namespace
