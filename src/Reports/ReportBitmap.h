#pragma once

#include <QImage>

#include <filesystem>

namespace pole::reports {

// Page bitmaps are RGB32: QPainter draws on it without conversions and the
// JPEG encoder reads its rows as they are.
inline constexpr QImage::Format reportPageFormat = QImage::Format_RGB32;

// A blank image whose memory is taken before this returns, in one call
// rather than a fault per page while drawing: a report page is 43 MB, and
// its faults cost more than drawing the page. The thread that asks pays for
// it. Null when the memory is not there.
QImage largeImage(QSize size, QImage::Format format);

// The report form background from an image file of any format, kept as
// 8-bit gray when it is gray and as RGB32 otherwise. Throws "Report form
// background is unavailable." or "Unexpected report form dimensions."
// (not 4200 x 2550).
QImage readReportForm(const std::filesystem::path& file);

// Overwrites a page bitmap (reportPageFormat) with a form of its size.
void copyForm(const QImage& form, QImage& page);

}  // namespace pole::reports
