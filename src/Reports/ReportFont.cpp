#include "Reports/ReportFont.h"

#include "Platform/FontFamilies.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pole::reports {

namespace {

QFont makeFont(double size, double oversampling) {
    QFont font(QString::fromLatin1(platform::arialFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * oversampling))));
    return font;
}

}  // namespace

ReportFont::ReportFont(double size) : font_(makeFont(size, oversampling)), metrics_(font_) {}

QSizeF ReportFont::measure(const QString& text, double width, bool wrap) const {
    if (!wrap) return {metrics_.horizontalAdvance(text) / oversampling, metrics_.height() / oversampling};
    const QRectF bounds = metrics_.boundingRect(QRectF(0, 0, width * oversampling, 1e9),
                                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return {bounds.width() / oversampling, bounds.height() / oversampling};
}

QString ReportFont::elided(const QString& text, double width) const {
    return metrics_.elidedText(text, Qt::ElideRight, width * oversampling);
}

void ReportFont::draw(QPainter& painter, const QRectF& box, int flags, const QString& text) const {
    painter.save();
    painter.scale(1.0 / oversampling, 1.0 / oversampling);
    painter.setFont(font_);
    painter.drawText(QRectF(box.x() * oversampling, box.y() * oversampling, box.width() * oversampling,
                            box.height() * oversampling),
                     flags, text);
    painter.restore();
}

}  // namespace pole::reports
