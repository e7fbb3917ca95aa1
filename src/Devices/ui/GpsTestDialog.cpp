/*
 * Shows what a GPS receiver on one serial port is sending: raw lines, sky plot, signal bars and a
 * text summary. A GpsMonitor does the reading, and the dialog polls a copy of its state every 500
 * ms in renderStatus(), which also sets the buttons. Both the Stop button and closing go through
 * stopMonitor(), which asks the monitor to stop and waits without blocking the event loop. The
 * flags stopping_ and closed_ keep a refresh during that wait from enabling the buttons again.
 * initialize() must follow construction, on an object held by a shared pointer, to connect the
 * handlers.
 */
#include "Devices/ui/GpsTestDialog.h"

#include "Devices/ui/GpsRendering.h"
#include "Devices/ui/SkyPlot.h"
#include "Devices/ui/GpsWidgets.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

std::string unavailableOr(const std::optional<std::string>& value) { return value.value_or("Unavailable"); }

QScrollArea* scrollerFor(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

}  // namespace

// The caller passes the current time, so the age of the data is judged against that value and the
// text depends on nothing but the arguments.
std::string testSummaryText(const GpsMonitorState& state, std::int64_t steadyNow) {
    const GpsSnapshot& snapshot = state.snapshot;
    const auto& fix = snapshot.fix;
    auto f2 = [](std::optional<double> value) { return formatFixedDigits(value, 2); };
    const bool recent = hasRecentData(state.lastDataTime, steadyNow);
    std::string text = "Baud: " + (state.baud == 0 ? std::string("Detecting") : std::to_string(state.baud)) +
                       " | Bytes: " + std::to_string(state.bytesReceived);
    text += "\nUTC: " + unavailableOr(fix ? std::optional(fix->dateTimeUtc) : std::nullopt);
    text += "\nLatitude: " + unavailableOr(fix ? std::optional(fmt::format("{:.7f}", fix->latitude)) : std::nullopt);
    text += "\nLongitude: " + unavailableOr(fix ? std::optional(fmt::format("{:.7f}", fix->longitude)) : std::nullopt);
    // The snapshot's own status is shown only together with a fix; without one a fixed phrase
    // replaces it.
    text += "\nStatus: " + (fix ? snapshot.fixStatus : std::string("No current valid fix"));
    // Silence is worth a note while the monitor runs; after a stop it is expected.
    if (state.running && !recent) text += " (no recent data)";
    text += "\nSatellites used: " +
            unavailableOr(fix && fix->satellitesUsed ? std::optional(std::to_string(*fix->satellitesUsed)) : std::nullopt);
    // An empty satellite list reads as "Unavailable", not as 0.
    text += " | In view: " + (snapshot.satellites.empty() ? std::string("Unavailable")
                                                          : std::to_string(snapshot.satellites.size()));
    text += "\nSpeed: " + f2(snapshot.speedKmh) + " km/h | Heading: " + f2(snapshot.courseDegrees) + " deg";
    text += "\nAltitude: " + f2(snapshot.altitudeMeters) + " m";
    text += "\nHDOP: " + f2(snapshot.hdop) + " | PDOP: " + f2(snapshot.pdop) + " | VDOP: " + f2(snapshot.vdop);
    text += "\nValid sentences: " + std::to_string(snapshot.validSentences) +
            " | Bad checksum: " + std::to_string(snapshot.badSentences);
    return text;
}

// Builds the widgets but connects just the handheld dismiss button. That look places its button
// below the scroll area so that it stays in reach, while the plain look uses the dialog's own
// title and close button.
GpsTestDialog::GpsTestDialog(QWidget* root, std::string port, unsigned baud, std::filesystem::path iconsFolder,
                             std::shared_ptr<platform::SerialPorts> serialPorts)
    : monitor_(std::make_shared<GpsMonitor>(std::move(serialPorts))),
      graphical_(!iconsFolder.empty()),
      port_(std::move(port)),
      baud_(baud),
      iconsFolder_(std::move(iconsFolder)),
      dialog_(root) {
    refreshTimer_ = new QTimer(dialog_);
    refreshTimer_->setInterval(500);
    QWidget* scroll = buildContent(root);
    if (graphical_) {
        auto* content = new QWidget;
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(8);
        grid->addWidget(scroll, 0, 0);
        auto* dismiss = graphicButton(iconsFolder_ / "dismiss.png", "Close GPS diagnostics", 80);
        QObject::connect(dismiss, &QPushButton::clicked, dialog_, [dialog = dialog_.pointer()] {
            if (dialog) dialog->hideDialog();
        });
        grid->addWidget(dismiss, 1, 0);
        dialog_->setContent(content);
        // No title on the screen; assistive technology still names the dialog.
        dialog_->setAccessibleName(QStringLiteral("GPS diagnostics"));
    } else {
        dialog_->setTitle(toQString("GPS TEST - " + port_));
        dialog_->setCloseButtonText("Close");
        dialog_->setContent(scroll);
    }
}

