/*
 * Draws a pole section from decay polygons given in units of the pole radius, the white disc first
 * and the decay over it.
 */
#include "Calculator/ui/CrossSectionPreview.h"

#include <QPainter>
#include <QPolygonF>

#include <utility>

namespace pole::ui {
namespace {

// Where a layer point lands on the canvas: the pole radius is 80 pixels,
// the centre at 90, 90.
QPointF canvasPoint(const decay::Point& point) {
    // The point (1, 0) lands at 170, 90 on the right edge of the disc; y grows downwards, so (0,
    // -1) is the top at 90, 10.
    return {90 + 80 * point.x, 90 + 80 * point.y};
}

}  // namespace

CrossSectionPreview::CrossSectionPreview(decay::Layer layer, QWidget* parent)
    : QWidget(parent), layer_(std::move(layer)) {
    setFixedSize(side, side);
}

void CrossSectionPreview::paint(QPainter& painter, const decay::Layer& layer) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0), 2));
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    painter.drawEllipse(QRectF(10, 10, 160, 160));
    // Without a pen the polygons are filled to their exact edge and not widened by an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0));
    for (const auto& polygon : layer) {
        QPolygonF shape;
        shape.reserve(static_cast<qsizetype>(polygon.size()));
        for (const auto& point : polygon) shape << canvasPoint(point);
        painter.drawPolygon(shape, Qt::OddEvenFill);
    }
}

void CrossSectionPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, layer_);
}

}  // namespace pole::ui
