#pragma once

#include "Devices/GpsFreshness.h"
#include "Devices/GpsMonitor.h"
#include "Records/GpsReading.h"

#include <QColor>
#include <QPointF>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace pole::ui {

// "{:.2f}" of the value, "--" when empty.
std::string formatTwoDecimals(std::optional<double> value);
// The value with `digits` decimals, "Unavailable" when empty.
std::string formatFixedDigits(std::optional<double> value, int digits);

// Colours of the GPS screens.
namespace gpsColour {
inline const QColor noFix{0, 0, 0};
inline const QColor accuracyUnknown{72, 80, 90};
inline const QColor poor{165, 26, 31};
inline const QColor fair{153, 67, 0};
inline const QColor good{15, 105, 51};
inline const QColor used{0, 88, 190};
inline const QColor unused{110, 120, 130};
}  // namespace gpsColour

// The accuracy box: its text and colour for the fresh fix (none: "No valid fix").
struct AccuracyLook {
    std::string text;
    QColor colour;
};
AccuracyLook accuracyLook(const std::optional<GpsReading>& freshFix, double greenBelowMeters, double redFromMeters);

// The freshness rules of serial fixes, shared with the receivers.
using pole::freshFixOf;
using pole::hasRecentData;
using pole::steadyNowNanos;
using pole::wholeSecondsNowMillis;

// Centre of a satellite's marker on the 160 x 160 sky plot (centre 80, 80;
// north up, zenith in the middle, horizon on the ring of radius 64).
QPointF skyMarkerCentre(double elevation, double azimuth);
// Height of a signal bar: snr x 44 / 60 within 0 and 44; 0 without one.
double signalBarHeight(std::optional<std::int32_t> snr);

// The last `count` non-empty raw lines, oldest first, joined by line feeds.
std::string lastRawLines(const std::deque<std::string>& lines, std::size_t count);

// The thirteen lines of the capture view's details.
std::string captureDetailText(const std::string& port, const GpsMonitorState& state, const std::string& message);

}  // namespace pole::ui
