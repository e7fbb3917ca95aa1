#pragma once

#include <QImage>
#include <QPixmap>
#include <QPushButton>

namespace pole::ui {

// The drawings viewer's picture: a plain button, `height` high and as wide
// as its row, that shows one image scaled to fit, centred.
class DrawingPicture : public QPushButton {
    Q_OBJECT

public:
    explicit DrawingPicture(int height, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    void clearImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
};

}  // namespace pole::ui