// Stops the monitor even when the object is released without finish() having run.
GpsTestDialog::~GpsTestDialog() {
    monitor_->stop();
}

QWidget* GpsTestDialog::buildContent(QWidget* root) {
    auto* panel = stackPanel(10);
    statusLine_ = wrappedText("Stopped - press Start");
    statusLine_->setObjectName("statusLine");
    append(panel, statusLine_);
    if (graphical_) {
        startButton_ = graphicButton(iconsFolder_ / "start.png", "Start GPS diagnostics", 64);
        stopButton_ = graphicButton(iconsFolder_ / "stop.png", "Stop GPS diagnostics", 64);
    } else {
        startButton_ = new QPushButton;
        setCaption(startButton_, "Start");
        stopButton_ = new QPushButton;
        setCaption(stopButton_, "Stop");
    }
    for (QPushButton* button : {startButton_, stopButton_}) button->setMinimumSize(0, 48);
    append(panel, twoColumns(startButton_, stopButton_));

    rawText_ = new QLabel;
    rawText_->setTextFormat(Qt::PlainText);
    rawText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // It takes a click's focus, empty too.
    rawText_->setAccessibleName(QStringLiteral("Raw GPS data"));
    rawText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    rawText_->setFont(mono);
    rawScroller_ = scrollerFor(rawText_);
    rawScroller_->setWidgetResizable(true);
    // The height is fixed so that arriving lines scroll inside the box and do not push the rest of
    // the panel down.
    rawScroller_->setFixedHeight(graphical_ ? 68 : 150);
    if (graphical_) rawScroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rawBox = new QFrame;
    rawBox->setObjectName("rawBox");
    rawBox->setStyleSheet("#rawBox { background: white; border: none; border-left: 1px solid black; }");
    auto* rawLayout = new QVBoxLayout(rawBox);
    rawLayout->setContentsMargins(5, 0, 0, 0);
    rawLayout->addWidget(rawScroller_);
    append(panel, rawBox);

    skyPlot_ = new SkyPlot(QColor(140, 150, 160), 1.0);
    // The same 160 x 160 area for which skyMarkerCentre() computes its points, with the centre at
    // (80, 80).
    skyPlot_->setFixedSize(160, 160);
    skyPlot_->setMarkerToolTips(true);
    append(panel, skyPlot_);
    // The cast holds as long as stackPanel() builds its panel with a box layout. Change both
    // together.
    static_cast<QBoxLayout*>(panel->layout())->setAlignment(skyPlot_, Qt::AlignHCenter);

    summaryText_ = wrappedText("");
    QFont summaryFont = summaryText_->font();
    summaryFont.setPixelSize(12);
    summaryText_->setFont(summaryFont);
    append(panel, summaryText_);
    QLabel* legend = wrappedText("Signal strength (dB-Hz). Blue: reported used IDs.");
    QFont legendFont = legend->font();
    legendFont.setPixelSize(11);
    legend->setFont(legendFont);
    append(panel, legend);
    signalBars_ = new SignalChart;
    // Not made resizable, so the chart keeps its own width and scrolls sideways when there are
    // more bars than fit.
    auto* bars = scrollerFor(signalBars_);
    bars->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bars->setFixedHeight(signalBars_->sizeHint().height() + 16);
    append(panel, bars);

    auto* scroll = scrollerFor(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves room for what surrounds the scroll area. A root 844 high gives 574 in the handheld
    // look; the plain look gets 654, held at 650. A root of 400 in the handheld look gives 130,
    // raised to 180.
    const int available = (root ? root->height() : 844) - (graphical_ ? 270 : 190);
    scroll->setMaximumHeight(std::clamp(available, 180, 650));
    return scroll;
}

// The handlers hold weak pointers, because the dialog belongs to this object and strong ones would
// keep both alive.
void GpsTestDialog::initialize() {
    std::weak_ptr<GpsTestDialog> weak = weak_from_this();
    QObject::connect(startButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) self->start();
    });
    QObject::connect(stopButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) stopDetached(self);
    });
    QObject::connect(refreshTimer_, &QTimer::timeout, dialog_, [weak] {
        auto self = weak.lock();
        if (self && !self->closed_) self->renderStatus();
    });
    // The close completes after the monitor has stopped, or at once when this object no longer
    // exists.
    dialog_->setClosingHandler([weak](std::function<void()> complete) {
        if (auto self = weak.lock()) {
            closeWhenStopped(self, std::move(complete));
        } else {
            complete();
        }
    });
    // Drawn once right away, so the buttons and texts are correct before the first timer tick.
    renderStatus();
    refreshTimer_->start();
}

