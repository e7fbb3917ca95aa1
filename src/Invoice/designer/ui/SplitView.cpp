/*
 * Lays two scroll areas into one grid and switches between side by side and stacked as the
 * widget's width crosses breakWidth. The constructor wraps both widgets and makes the first
 * arrangement; each later resize passes its new width to arrange, which acts only when the layout
 * has to change.
 */
#include "Invoice/designer/ui/SplitView.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollArea>

namespace pole::ui {

namespace {

QScrollArea* viewer(QWidget* content, const QString& name) {
    auto* scroll = new QScrollArea;
    // The content is resized with the scroll area, so its texts have a width to wrap to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAccessibleName(name);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

SplitView::SplitView(QWidget* controls, QWidget* pane, bool templateFirst, QWidget* parent)
    : QWidget(parent), templateFirst_(templateFirst) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(12);
    controls_ = viewer(controls, QStringLiteral("Design controls"));
    pane_ = viewer(pane, QStringLiteral("Invoice pane"));
    // The controls never scroll sideways: their texts wrap instead.
    controls_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->addWidget(controls_, 0, 0);
    grid_->addWidget(pane_, 0, 1);
    arrange(width());
}

void SplitView::arrange(int width) {
    const bool wide = width >= breakWidth;
    // wide_ starts as false, so without arranged_ a first narrow width would count as already
    // placed and leave the constructor's side by side layout standing.
    if (arranged_ && wide == wide_) return;
    arranged_ = true;
    wide_ = wide;
    grid_->removeWidget(controls_);
    grid_->removeWidget(pane_);
    // Column and row weights of the four arrangements; 0 collapses a track.
    const int column0 = wide && templateFirst_ ? 2 : 1;
    // With the template first, a width of 900 gives columns 2:1 and rows 1:0, while 899 gives
    // columns 1:0 and rows 2:1.
    const int column1 = wide ? 1 : 0;
    const int row0 = !wide && templateFirst_ ? 2 : 1;
    const int row1 = wide ? 0 : 1;
    grid_->setColumnStretch(0, column0);
    grid_->setColumnStretch(1, column1);
    grid_->setRowStretch(0, row0);
    grid_->setRowStretch(1, row1);
    QScrollArea* first = templateFirst_ ? pane_ : controls_;
    QScrollArea* second = templateFirst_ ? controls_ : pane_;
    grid_->addWidget(first, 0, 0);
    if (wide) {
        grid_->addWidget(second, 0, 1);
    } else {
        grid_->addWidget(second, 1, 0);
    }
}

void SplitView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

}  // namespace pole::ui
