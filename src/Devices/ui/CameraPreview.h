#pragma once

#include "Devices/CameraFrames.h"

#include <QWidget>

#include <memory>

namespace pole::camera {

// The preview area: the frame scaled to fit with its aspect ratio, black
// bars around it, black without a frame.
class CameraPreview : public QWidget {
public:
    explicit CameraPreview(QWidget* parent = nullptr);

    // Repaints only when `frame` is not the one shown.
    void showFrame(std::shared_ptr<const Frame> frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Frame> frame_;
};

}  // namespace pole::camera