void GpsTestDialog::start() {
    errorText_.clear();
    // No byte count equals -1, so the next render redraws the raw text even if the new run's count
    // matches the last one drawn.
    lastRenderedBytes_ = -1;
    try {
        monitor_->start(port_, baud_, 0.0);
        renderStatus();
    } catch (const std::exception& e) {
        // A failed start is reported in the status line instead of leaving the click handler. The
        // line is made visible because the handheld look hides it while it has nothing to say.
        errorText_ = e.what();
        statusLine_->setText(toQString(errorText_));
        statusLine_->setVisible(true);
    }
}

// Works from one copy of the monitor's state, so the texts, plot and buttons of a pass agree with
// each other.
void GpsTestDialog::renderStatus() {
    const GpsMonitorState state = monitor_->state();
    statusLine_->setText(toQString(state.status));
    // A stop in progress counts as busy, so Start stays off until the monitor has ended, even if
    // its state already reads as not running.
    const bool busy = state.running || closed_ || stopping_;
    startButton_->setEnabled(!busy);
    stopButton_->setEnabled(state.running && !closed_ && !stopping_);
    // The handheld look shows one button at a time, and none while stopping. Its status line is
    // kept for problems: a start error first, then the reason after "Stopped: ".
    if (graphical_) {
        startButton_->setVisible(startButton_->isEnabled());
        stopButton_->setVisible(stopButton_->isEnabled());
        std::string line;
        if (!errorText_.empty()) {
            line = errorText_;
        } else if (state.status.starts_with("Stopped: ")) {
            // The prefix is nine characters long, so "Stopped: port lost" becomes "port lost".
            line = state.status.substr(9);
        }
        statusLine_->setText(toQString(line));
        statusLine_->setVisible(!line.empty());
    }
    // The raw text is rebuilt only when bytes have arrived. Otherwise each tick would reset a text
    // selection and jump the scroll position.
    if (static_cast<std::int64_t>(state.bytesReceived) != lastRenderedBytes_) {
        lastRenderedBytes_ = static_cast<std::int64_t>(state.bytesReceived);
        std::string raw;
        if (graphical_) {
            raw = lastRawLines(state.rawLines, 3);
        } else {
            for (const auto& line : state.rawLines) raw += line + "\n";
        }
        rawText_->setText(toQString(raw));
        // The label takes its new size before the maximum is read, so that the view can move to
        // the newest line.
        rawText_->adjustSize();
        rawScroller_->verticalScrollBar()->setValue(rawScroller_->verticalScrollBar()->maximum());
    }
    // Refreshed on every pass, even without new bytes, because the note about missing data depends
    // on the time.
    summaryText_->setText(toQString(testSummaryText(state, steadyNowNanos())));
    skyPlot_->setSatellites(state.snapshot.satellites);
    signalBars_->setSatellites(state.snapshot.satellites);
}

QCoro::Task<> GpsTestDialog::stopMonitor(bool closing) {
    // Keeps the object, and with it the monitor, alive through the waits below.
    auto self = shared_from_this();
    // The dialog's widgets are gone once it went with its window; the
    // monitor is stopped all the same.
    const bool shown = dialog_.get() != nullptr;
    // Set before the first wait, so the timer handler and a stop already under way leave the
    // widgets alone. Nothing sets it back.
    if (closing || !shown) closed_ = true;
    if (shown) {
        if (closing) refreshTimer_->stop();
        startButton_->setEnabled(false);
        stopButton_->setEnabled(false);
        if (graphical_) {
            startButton_->setVisible(false);
            stopButton_->setVisible(false);
        }
    }
    stopping_ = true;
    // The request returns to this coroutine, which then checks every 50 ms; the window keeps
    // responding, and stop() follows when the monitor no longer runs.
    monitor_->requestStop();
    while (monitor_->isRunning()) co_await QCoro::sleepFor(50ms);
    monitor_->stop();
    stopping_ = false;
    // The dialog is looked up again, because it may have gone during the wait. If a close began
    // while a plain stop was waiting, closed_ skips this render.
    if (!closed_ && dialog_.get()) renderStatus();
}

// The click handler cannot await, so a failure ends here and is shown if the status line still
// exists.
Detached GpsTestDialog::stopDetached(std::shared_ptr<GpsTestDialog> self) {
    try {
        co_await self->stopMonitor(false);
    } catch (const std::exception& e) {
        if (self->dialog_.get()) self->statusLine_->setText(toQString(e.what()));
    }
}

Detached GpsTestDialog::closeWhenStopped(std::shared_ptr<GpsTestDialog> self, std::function<void()> complete) {
    try {
        co_await self->stopMonitor(true);
    } catch (...) {
        // The close must go through even if the orderly stop failed, so the monitor is stopped
        // directly before complete() runs.
        self->monitor_->stop();
    }
    complete();
}

// Takes the same path as closing the dialog, for a caller that waits for the monitor itself.
QCoro::Task<> GpsTestDialog::finish() { co_await stopMonitor(true); }

}  // namespace pole::ui
