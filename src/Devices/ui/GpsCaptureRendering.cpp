/*
 * Brings the widgets of a GpsCaptureView into line with its state. renderStatus shows a snapshot
 * of the live receiver and renderProgress counts down the receiver's time limit, both repeated by
 * 250 ms timers. renderButtons is called when an acquisition begins, succeeds or fails, and
 * follows the current reading.
 */
#include "Devices/ui/GpsCaptureView.h"

#include "Devices/ui/GpsRendering.h"
#include "Devices/ui/SkyPlot.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace pole::ui {
namespace {

const QColor acquireValid{0, 103, 192};
const QColor dismissValid{20, 115, 55};
const QColor withoutPosition{211, 215, 220};

QString rgb(const QColor& colour) {
    return QString("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

}  // namespace

void GpsCaptureView::renderStatus() {
    // The widgets used below are built only for a live receiver, so without one this must return
    // before touching them.
    if (closed_ || !live()) return;
    const std::optional<GpsMonitorState> live = receiver_->liveState();
    if (!live) return;
    const GpsMonitorState& state = *live;
    latestFix_ = freshFixOf(state, wholeSecondsNowMillis(), steadyNowNanos());
    // The time of the last data is kept only together with a fresh fix; otherwise it is 0.
    lastDataTime_ = latestFix_ ? state.lastDataTime : 0;

    const AccuracyLook look = accuracyLook(latestFix_, settings_.gpsGreenBelowMeters, settings_.gpsRedFromMeters);
    accuracyText_->setText(toQString(look.text));
    QPalette palette = accuracyText_->palette();
    // The Window colour shows behind the text only because the label was set to fill its own
    // background.
    palette.setColor(QPalette::Window, look.colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    accuracyText_->setPalette(palette);

    const std::string raw = lastRawLines(state.rawLines, 3);
    nmeaText_->setText(raw.empty() ? QStringLiteral("Waiting for NMEA data...") : toQString(raw));
    detailText_->setText(toQString(captureDetailText(settings_.gpsComPort, state, statusMessage_)));
    skyCanvas_->setSatellites(state.snapshot.satellites);
    signalBars_->setSatellites(state.snapshot.satellites);
}

void GpsCaptureView::renderButtons() {
    const bool valid = currentReading_ && currentReading_->hasValidCoordinates();
    // The icons exist only in the handheld look. They tell apart no reading, a valid one and an
    // invalid one, while the coloured text buttons show the first and the last alike.
    if (acquireIcon_) {
        const auto icons = assetsFolder_ / "icons" / "handheld";
        const char* acquireImage = !currentReading_ ? "get gps alt.png" : valid ? "get gps alt 2.png" : "get gps.png";
        acquireIcon_->setImage(icons / "optimized" / acquireImage);
        // applyReading sets readingDelivered_, so a reading handed in when the view was created
        // does not bring up the save icon.
        dismissIcon_->setImage(icons / "settingsscreen" / "optimized" /
                               (readingDelivered_ ? "Save Back alt.png" : "dismiss.png"));
        const QString name = readingDelivered_ ? "Save and go back" : "Dismiss GPS";
        dismissIcon_->setAccessibleName(name);
        dismissIcon_->setToolTip(name);
    } else {
        styleButton(acquireButton_, valid ? acquireValid : withoutPosition, valid);
        styleButton(dismissButton_, valid ? dismissValid : withoutPosition, valid);
    }
    acquireButton_->setEnabled(!acquiring_ && !closed_);
}

void GpsCaptureView::renderProgress() {
    using namespace std::chrono;
    const auto total = duration_cast<seconds>(receiver_->acquireTimeout());
    const auto elapsed = duration_cast<seconds>(steady_clock::now() - acquireStarted_);
    // Clamped at zero for an answer that comes late. With a limit of 30 s and 12.7 s gone, elapsed
    // is cut to 12, the text says 18 s left and the bar stands at 12 of 30.
    const auto left = std::max(total - elapsed, seconds(0));
    const QString words = toQString(fmt::format("Asking {} for a position: {} s left", receiver_->description(),
                                                left.count()));
    progressText_->setText(words);
    progressText_->setAccessibleName(words);
    progressBar_->setRange(0, static_cast<int>(total.count()));
    progressBar_->setValue(static_cast<int>((total - left).count()));
    progressBar_->setAccessibleName(words);
}

void GpsCaptureView::styleButton(QPushButton* button, const QColor& background, bool lightText) {
    const QColor foreground = lightText ? QColor(255, 255, 255) : QColor(25, 32, 40);
    // Hover and press keep the colours; the disabled look stays the theme's.
    button->setStyleSheet(QString("QPushButton:enabled, QPushButton:enabled:hover, QPushButton:enabled:pressed "
                                  "{ background-color: %1; color: %2; border: none; border-radius: 4px; "
                                  "min-height: 48px; }")
                              .arg(rgb(background), rgb(foreground)));
}

}  // namespace pole::ui
