/*
 * Runs a COM port scan on a background pool and lets the user pick one of the ports found.
 * startScan() resets the state and launches scan(), whose worker reports progress through
 * statusText_ under a mutex while a timer copies that text to the label. Once the worker returns,
 * the coroutine fills the list and sets idle_, the flag that the buttons, a new scan and the
 * closing path depend on. Stopping is cooperative: cancelRequested_ is raised and the worker polls
 * it. Closing is held back until idle_ is true again.
 */
#include "Devices/ui/GpsScanDialog.h"

#include "Devices/ui/GpsWidgets.h"
#include "Platform/BackgroundJobs.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

struct ScanOutcome {
    std::vector<GpsPortScanResult> results;
    std::string error;
};

// Holds the object through self until the scan has ended, then lets the close go on.
Detached closeWhenIdle(std::shared_ptr<GpsScanDialog> self, std::function<void()> complete) {
    co_await self->finish();
    complete();
}

}  // namespace

// graphical_ is declared before iconsFolder_, so it tests the path before the move empties it. The
// signal connections wait for initialize(), because weak_from_this() yields nothing usable inside
// a constructor.
GpsScanDialog::GpsScanDialog(QWidget* root, std::filesystem::path iconsFolder, GpsPortScanSetup setup)
    : graphical_(!iconsFolder.empty()),
      setup_(std::move(setup)),
      iconsFolder_(std::move(iconsFolder)),
      dialog_(root) {
    statusLine_ = wrappedText(graphical_ ? "Press Start to scan available COM ports." : "Looking for NMEA receivers...");
    statusLine_->setObjectName("statusLine");
    portList_ = new QComboBox;
    portList_->setAccessibleName("Detected GPS ports");
    portList_->setMinimumHeight(48);
    refreshTimer_ = new QTimer(dialog_);
    refreshTimer_->setInterval(150);

    auto* content = stackPanel(12);
    if (graphical_) {
        dialog_->setTitle("PORT SCAN UTILITY");
        append(content, wrappedText("Experimental utility, maybe unstable under some conditions. "
                                    "Confirm GPS with diagnostic utility."));
        startButton_ = graphicButton(iconsFolder_ / "start.png", "Start port scan", 64);
        stopButton_ = graphicButton(iconsFolder_ / "stop.png", "Stop port scan", 64);
        append(content, twoColumns(startButton_, stopButton_));
        append(content, statusLine_);
        append(content, portList_);
        useButton_ = graphicButton(iconsFolder_ / "Save Back alt.png", "Use selected GPS port", 80);
        dismissButton_ = graphicButton(iconsFolder_ / "dismiss.png", "Dismiss port scan", 80);
        append(content, twoColumns(useButton_, dismissButton_));
        QObject::connect(dismissButton_, &QPushButton::clicked, dialog_, [dialog = dialog_.pointer()] {
            if (dialog) dialog->hideDialog();
        });
    } else {
        dialog_->setTitle("SCAN GPS PORTS");
        dialog_->setPrimaryButtonText("USE SELECTED");
        dialog_->setCloseButtonText("Cancel");
        append(content, statusLine_);
        append(content, portList_);
        stopButton_ = new QPushButton;
        setCaption(stopButton_, "STOP SCAN");
        stopButton_->setMinimumHeight(48);
        append(content, stopButton_);
    }
    dialog_->setContent(content);
}

GpsScanDialog::~GpsScanDialog() = default;

// The handlers hold weak pointers, since the dialog belongs to this object and strong ones would
// form a cycle. The baud is stored first because the plain look starts scanning at the end of this
// call.
void GpsScanDialog::initialize(unsigned baud) {
    preferredBaud_ = baud;
    std::weak_ptr<GpsScanDialog> weak = weak_from_this();
    auto with = [weak](void (GpsScanDialog::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) (self.get()->*action)();
        };
    };
    if (startButton_) QObject::connect(startButton_, &QPushButton::clicked, dialog_, with(&GpsScanDialog::startScan));
    QObject::connect(stopButton_, &QPushButton::clicked, dialog_, [weak] {
        if (auto self = weak.lock()) {
            // This just asks for the stop; idle_ stays false until the worker has returned and
            // scan() has taken its results.
            self->cancelRequested_ = true;
            self->updateButtons();
        }
    });
    if (useButton_) {
        QObject::connect(useButton_, &QPushButton::clicked, dialog_, [weak] {
            auto self = weak.lock();
            if (!self || !self->idle_ || !self->selectedPort()) return;
            // Set before hiding, so that code run by the close already sees the choice. Dismissing
            // leaves it false.
            self->useSelected_ = true;
            self->dialog_->hideDialog();
        });
    }
    QObject::connect(portList_, &QComboBox::currentIndexChanged, dialog_, with(&GpsScanDialog::updateButtons));
    QObject::connect(refreshTimer_, &QTimer::timeout, dialog_, [weak] {
        auto self = weak.lock();
        if (!self || self->idle_ || self->closing_) return;
        // The worker writes statusText_ from a pool thread, so the text is read under the lock and
        // the label is touched here, on the dialog's side.
        std::lock_guard lock(self->statusMutex_);
        self->statusLine_->setText(toQString(self->statusText_));
    });
    dialog_->setClosingHandler([weak](std::function<void()> complete) {
        if (auto self = weak.lock()) {
            closeWhenIdle(self, std::move(complete));
        } else {
            // With the object gone there is no scan to wait for, and the close must still be
            // completed.
            complete();
        }
    });
    updateButtons();
    if (!graphical_) startScan();
}

