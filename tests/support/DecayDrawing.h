#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <filesystem>

namespace norv::test {

// A decay diagram's bitmap `side` pixels square (a saved drawing's is 1024):
// a pole section with a dark pocket, written as BMP with its folders. False
// when it could not be written.
inline bool writeDecayDrawing(const std::filesystem::path& file, int side) {
    QImage image(side, side, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(side / 256.0, side / 256.0);
    painter.setBrush(QColor(222, 184, 135));
    painter.drawEllipse(QRectF(8, 8, 240, 240));
    painter.setBrush(QColor(90, 50, 20));
    painter.drawEllipse(QRectF(60, 70, 90, 70));
    painter.end();
    std::filesystem::create_directories(file.parent_path());
    return image.save(QString::fromStdString(file.string()), "BMP");
}

}  // namespace norv::test
