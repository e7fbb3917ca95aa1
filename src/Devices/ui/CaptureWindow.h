#pragma once

#include "Devices/CameraFrames.h"
#include "Devices/CameraReader.h"
#include "Platform/CameraFrameSource.h"
#include "Records/Inspection.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace pole::camera {

class CameraPreview;

// "DWKS NORV - CAMERA": the camera list, a status line, the live preview and
// CAPTURE/RETAKE, ACCEPT and CANCEL. A 33 ms timer follows the stream;
// failures while the window is open go to the status line.
class CaptureWindow : public QDialog {
    Q_OBJECT

public:
    CaptureWindow(QWidget* owner, std::vector<Device> devices, platform::CameraFrameSource& source,
                  Clock clock = steadyMilliseconds);
    ~CaptureWindow() override;

    // Closes the open camera and opens the device at `index` of the list.
    void openCamera(int index);

    // The accepted photo; none until ACCEPT.
    const std::optional<Photo>& result() const { return result_; }

private:
    void tick();
    void captureOrRetake();
    void acceptPhoto();
    void setStatus(const QString& text);
    void dropHeldPhoto();
    std::shared_ptr<const Frame> latestFrame() const;

    std::vector<Device> devices_;
    platform::CameraFrameSource* source_;
    Clock clock_;
    std::unique_ptr<Reader> reader_;
    int openIndex_ = -1;  // the list entry last opened
    std::shared_ptr<const Frame> held_;
    std::optional<Photo> result_;
    // The failure of the open camera or its stream, shown until another
    // camera is opened.
    QString errorText_;
    // A failure of the last button press, shown until the next one.
    QString actionText_;

    QComboBox* list_;
    QLabel* status_;
    CameraPreview* preview_;
    QPushButton* capture_;
    QPushButton* accept_;
    QPushButton* cancel_;
    QTimer* timer_;
};

// Takes one photo: shows the camera window over `owner` until the user
// accepts a frame (the JPEG photo) or closes it (nothing). Throws
// std::runtime_error "No camera is available." before any window exists
// when `devices` is empty.
QCoro::Task<std::optional<Photo>> capture(QWidget* owner, std::vector<Device> devices,
                                          std::shared_ptr<platform::CameraFrameSource> source);

}  // namespace pole::camera
