/*
 * Scrolls pages by the smallest step that shows a control, on request or when a viewport loses
 * height around the focused control. Both ways measure the control in page coordinates and share
 * one calculation of the new scroll value. The resize path decides while the old scroll position
 * still holds, and moves the page later from the event loop.
 */
#include "UI/ui/KeepInSight.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace pole::ui {
namespace {

// The value of a bar that shows [start, end) in a view `size` long, moved
// as little as possible from `value`.
int leastMove(int value, int start, int end, int size) {
    // In a view 100 long at value 50, a control at 120 to 180 gives min(120, 80) = 80, which puts
    // its end at the lower edge. One at 120 to 300 is too long, and min(120, 200) = 120 shows its
    // start.
    if (start < value) return start;
    if (end > value + size) return std::min(start, end - size);
    return value;
}

// The scroll area whose page holds `control`, when `viewport` is its viewport.
QScrollArea* pageAreaOf(QWidget& viewport, const QWidget& control) {
    // Other children of a scroll area, such as its bars, fail the viewport comparison.
    auto* area = qobject_cast<QScrollArea*>(viewport.parentWidget());
    if (!area || area->viewport() != &viewport || !area->widget() || !area->widget()->isAncestorOf(&control))
        return nullptr;
    return area;
}

// Where `control` lies on the page of `area`.
QRect onPage(const QScrollArea& area, const QWidget& control) {
    return {control.mapTo(area.widget(), QPoint(0, 0)), control.size()};
}

}  // namespace

void bringIntoView(QWidget& control) {
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(&control)) continue;
        // Measured anew for each area, since scrolling an inner one has already moved the control
        // within the outer ones.
        const QRect place = onPage(*area, control);
        const QSize shown = area->viewport()->size();
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        across->setValue(leastMove(across->value(), place.left(), place.left() + place.width(), shown.width()));
        down->setValue(leastMove(down->value(), place.top(), place.top() + place.height(), shown.height()));
    }
}

KeepInSight::KeepInSight(QApplication& application) : QObject(&application) {
    application.installEventFilter(this);
}

// As a filter on the application it runs before the viewport handles the resize. It returns false
// throughout, so the event still arrives.
bool KeepInSight::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize || !watched->isWidgetType()) return false;
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return false;
    auto* viewport = static_cast<QWidget*>(watched);
    QScrollArea* area = pageAreaOf(*viewport, *focused);
    if (!area) return false;
    const QSize before = static_cast<QResizeEvent*>(event)->oldSize();
    const QSize now = static_cast<QResizeEvent*>(event)->size();
    if (!before.isValid() || now.height() >= before.height()) return false;
    const QRect shownBefore(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value(), before.width(),
                            before.height());
    // A control that was even partly out of sight was left so by scrolling, and the page stays
    // put.
    if (!shownBefore.contains(onPage(*area, *focused))) return false;
    // The bar takes its new range once the area has laid itself out.
    QMetaObject::invokeMethod(
        area,
        [area = QPointer<QScrollArea>(area), control = QPointer<QWidget>(focused)] {
            // Before the queued call runs, either object may be deleted or the focus may move on;
            // the page then stays where it is.
            if (!area || !control || !control->hasFocus()) return;
            const QRect place = onPage(*area, *control);
            QScrollBar* down = area->verticalScrollBar();
            down->setValue(leastMove(down->value(), place.top(), place.top() + place.height(),
                                     area->viewport()->height()));
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace pole::ui
