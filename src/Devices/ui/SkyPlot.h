#pragma once

#include "Devices/GpsSnapshot.h"

#include <QColor>
#include <QWidget>

#include <vector>

namespace pole::ui {

// The sky plot of the satellites in view: rings at elevations 0, 30 and
// 60 degrees, the compass letters, and one marker per satellite with both
// elevation and azimuth (blue when used in the fix). Drawn in a 160 x 160
// frame, scaled to fit the widget up to `maximumScale`.
class SkyPlot : public QWidget {
    Q_OBJECT

public:
    SkyPlot(QColor ringColour, double maximumScale, QWidget* parent = nullptr);

    void setSatellites(std::vector<GpsSatellite> satellites);
    // Markers answer tool-tip requests with talker, id and SNR: "GP 12 SNR:
    // 40", or "Unavailable" in place of a missing SNR.
    void setMarkerToolTips(bool enabled) { toolTips_ = enabled; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    double scale() const;
    QPointF origin() const;

    QColor ringColour_;
    double maximumScale_;
    bool toolTips_ = false;
    std::vector<GpsSatellite> satellites_;
};

// One column per satellite: its SNR, a bar of up to 44 (full from 60 dB-Hz)
// and talker with id ("GP12").
class SignalChart : public QWidget {
    Q_OBJECT

public:
    explicit SignalChart(QWidget* parent = nullptr);

    void setSatellites(std::vector<GpsSatellite> satellites);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int columnWidth = 34;
    static constexpr int columnSpacing = 4;
    static constexpr int barTop = 16;  // below the SNR text

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GpsSatellite> satellites_;
};

}  // namespace pole::ui
