#include "UI/ui/FingerPanning.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QWindow>

#include <climits>
#include <cmath>

namespace pole::ui {
namespace {

bool scrolls(const QScrollBar& bar) {
    return bar.maximum() > bar.minimum();
}

bool canScroll(const QAbstractScrollArea& area) {
    return scrolls(*area.verticalScrollBar()) || scrolls(*area.horizontalScrollBar());
}

// The scroll area whose viewport `widget` is, if any.
QAbstractScrollArea* areaOf(QWidget& widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget ? area : nullptr;
}

// The viewport of the nearest scroll area around `area` that takes the
// drag and scrolls vertically (else horizontally), or null.
template <typename Takes>
QWidget* pageAcross(const QAbstractScrollArea& area, bool vertical, const Takes& takes) {
    for (QWidget* outer = area.parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        const QAbstractScrollArea* page = areaOf(*outer);
        if (page && takes(*page) && scrolls(vertical ? *page->verticalScrollBar() : *page->horizontalScrollBar()))
            return outer;
    }
    return nullptr;
}

// Whether a drag from `position` in the viewport belongs to a widget below
// it that takes touches itself (a drawing); the viewport of a scroll area
// inside takes them only to pan, which the drag does here.
bool childKeepsDrag(QWidget& viewport, const QPoint& position) {
    for (QWidget* widget = viewport.childAt(position); widget && widget != &viewport;
         widget = widget->parentWidget()) {
        if (widget->testAttribute(Qt::WA_AcceptTouchEvents) && !areaOf(*widget)) return true;
    }
    return false;
}

// Press-drag with a mouse selects text in a text box and rows in an item
// view, and draws in a graphics view.
bool pressDragPans(const QAbstractScrollArea& area) {
    return !qobject_cast<const QPlainTextEdit*>(&area) && !qobject_cast<const QTextEdit*>(&area) &&
           !qobject_cast<const QAbstractItemView*>(&area) && !qobject_cast<const QGraphicsView*>(&area);
}

bool fromFinger(const QMouseEvent& event) {
    return event.source() != Qt::MouseEventNotSynthesized ||
           event.pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

QScroller& scrollerOf(QWidget& viewport) {
    const bool made = QScroller::hasScroller(&viewport);
    QScroller& scroller = *QScroller::scroller(&viewport);
    if (!made) {
        QScrollerProperties properties = scroller.scrollerProperties();
        // Content that followed the finger past its end would hide the last row.
        const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
        properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
        scroller.setScrollerProperties(properties);
    }
    return scroller;
}

QPointF at(QWidget& viewport, const QMouseEvent& event) {
    return viewport.mapFromGlobal(event.globalPosition());
}

// The widget of the window that a press there goes to, as the window hands
// it on: an open popup takes it, else the widget under the pointer; null
// for a press outside an open popup, which closes it.
QWidget* widgetAt(const QWindow& window, QPointF global) {
    QWidget* top = QApplication::activePopupWidget();
    if (!top) {
        for (QWidget* each : QApplication::topLevelWidgets())
            if (each->windowHandle() == &window) top = each;
    }
    if (!top) return nullptr;
    const QPoint position = top->mapFromGlobal(global).toPoint();
    if (!top->rect().contains(position)) return nullptr;
    QWidget* child = top->childAt(position);
    return child ? child : top;
}

}  // namespace

FingerPanning::FingerPanning(QApplication& application, PanInput input) : QObject(&application), input_(input) {
    application.installEventFilter(this);
}

FingerPanning::~FingerPanning() = default;

bool FingerPanning::eventFilter(QObject* watched, QEvent* event) {
    if (replaying_) return false;
    if (event->type() == QEvent::ScrollPrepare && watched->isWidgetType()) {
        const QPoint start = static_cast<QScrollPrepareEvent*>(event)->startPos().toPoint();
        // Left unaccepted, the prepare tells the scroller not to start.
        return childKeepsDrag(*static_cast<QWidget*>(watched), start);
    }
    // The mouse is taken where it reaches a window, before the window hands
    // a press to a widget and gives that widget the focus.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return false;
    switch (event->type()) {
    case QEvent::TouchBegin: return touchBegins(*window, *static_cast<QTouchEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return press(*window, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return move(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return release(*static_cast<QMouseEvent*>(event));
    default: return false;
    }
}

bool FingerPanning::press(QWindow& window, const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || event.buttons() != Qt::LeftButton) return false;
    finish();
    QWidget* receiver = widgetAt(window, event.globalPosition());
    if (!receiver) return false;
    const auto takes = [this, &event](const QAbstractScrollArea& area) {
        return fromFinger(event) || (input_ == PanInput::TouchAndPress && pressDragPans(area));
    };
    for (QWidget* up = receiver; up && !up->isWindow(); up = up->parentWidget()) {
        QAbstractScrollArea* area = areaOf(*up);
        if (!area || !canScroll(*area)) continue;
        if (!takes(*area)) return false;
        // A page around an area that scrolls one way only takes the drags
        // the other way (a wide grid on a tall page).
        acrossVertical_ = scrolls(*area->horizontalScrollBar());
        across_ = acrossVertical_ != scrolls(*area->verticalScrollBar()) ? pageAcross(*area, acrossVertical_, takes)
                                                                          : nullptr;
        pressedAt_ = event.globalPosition();
        pressedTime_ = event.timestamp();
        QScroller& scroller = scrollerOf(*up);
        const bool gliding = scroller.state() == QScroller::Scrolling;
        scroller.handleInput(QScroller::InputPress, at(*up, event), static_cast<qint64>(event.timestamp()));
        if (scroller.state() != QScroller::Pressed) return false;
        viewport_ = up;
        window_ = &window;
        focusBefore_ = QApplication::focusWidget();
        stoppedGlide_ = gliding;
        heldPress_.reset(static_cast<QMouseEvent*>(event.clone()));
        const qreal delay = scroller.scrollerProperties().scrollMetric(QScrollerProperties::MousePressEventDelay).toReal();
        holdTimer_ = startTimer(static_cast<int>(std::lround(delay * 1000)));
        return true;
    }
    return false;
}

bool FingerPanning::move(const QMouseEvent& event) {
    if (!viewport_) return false;
    if (!(event.buttons() & Qt::LeftButton)) {
        finish();
        return false;
    }
    if (across_ && scrollerOf(*viewport_).state() == QScroller::Pressed) turnAcross(event);
    QScroller& scroller = scrollerOf(*viewport_);
    scroller.handleInput(QScroller::InputMove, at(*viewport_, event), static_cast<qint64>(event.timestamp()));
    if (scroller.state() == QScroller::Dragging) {
        across_.clear();
        heldPress_.reset();
        if (holdTimer_) killTimer(holdTimer_);
        holdTimer_ = 0;
        if (pressHandedOn_) cancelPress();
        return true;
    }
    return !pressHandedOn_;
}

// A scroll area's viewport takes a touch only to let it come back as mouse
// events, yet Qt focuses the area as the touch begins. Left untaken at the
// window, the touch comes as mouse events at once, and a press that pans
// focuses nothing.
bool FingerPanning::touchBegins(QWindow& window, QTouchEvent& event) {
    if (event.points().isEmpty()) return false;
    QWidget* under = widgetAt(window, event.points().constFirst().globalPosition());
    if (!under || !under->testAttribute(Qt::WA_AcceptTouchEvents) || !areaOf(*under)) return false;
    event.setAccepted(false);
    return true;
}

void FingerPanning::turnAcross(const QMouseEvent& event) {
    const QPointF moved = event.globalPosition() - pressedAt_;
    const qreal along = acrossVertical_ ? std::abs(moved.y()) : std::abs(moved.x());
    const qreal other = acrossVertical_ ? std::abs(moved.x()) : std::abs(moved.y());
    if (along < QApplication::startDragDistance() || along <= other) return;
    scrollerOf(*viewport_).stop();
    viewport_ = across_;
    across_.clear();
    scrollerOf(*viewport_).handleInput(QScroller::InputPress, viewport_->mapFromGlobal(pressedAt_),
                                       static_cast<qint64>(pressedTime_));
}

bool FingerPanning::release(const QMouseEvent& event) {
    if (!viewport_ || event.button() != Qt::LeftButton) return false;
    QScroller& scroller = scrollerOf(*viewport_);
    const bool dragged = scroller.state() == QScroller::Dragging;
    scroller.handleInput(QScroller::InputRelease, at(*viewport_, event), static_cast<qint64>(event.timestamp()));
    // A tap: the press first, then this release.
    if (!dragged && !stoppedGlide_) handOnPress();
    const bool handedOn = pressHandedOn_;
    finish();
    return !handedOn;
}

void FingerPanning::timerEvent(QTimerEvent* event) {
    if (event->timerId() != holdTimer_) return QObject::timerEvent(event);
    killTimer(holdTimer_);
    holdTimer_ = 0;
    // A finger resting on a widget presses it (a choice list opens).
    if (!stoppedGlide_) handOnPress();
}

void FingerPanning::handOnPress() {
    const std::unique_ptr<QMouseEvent> press = std::move(heldPress_);
    if (!press || !window_) return;
    replaying_ = true;
    QCoreApplication::sendEvent(window_, press.get());
    replaying_ = false;
    pressHandedOn_ = true;
}

// A release far outside the widget: it takes back its pressed look and
// does not click. The focus the press gave goes back where it was.
void FingerPanning::cancelPress() {
    pressHandedOn_ = false;
    if (!window_) return;
    const QPointF away(-double(INT_MAX / 2), -double(INT_MAX / 2));
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    replaying_ = true;
    QCoreApplication::sendEvent(window_, &release);
    replaying_ = false;
    if (QApplication::focusWidget() == focusBefore_) return;
    if (focusBefore_)
        focusBefore_->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

void FingerPanning::finish() {
    if (holdTimer_) killTimer(holdTimer_);
    holdTimer_ = 0;
    heldPress_.reset();
    viewport_.clear();
    across_.clear();
    window_.clear();
    focusBefore_.clear();
    pressHandedOn_ = false;
    stoppedGlide_ = false;
}

}  // namespace pole::ui
