#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

class QPainter;

namespace pole::reports {

// The regular Arial-metric font at a fractional size in painter units.
// Qt sizes fonts in whole pixels, so the font is made `oversampling` times
// larger and drawn under a matching scale.
class ReportFont {
public:
    explicit ReportFont(double size);

    // The box the text takes within `width` (wrapped at words with `wrap`,
    // else on one line).
    QSizeF measure(const QString& text, double width, bool wrap) const;
    // The text cut to `width` with an ellipsis at its end.
    QString elided(const QString& text, double width) const;
    void draw(QPainter& painter, const QRectF& box, int flags, const QString& text) const;

private:
    static constexpr double oversampling = 16.0;
    double size_;
    QFont font_;
    QFontMetricsF metrics_;
};

}  // namespace pole::reports