// The list rows and results_ share one order, so the row index is the result index. An empty list
// has index -1 and gives no port.
std::optional<GpsPortScanResult> GpsScanDialog::selectedPort() const {
    const int index = portList_->currentIndex();
    if (index < 0 || index >= static_cast<int>(results_.size())) return std::nullopt;
    return results_[static_cast<std::size_t>(index)];
}

void GpsScanDialog::startScan() {
    // One scan at a time, and none once closing has begun; nothing sets closing_ back to false.
    if (closing_ || !idle_) return;
    cancelRequested_ = false;
    idle_ = false;
    useSelected_ = false;
    // Emptied before the list, because clearing the list can signal an index change that runs
    // updateButtons().
    results_.clear();
    portList_->clear();
    {
        std::lock_guard lock(statusMutex_);
        statusText_ = "Scanning available COM ports...";
    }
    statusLine_->setText("Scanning available COM ports...");
    updateButtons();
    refreshTimer_->start();
    runScan(shared_from_this());
}

// startScan() does not wait for the result; finish() learns of the end by polling idle_.
Detached GpsScanDialog::runScan(std::shared_ptr<GpsScanDialog> self) { co_await scan(std::move(self)); }

QCoro::Task<> GpsScanDialog::scan(std::shared_ptr<GpsScanDialog> self) {
    // The scan's children die with the pool thread that started them, which
    // lives until the scan returns.
    QFuture<ScanOutcome> work = QtConcurrent::run(&platform::backgroundJobs(), [self] {
        ScanOutcome outcome;
        try {
            outcome.results = scanGpsPorts(
                self->preferredBaud_, [self] { return self->cancelRequested_.load(); },
                [self](std::string text) {
                    std::lock_guard lock(self->statusMutex_);
                    self->statusText_ = std::move(text);
                },
                self->setup_);
        } catch (const std::exception& e) {
            outcome.error = e.what();
        } catch (...) {
            outcome.error = "GPS scan failed.";
        }
        return outcome;
    });
    ScanOutcome outcome = co_await work;
    // The dialog may have gone with its window meanwhile.
    if (!self->dialog_.get()) {
        // No widget may be touched here, but idle_ must still be set or finish() would wait
        // forever.
        self->idle_ = true;
        co_return;
    }
    self->refreshTimer_->stop();
    self->results_ = std::move(outcome.results);
    for (const auto& result : self->results_) {
        self->portList_->addItem(toQString(result.port + " - NMEA, " + std::to_string(result.baud) + " baud"));
    }
    if (!self->results_.empty()) self->portList_->setCurrentIndex(0);
    // Adding rows can already trigger updateButtons(), so idle_ turns true after list and results
    // agree; until then the port cannot be used.
    self->idle_ = true;
    self->updateButtons();
    QString status;
    // An error outranks a stop, and a stop outranks the result messages. Ports returned by a
    // stopped scan remain listed and selectable.
    if (!outcome.error.empty()) {
        status = toQString(outcome.error);
    } else if (self->cancelRequested_) {
        status = "Scan stopped.";
    } else if (self->results_.empty()) {
        status = "No NMEA detected. Connect and turn on the receiver, then scan again. "
                 "Busy or slow ports may have been skipped.";
    } else if (self->graphical_) {
        status = "Scan complete.";
    } else {
        status = "Likely GPS ports found. Select a port, then use TEST to check reception. "
                 "NMEA alone does not confirm a position fix.";
    }
    self->statusLine_->setText(status);
}

// Derives every button state from idle_, closing_, cancelRequested_ and the selection, so it has
// to run after a change to one of them.
void GpsScanDialog::updateButtons() {
    if (!dialog_.get()) return;
    const bool scanning = !idle_;
    const bool canUse = !scanning && !closing_ && portList_->currentIndex() >= 0 && !results_.empty();
    dialog_->setPrimaryButtonEnabled(canUse);
    const bool canStop = scanning && !closing_ && !cancelRequested_;
    if (graphical_) {
        startButton_->setVisible(!scanning && !closing_);
        stopButton_->setVisible(canStop);
        useButton_->setEnabled(canUse);
    } else {
        stopButton_->setEnabled(canStop);
    }
}

QCoro::Task<> GpsScanDialog::finish() {
    // Keeps the object alive across the waits below, even if the caller lets go of it.
    auto self = shared_from_this();
    closing_ = true;
    cancelRequested_ = true;
    updateButtons();
    while (!idle_) co_await QCoro::sleepFor(50ms);
    if (dialog_.get()) refreshTimer_->stop();
}

}  // namespace pole::ui
