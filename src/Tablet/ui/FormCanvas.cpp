#include "Tablet/ui/FormCanvas.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace pole::ui {

FormCanvas::FormCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Inspection form"));
}

void FormCanvas::place(QWidget* element, const QRectF& units, double fontSize) {
    element->setParent(this);
    items_.push_back({element, units, fontSize});
    layOut(items_.back());
    element->show();
}

void FormCanvas::placeControl(QWidget* element, const QRectF& units, double fontSize, Grow grow) {
    element->setParent(this);
    items_.push_back({element, units, fontSize, true, grow});
    layOut(items_.back());
    element->show();
}

void FormCanvas::setFormSize(const QSize& size) {
    formSize_ = size;
    setMaximumWidth(size.width());
    setFixedHeight(size.height());
    updateGeometry();
}

QRectF FormCanvas::toScreen(const QRectF& units) const {
    const double s = scale();
    return {units.x() * s, (units.y() - formTop) * s, units.width() * s, units.height() * s};
}

void FormCanvas::layOut(const Item& item) const {
    if (!item.element) return;
    QRect box = toScreen(item.units).toAlignedRect();
    if (item.control && box.height() < touchHeight) {
        if (item.grow == Grow::Up) box.setTop(box.bottom() + 1 - touchHeight);
        else box.setHeight(touchHeight);
        // A small form keeps the grown control on it.
        if (box.bottom() >= height()) box.moveBottom(height() - 1);
    }
    item.element->setGeometry(box);
    if (item.fontSize > 0) {
        QFont font = item.element->font();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(item.fontSize * scale()))));
        item.element->setFont(font);
    }
}

void FormCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Item& item : items_) layOut(item);
}

void FormCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!background_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(toScreen({0, 0, formWidth, 612}), background_);
    }
}

FormCell::FormCell(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void FormCell::setError(bool error) {
    error_ = error;
    update();
}

void FormCell::setBold(bool bold) {
    QFont changed = font();
    changed.setBold(bold);
    setFont(changed);
}

void FormCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) painter.fillRect(rect(), QColor(0, 103, 192, 40));
    painter.setPen(error_ ? QColor(0xBE, 0, 0) : QColor(Qt::black));
    const int margin = std::max(1, width() / 36);
    const QRect box = rect().adjusted(margin, 0, -margin, 0);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

}  // namespace pole::ui
