/*
 * Measures, shortens and draws text at fractional sizes although Qt takes whole pixels. Measuring
 * and eliding work on an enlarged font: widths are multiplied by oversampling on the way in, and
 * measured sizes divided by it on the way out. Drawing picks a device-sized font or the enlarged
 * one, depending on the painter's transform.
 */
#include "Reports/ReportFont.h"

#include "Platform/FontFamilies.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pole::reports {

namespace {

QFont makeFont(double size, double oversampling) {
    QFont font(QString::fromLatin1(platform::arialFamily));
    font.setStyleHint(QFont::SansSerif);
    // Size 7.5 becomes 7.5 * 16 = 120 pixels; the floor of 1 is there because Qt rejects a pixel
    // size of 0.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * oversampling))));
    return font;
}

}  // namespace

ReportFont::ReportFont(double size) : size_(size), font_(makeFont(size, oversampling)), metrics_(font_) {}

QSizeF ReportFont::measure(const QString& text, double width, bool wrap) const {
    if (!wrap) return {metrics_.horizontalAdvance(text) / oversampling, metrics_.height() / oversampling};
    // The height of 1e9 leaves wrapping bounded by width alone.
    const QRectF bounds = metrics_.boundingRect(QRectF(0, 0, width * oversampling, 1e9),
                                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return {bounds.width() / oversampling, bounds.height() / oversampling};
}

QString ReportFont::elided(const QString& text, double width) const {
    return metrics_.elidedText(text, Qt::ElideRight, width * oversampling);
}

void ReportFont::draw(QPainter& painter, const QRectF& box, int flags, const QString& text) const {
    const QTransform world = painter.worldTransform();
    painter.save();
    // Rotation, shear, mirroring and unequal scales take the other branch, since a font size alone
    // cannot express them. At scale 4 a size of 7.5 gives a 30-pixel font.
    if (world.type() <= QTransform::TxScale && world.m11() > 0 && world.m11() == world.m22()) {
        // Under a plain scale the font is sized in device pixels, so the
        // glyphs come from the glyph cache instead of being filled as paths.
        QFont device = font_;
        device.setPixelSize(std::max(1, static_cast<int>(std::lround(size_ * world.m11()))));
        painter.resetTransform();
        painter.setFont(device);
        painter.drawText(world.mapRect(box), flags, text);
    } else {
        painter.scale(1.0 / oversampling, 1.0 / oversampling);
        painter.setFont(font_);
        painter.drawText(QRectF(box.x() * oversampling, box.y() * oversampling, box.width() * oversampling,
                                box.height() * oversampling),
                         flags, text);
    }
    painter.restore();
}

}  // namespace pole::reports
