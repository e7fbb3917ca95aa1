/*
 * Paints the last camera frame it was given, holding a shared reference to it between repaints.
 */
#include "Devices/ui/CameraPreview.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace pole::camera {

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Camera preview"));
}

void CameraPreview::showFrame(std::shared_ptr<const Frame> frame) {
    if (frame == frame_) return;
    frame_ = std::move(frame);
    update();
}

void CameraPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frame_ || width() <= 0 || height() <= 0) return;
    // QImage borrows the pixels without copying; rows must be packed at 4 bytes a pixel.
    const QImage image(frame_->pixels.data(), static_cast<int>(frame_->width), static_cast<int>(frame_->height),
                       static_cast<qsizetype>(frame_->width) * 4, QImage::Format_RGB32);
    // The smaller ratio wins: a 640 x 480 frame in an 800 x 480 area has ratios 1.0 and 1.25, so
    // it keeps its size between bars of 80 pixels.
    const double scale = std::min(static_cast<double>(height()) / frame_->height,
                                  static_cast<double>(width()) / frame_->width);
    const int w = static_cast<int>(scale * frame_->width);
    const int h = static_cast<int>(scale * frame_->height);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect((width() - w) / 2, (height() - h) / 2, w, h), image);
}

}  // namespace pole::camera
