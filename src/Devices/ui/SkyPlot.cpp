/*
 * Paints satellites as two widgets: a round sky plot with optional tool tips and a row of signal
 * columns. Each widget holds its own list, replaced by its setter, which also requests a repaint.
 * In the sky plot, scale() and origin() define the mapping from the 160-unit frame to widget
 * pixels. Painting applies that mapping and the tool-tip lookup inverts it, so both must keep
 * using the same two functions.
 */
#include "Devices/ui/SkyPlot.h"

#include "Devices/ui/GpsRendering.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace pole::ui {
namespace {

// Side of the square drawing frame. The centre is (80, 80) and the outer ring has radius 64, which
// leaves a margin of 16 units for the compass letters.
constexpr double frame = 160.0;
constexpr double markerRadius = 9.0;

// The size is in painter units, so text in the sky plot grows and shrinks with the plot's scale.
QFont pixelFont(int size) {
    QFont font;
    font.setPixelSize(size);
    return font;
}

void drawLabel(QPainter& painter, const QString& text, double left, double top) {
    painter.setFont(pixelFont(10));
    painter.drawText(QRectF(left, top, 20, 14), Qt::AlignLeft | Qt::AlignTop, text);
}

QString markerToolTip(const GpsSatellite& satellite) {
    const QString snr = satellite.snr ? QString::number(*satellite.snr) : QStringLiteral("Unavailable");
    return QString::fromStdString(satellite.talker) + ' ' + QString::fromStdString(satellite.id) + " SNR: " + snr;
}

}  // namespace

SkyPlot::SkyPlot(QColor ringColour, double maximumScale, QWidget* parent)
    : QWidget(parent), ringColour_(ringColour), maximumScale_(maximumScale) {
    setMinimumSize(80, 80);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SkyPlot::setSatellites(std::vector<GpsSatellite> satellites) {
    satellites_ = std::move(satellites);
    update();
}

QSize SkyPlot::sizeHint() const {
    const int side = static_cast<int>(frame * maximumScale_);
    return {side, side};
}

// Square up to the largest drawn side: with a maximum scale of 1.5 the cap is 240, so width 200
// gives 200 and width 400 gives 240.
int SkyPlot::heightForWidth(int width) const {
    return std::min(width, static_cast<int>(frame * maximumScale_));
}

// The tighter dimension wins: a 320 x 80 widget with maximum scale 2 gives min(2, 2, 0.5) = 0.5.
double SkyPlot::scale() const {
    return std::min({maximumScale_, width() / frame, height() / frame});
}

// Centred across the width but kept at the top edge. At 320 x 80 and scale 0.5 the side is 80, so
// the left offset is 120.
QPointF SkyPlot::origin() const {
    const double side = frame * scale();
    return {(width() - side) / 2.0, 0.0};
}

void SkyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin is in widget pixels, so it is applied before scaling; the other order would scale
    // the offset too.
    painter.translate(origin());
    painter.scale(scale(), scale());
    painter.setPen(QPen(ringColour_, 1));
    painter.setBrush(Qt::NoBrush);
    for (double radius : {64.0, 42.0, 21.0}) painter.drawEllipse(QPointF(80, 80), radius, radius);
    painter.drawLine(QPointF(16, 80), QPointF(144, 80));
    painter.drawLine(QPointF(80, 16), QPointF(80, 144));
    painter.setPen(palette().color(QPalette::WindowText));
    drawLabel(painter, "N", 76, 0);
    drawLabel(painter, "S", 76, 145);
    drawLabel(painter, "W", 0, 73);
    drawLabel(painter, "E", 150, 73);
    // The compass letters left the font at 10, so the marker size is set again before the loop.
    painter.setFont(pixelFont(9));
    for (const auto& satellite : satellites_) {
        // A marker needs both angles for a position. The tool-tip lookup skips the same
        // satellites.
        if (!satellite.elevation || !satellite.azimuth) continue;
        const QPointF centre = skyMarkerCentre(*satellite.elevation, *satellite.azimuth);
        painter.setPen(Qt::NoPen);
        painter.setBrush(satellite.used ? gpsColour::used : gpsColour::unused);
        painter.drawEllipse(centre, markerRadius, markerRadius);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(centre.x() - 11, centre.y() - 7, 22, 14), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(satellite.id));
    }
}

bool SkyPlot::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !toolTips_) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Undoes the paint transform, giving the pointer in frame units. At 320 x 160 and scale 1 the
    // origin is (80, 0), so pixel (160, 80) becomes the plot centre (80, 80).
    const QPointF at = (QPointF(help->pos()) - origin()) / scale();
    // The marker drawn last lies on top.
    for (auto it = satellites_.rbegin(); it != satellites_.rend(); ++it) {
        if (!it->elevation || !it->azimuth) continue;
        const QPointF offset = at - skyMarkerCentre(*it->elevation, *it->azimuth);
        if (std::hypot(offset.x(), offset.y()) <= markerRadius) {
            QToolTip::showText(help->globalPos(), markerToolTip(*it), this);
            return true;
        }
    }
    // Away from every marker, a tip still on display is hidden, and the event is left unaccepted
    // so that a parent widget may answer it.
    QToolTip::hideText();
    event->ignore();
    return true;
}

SignalChart::SignalChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SignalChart::setSatellites(std::vector<GpsSatellite> satellites) {
    satellites_ = std::move(satellites);
    updateGeometry();
    // updateGeometry only notifies a layout; the resize gives the chart its new width where no
    // layout manages it.
    resize(sizeHint());
    update();
}

QSize SignalChart::sizeHint() const {
    const int count = static_cast<int>(satellites_.size());
    // There is one gap fewer than columns: three satellites take 3 * 34 + 2 * 4 = 110. Empty is
    // handled apart, as the formula would give -4.
    const int width = count == 0 ? 0 : count * columnWidth + (count - 1) * columnSpacing;
    return {width, barTop + 44 + 16};
}

void SignalChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor text = palette().color(QPalette::WindowText);
    int left = 0;
    for (const auto& satellite : satellites_) {
        painter.setPen(text);
        painter.setFont(pixelFont(10));
        const QString snr = satellite.snr ? QString::number(*satellite.snr) : QStringLiteral("--");
        painter.drawText(QRectF(left, 0, columnWidth, barTop), Qt::AlignCenter, snr);
        const double height = signalBarHeight(satellite.snr);
        // Bars stand on a common baseline at barTop + 44 = 60 and grow upwards, so a height of 44
        // starts at 16, just below the SNR text.
        painter.fillRect(QRectF(left + (columnWidth - 20) / 2.0, barTop + 44 - height, 20, height),
                         satellite.used ? gpsColour::used : gpsColour::unused);
        painter.setFont(pixelFont(9));
        painter.drawText(QRectF(left, barTop + 44, columnWidth, 16), Qt::AlignCenter,
                         QString::fromStdString(satellite.talker + satellite.id));
        left += columnWidth + columnSpacing;
    }
}

}  // namespace pole::ui
