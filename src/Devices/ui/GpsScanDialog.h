#pragma once

#include "Devices/GpsPortScan.h"
#include "Devices/ui/DeferredCloseDialog.h"
#include "UI/Detached.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace pole::ui {

// The dialog that looks for GPS receivers on the COM ports with the
// isolated port scan and offers the ports where NMEA was heard. An icons
// folder gives the handheld look (image buttons, scan on Start), an empty
// one the plain look (its own buttons, scans at once).
class GpsScanDialog : public std::enable_shared_from_this<GpsScanDialog> {
public:
    GpsScanDialog(QWidget* root, std::filesystem::path iconsFolder, GpsPortScanSetup setup = {});
    ~GpsScanDialog();
    GpsScanDialog(const GpsScanDialog&) = delete;
    GpsScanDialog& operator=(const GpsScanDialog&) = delete;

    // Call once, on an object owned by a shared pointer.
    void initialize(unsigned baud);
    DeferredCloseDialog& dialog() { return *dialog_; }
    // Stops a running scan and completes once it has ended.
    QCoro::Task<> finish();
    std::optional<GpsPortScanResult> selectedPort() const;
    bool useSelected() const { return useSelected_; }

private:
    void startScan();
    void updateButtons();
    static QCoro::Task<> scan(std::shared_ptr<GpsScanDialog> self);
    static Detached runScan(std::shared_ptr<GpsScanDialog> self);
    QCoro::Task<> waitUntilIdle();

    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> idle_{true};
    std::mutex statusMutex_;
    std::string statusText_;
    QLabel* statusLine_ = nullptr;
    QComboBox* portList_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* useButton_ = nullptr;
    QPushButton* dismissButton_ = nullptr;
    bool graphical_;
    bool closing_ = false;
    bool useSelected_ = false;
    unsigned preferredBaud_ = 4800;
    std::vector<GpsPortScanResult> results_;
    GpsPortScanSetup setup_;
    std::filesystem::path iconsFolder_;
    ScopedDialog<DeferredCloseDialog> dialog_;
};

}  // namespace pole::ui
