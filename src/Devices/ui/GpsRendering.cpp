/*
 * Turns GPS values and monitor state into the text, colours and coordinates that the GPS screens
 * show. The functions keep no state and touch no widget, so they can be called in any order and
 * the caller decides which fix or snapshot is shown. Missing values become dashes or a short
 * phrase.
 */
#include "Devices/ui/GpsRendering.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pole::ui {
namespace {

std::string orDashes(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : "--";
}

}  // namespace

std::string formatTwoDecimals(std::optional<double> value) {
    return value ? fmt::format("{:.2f}", *value) : "--";
}

// The nested braces take the precision from the second argument, so 3.14159 with 3 digits gives
// "3.142".
std::string formatFixedDigits(std::optional<double> value, int digits) {
    return value ? fmt::format("{:.{}f}", *value, digits) : "Unavailable";
}

AccuracyLook accuracyLook(const std::optional<GpsReading>& freshFix, double greenBelowMeters, double redFromMeters) {
    if (!freshFix) return {"No valid fix", gpsColour::noFix};
    AccuracyLook look{"Accuracy unknown", gpsColour::accuracyUnknown};
    const auto& accuracy = freshFix->horizontalAccuracy;
    // A missing, negative, NaN or infinite accuracy keeps the unknown look set above.
    if (accuracy && std::isfinite(*accuracy) && *accuracy >= 0) {
        const bool estimated =
            freshFix->accuracyMethod == static_cast<std::int32_t>(GpsAccuracyMethod::EstimatedFromHdop);
        look.text = fmt::format("{}{:.2f} m estimated", estimated ? "~" : "", *accuracy);
        // Both limits belong to the worse colour: with 1 and 5 metres, 0.99 is good, 1.00 is fair
        // and 5.00 is poor.
        look.colour = *accuracy >= redFromMeters      ? gpsColour::poor
                      : *accuracy >= greenBelowMeters ? gpsColour::fair
                                                      : gpsColour::good;
    }
    // Appended last, so the mark also shows when the accuracy is unknown.
    if (freshFix->positionSource == static_cast<std::int32_t>(GpsPositionSource::Simulated)) look.text += " (simulated)";
    return look;
}

// Elevation 45 at azimuth 90 gives radius 32 and the point (112, 80), due east. The cosine is
// subtracted because y grows downwards on the screen.
QPointF skyMarkerCentre(double elevation, double azimuth) {
    const double radius = (90.0 - elevation) * 64.0 / 90.0;
    const double angle = azimuth * std::numbers::pi / 180.0;
    return {80.0 + radius * std::sin(angle), 80.0 - radius * std::cos(angle)};
}

// An snr of 30 gives 22; 75 would give 55 and is held at 44.
double signalBarHeight(std::optional<std::int32_t> snr) {
    if (!snr) return 0.0;
    return std::clamp(*snr * 44.0 / 60.0, 0.0, 44.0);
}

std::string lastRawLines(const std::deque<std::string>& lines, std::size_t count) {
    std::string text;
    // The window is cut before empty lines are dropped: five lines with a count of 3 start at
    // index 2, and an empty one among them leaves two.
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        if (!text.empty()) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string captureDetailText(const std::string& port, const GpsMonitorState& state, const std::string& message) {
    const GpsSnapshot& snapshot = state.snapshot;
    const auto& fix = snapshot.fix;
    std::string text = port + " | Baud: " + (state.baud == 0 ? std::string("Detecting") : std::to_string(state.baud));
    text += "\n" + (message.empty() ? state.status : message);
    text += "\nUTC: " + (fix ? fix->dateTimeUtc : std::string("--"));
    text += "\nLAT: " + (fix ? fmt::format("{:.7f}", fix->latitude) : std::string("--"));
    text += "\nLONG: " + (fix ? fmt::format("{:.7f}", fix->longitude) : std::string("--"));
    text += "\nFix: " + snapshot.fixStatus;
    text += "\nSatellites used: " + (fix ? orDashes(fix->satellitesUsed) : std::string("--")) +
            " | In view: " + std::to_string(snapshot.satellites.size());
    text += "\nHDOP: " + formatTwoDecimals(snapshot.hdop) + " | PDOP: " + formatTwoDecimals(snapshot.pdop);
    text += "\nVDOP: " + formatTwoDecimals(snapshot.vdop);
    text += "\nSpeed: " + formatTwoDecimals(snapshot.speedKmh) + " km/h";
    text += "\nHeading: " + formatTwoDecimals(snapshot.courseDegrees) + " deg";
    text += "\nAltitude: " + formatTwoDecimals(snapshot.altitudeMeters) + " m";
    text += "\nValid NMEA: " + std::to_string(snapshot.validSentences) +
            " | Bad checksum: " + std::to_string(snapshot.badSentences);
    return text;
}

}  // namespace pole::ui
