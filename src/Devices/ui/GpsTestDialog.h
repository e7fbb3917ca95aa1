#pragma once

#include "Devices/GpsMonitor.h"
#include "Devices/ui/DeferredCloseDialog.h"
#include "Platform/SerialPort.h"
#include "UI/Detached.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

namespace pole::ui {

class SignalChart;
class SkyPlot;

// The GPS diagnostics dialog: its own monitor on the configured port, and
// twice a second the monitor's status, the raw sentences, a decoded
// summary, the sky plot and the signal columns. Changes no setting.
class GpsTestDialog : public std::enable_shared_from_this<GpsTestDialog> {
public:
    GpsTestDialog(QWidget* root, std::string port, unsigned baud, std::filesystem::path iconsFolder,
                  std::shared_ptr<platform::SerialPorts> serialPorts);
    ~GpsTestDialog();
    GpsTestDialog(const GpsTestDialog&) = delete;
    GpsTestDialog& operator=(const GpsTestDialog&) = delete;

    // Call once, on an object owned by a shared pointer.
    void initialize();
    DeferredCloseDialog& dialog() { return *dialog_; }
    // Stops the monitor; completes once the port is released.
    QCoro::Task<> finish();

private:
    void renderStatus();
    void start();
    QCoro::Task<> stopMonitor(bool closing);
    static Detached stopDetached(std::shared_ptr<GpsTestDialog> self);
    static Detached closeWhenStopped(std::shared_ptr<GpsTestDialog> self, std::function<void()> complete);
    QWidget* buildContent(QWidget* root);

    std::shared_ptr<GpsMonitor> monitor_;
    QTimer* refreshTimer_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    bool graphical_;
    std::string errorText_;
    QLabel* statusLine_ = nullptr;
    QLabel* rawText_ = nullptr;
    QLabel* summaryText_ = nullptr;
    QScrollArea* rawScroller_ = nullptr;
    SkyPlot* skyPlot_ = nullptr;
    SignalChart* signalBars_ = nullptr;
    std::string port_;
    unsigned baud_;
    bool closed_ = false;
    bool stopping_ = false;
    std::int64_t lastRenderedBytes_ = -1;
    std::filesystem::path iconsFolder_;
    ScopedDialog<DeferredCloseDialog> dialog_;
};

// The summary lines of the test dialog for one monitor state.
std::string testSummaryText(const GpsMonitorState& state, std::int64_t steadyNow);

}  // namespace pole::ui
