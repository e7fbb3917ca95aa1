/*
 * Opens the file before decoding it, so a system error and a decoder error each throw with their
 * own text, and a returned image is never null.
 */
#include "Documentation/DrawingImage.h"

#include <QFile>
#include <QImageReader>

#include <stdexcept>

namespace pole {

QImage readDrawingImage(const std::filesystem::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error(source.errorString().toStdString());
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    return image;
}

}  // namespace pole
