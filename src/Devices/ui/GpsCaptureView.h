#pragma once

#include "Configuration/DeviceSettings.h"
#include "Devices/GpsReceiver.h"
#include "Records/GpsReading.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace pole::ui {

class GraphicButton;
class SignalChart;
class SkyPlot;

// The panel with which a crew takes the position of the pole in hand from
// the receiver it is given. A receiver that listens gets its live state
// shown (accuracy, raw sentences, details, sky plot and signals, refreshed
// four times a second); one asked once per position gets the two buttons
// and, while it searches, the time left. Hosts insert root(), call start(),
// and await close() before they release the view.
class GpsCaptureView : public std::enable_shared_from_this<GpsCaptureView> {
public:
    // Throws std::runtime_error "GPS collection is unavailable in this mode."
    // unless GPS is on and the mode is exactly "Handheld" or "Tablet".
    static std::shared_ptr<GpsCaptureView> create(DeviceSettings settings, std::optional<GpsReading> reading,
                                                  std::function<void(GpsReading)> onAcquired,
                                                  std::function<void()> onDismiss,
                                                  std::filesystem::path assetsFolder,
                                                  std::shared_ptr<GpsReceiver> receiver);
    ~GpsCaptureView();
    GpsCaptureView(const GpsCaptureView&) = delete;
    GpsCaptureView& operator=(const GpsCaptureView&) = delete;

    QWidget* root() const { return root_; }
    void start();
    // Completes once nothing runs any more and the serial port is released.
    QCoro::Task<> close();

private:
    struct Token {};

public:
    GpsCaptureView(Token, DeviceSettings settings, std::optional<GpsReading> reading,
                   std::function<void(GpsReading)> onAcquired, std::function<void()> onDismiss,
                   std::filesystem::path assetsFolder, std::shared_ptr<GpsReceiver> receiver);

private:
    bool live() const { return live_; }
    bool handheldLook() const;
    void initialize();
    QWidget* buildSerialContent();
    QWidget* buildProgress();
    void listen();
    void acquire();
    void finishAcquire(std::optional<GpsReading> reading, std::exception_ptr failure);
    void applyReading(GpsReading reading);
    void fail(const std::string& message);
    static Detached dismiss(std::shared_ptr<GpsCaptureView> self);

    // Rendering.
    void renderStatus();
    void renderButtons();
    void renderProgress();
    static void styleButton(QPushButton* button, const QColor& background, bool lightText);

    DeviceSettings settings_;
    std::optional<GpsReading> currentReading_;
    std::function<void(GpsReading)> onAcquired_;
    std::function<void()> onDismiss_;
    std::filesystem::path assetsFolder_;
    std::shared_ptr<GpsReceiver> receiver_;
    bool live_ = false;
    bool readingDelivered_ = false;
    QPointer<QWidget> root_;
    GraphicButton* acquireIcon_ = nullptr;
    GraphicButton* dismissIcon_ = nullptr;
    QPushButton* acquireButton_ = nullptr;
    QPushButton* dismissButton_ = nullptr;
    QLabel* nmeaText_ = nullptr;
    QLabel* detailText_ = nullptr;
    QLabel* accuracyText_ = nullptr;
    SkyPlot* skyCanvas_ = nullptr;
    SignalChart* signalBars_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    std::chrono::steady_clock::time_point acquireStarted_;
    QPointer<QFrame> flyout_;
    std::shared_ptr<platform::LocationRequest> pendingRequest_;
    bool acquiring_ = false;
    bool closed_ = false;
    bool started_ = false;
    std::optional<GpsReading> latestFix_;
    std::int64_t lastDataTime_ = 0;
    std::string statusMessage_;
};

}  // namespace pole::ui
