#pragma once

#include <QImage>

#include <filesystem>

namespace pole {

// Reads and decodes an image file (format from its content). Throws
// std::runtime_error with the system's or the decoder's text. Safe to call
// on a worker thread.
QImage readDrawingImage(const std::filesystem::path& file);

}  // namespace pole
