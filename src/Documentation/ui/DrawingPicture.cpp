/*
 * Paints one image in place of the usual button face. Setting or clearing the image replaces the
 * stored pixmap and requests a repaint, which draws nothing while there is no pixmap.
 */
#include "Documentation/ui/DrawingPicture.h"

#include "Documentation/ui/TintedButton.h"

#include <QPainter>

namespace pole::ui {

DrawingPicture::DrawingPicture(int height, QWidget* parent) : QPushButton(parent) {
    applyTint(this, ButtonTint::Plain);
    setFixedHeight(height);
}

void DrawingPicture::setImage(const QImage& image) {
    pixmap_ = QPixmap::fromImage(image);
    update();
}

void DrawingPicture::clearImage() {
    pixmap_ = QPixmap();
    update();
}

void DrawingPicture::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 x 200 picture in a 300 x 300 widget becomes 300 x 150, drawn 75 below the top.
    const QSize fitted = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawPixmap(target, pixmap_);
}

}  // namespace pole::ui
