/*
 * Gives a scroll area the minimum height its content needs, up to a limit, and resizes the dialog
 * around it to match. setContent() takes the widget and watches it; its layout requests and
 * resizes reach eventFilter(), which calls fit(). In a visible dialog fit() resizes the window at
 * once and, if need be, again from the event queue.
 */
#include "Invoice/designer/ui/FittedScroller.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace pole::ui {

namespace {

// The height the dialog's layout needs at its width, wrapped texts included
// (its minimum size hint leaves them out).
int neededHeight(QWidget* dialog) {
    int needed = dialog->minimumSizeHint().height();
    if (QLayout* layout = dialog->layout(); layout && layout->hasHeightForWidth())
        needed = std::max(needed, layout->totalHeightForWidth(dialog->width()));
    return needed;
}

}  // namespace

FittedScroller::FittedScroller(int maximumHeight, QWidget* parent) : QScrollArea(parent), limit_(maximumHeight) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FittedScroller::setContent(QWidget* content) {
    // Must come first: both fit() and eventFilter() look the content up through widget().
    setWidget(content);
    content->installEventFilter(this);
    fit();
}

bool FittedScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) fit();
    // QScrollArea watches its widget's resizes itself to update the scroll bars, so the event is
    // passed on.
    return QScrollArea::eventFilter(watched, event);
}

void FittedScroller::fit() {
    QWidget* content = widget();
    // Setting the minimum sizes below can resize the content and lead back here through
    // eventFilter(); the flag stops that recursion.
    if (!content || fitting_) return;
    fitting_ = true;
    const int width = viewport()->width();
    const int needed =
        content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width) : content->sizeHint().height();
    // With a limit of 500, content that needs 320 gets 320, and content that needs 900 gets 500
    // and scrolls.
    const int height = std::min(std::max(needed, 0), limit_);
    const int least = content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    if (least != minimumWidth()) setMinimumWidth(least);
    // Acting only on a change ends the round of layout request, fit and resize.
    if (height != minimumHeight()) {
        setMinimumHeight(height);
        if (QWidget* dialog = window(); dialog && dialog->isVisible()) {
            dialog->resize(dialog->width(), neededHeight(dialog));
            // Texts that wrap at the dialog's width tell their height once
            // laid out; the dialog then grows to it.
            QMetaObject::invokeMethod(
                dialog,
                [dialog = QPointer<QWidget>(dialog)] {
                    // The dialog may be gone when the queued call runs. This second step only
                    // grows it and never shrinks it.
                    if (dialog && dialog->height() < neededHeight(dialog))
                        dialog->resize(dialog->width(), neededHeight(dialog));
                },
                Qt::QueuedConnection);
        }
    }
    fitting_ = false;
}

}  // namespace pole::ui
