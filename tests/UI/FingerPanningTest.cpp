#include "ScreenTest.h"
#include "UI/ui/FingerPanning.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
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

// Moves one finger (a touch point, or the pressed mouse as the window
// receives it from a touch screen that reports a mouse) from `from` by `by`
// over the viewport, in small steps, and lifts it. Given `resting`, the
// finger stays where it pressed until that holds.
void drag(QWidget* viewport, QPoint from, QPoint by, bool touch, const std::function<bool()>& resting = {}) {
    static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWindow* window = viewport->window()->windowHandle();
    const auto inWindow = [viewport](QPoint point) { return viewport->mapTo(viewport->window(), point); };
    if (touch)
        QTest::touchEvent(viewport, screen).press(0, from, viewport);
    else
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
    if (resting) {
        EXPECT_TRUE(waitUntil(resting)) << "the resting finger's press";
    }
    QPoint point = from;
    for (int step = 0; step < 20; ++step) {
        point += by / 20;
        QTest::qWait(10);
        if (touch)
            QTest::touchEvent(viewport, screen).move(0, point, viewport);
        else
            QTest::mouseMove(window, inWindow(point));
    }
    if (touch)
        QTest::touchEvent(viewport, screen).release(0, point, viewport);
    else
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(point));
}

// A tap of one finger, or of the mouse as the window receives it, on the
// middle of `widget`.
void tap(QWidget* widget, bool touch) {
    static QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QWidget* top = widget->window();
    const QPoint centre = widget->mapTo(top, widget->rect().center());
    if (touch) {
        QTest::touchEvent(top, screen).press(0, centre, top);
        QTest::touchEvent(top, screen).release(0, centre, top);
    } else {
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, centre);
    }
}

// The same, up by `rise` pixels.
void drag(QWidget* viewport, QPoint from, int rise, bool touch, const std::function<bool()>& resting = {}) {
    drag(viewport, from, QPoint(0, -rise), touch, resting);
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
        tap(target, touch);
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

// A drag that starts on a text box, a choice list or a list pans the page
// and neither focuses nor opens what it started on; a tap on the text box
// still focuses it.
TEST_F(FingerPanningTest, ADragFromATextBoxOrAListLeavesTheFocusWhereItWas) {
    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    auto* box = new QLineEdit;
    box->setMinimumHeight(48);
    auto* choices = new QComboBox;
    choices->addItems({QStringLiteral("Alaska"), QStringLiteral("Maine")});
    choices->setMinimumHeight(48);
    auto* rows = new QListWidget;
    rows->addItems({QStringLiteral("Rod 1"), QStringLiteral("Rod 2")});
    rows->setFixedHeight(120);  // shows its rows whole: it has nothing to scroll
    for (QWidget* control : {static_cast<QWidget*>(box), static_cast<QWidget*>(choices), static_cast<QWidget*>(rows)})
        column->addWidget(control);
    Page page(controls);
    QWidget* viewport = page.area->viewport();
    for (const bool touch : {true, false}) {
        for (QWidget* start : {static_cast<QWidget*>(box), static_cast<QWidget*>(choices), static_cast<QWidget*>(rows)}) {
            SCOPED_TRACE(std::string(touch ? "touch on " : "mouse on ") + start->metaObject()->className());
            page.area->verticalScrollBar()->setValue(0);
            page.buttons[0]->setFocus();
            ASSERT_TRUE(waitUntil([&] { return page.buttons[0]->hasFocus(); }));
            drag(viewport, page.at(start), 150, touch);
            ASSERT_TRUE(waitUntil([&] { return page.settled(); }));
            EXPECT_GE(page.offset(), 100);
            EXPECT_TRUE(page.buttons[0]->hasFocus()) << "the focus is on "
                                                     << (QApplication::focusWidget()
                                                             ? QApplication::focusWidget()->metaObject()->className()
                                                             : "nothing");
            EXPECT_FALSE(choices->view()->isVisible()) << "the choice list opened";
        }
        page.area->verticalScrollBar()->setValue(0);
        tap(box, touch);
        EXPECT_TRUE(waitUntil([&] { return box->hasFocus(); })) << (touch ? "touch" : "mouse");
        EXPECT_EQ(page.offset(), 0);

        // A finger that rests on the box presses it; moving on, it pans,
        // and the focus goes back.
        page.buttons[0]->setFocus();
        ASSERT_TRUE(waitUntil([&] { return page.buttons[0]->hasFocus(); }));
        drag(viewport, page.at(box), 150, touch, [&] { return box->hasFocus(); });
        ASSERT_TRUE(waitUntil([&] { return page.settled(); }));
        EXPECT_GE(page.offset(), 100) << (touch ? "touch" : "mouse");
        EXPECT_TRUE(page.buttons[0]->hasFocus()) << (touch ? "touch" : "mouse");
    }
}

}  // namespace
