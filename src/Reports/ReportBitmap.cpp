#include "Reports/ReportBitmap.h"

#include "Reports/ReportExport.h"

#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>

namespace pole::reports {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

void release(void* memory) { std::free(memory); }

// Formats a form keeps as it was read.
bool keptFormat(QImage::Format format) {
    return format == QImage::Format_Grayscale8 || format == reportPageFormat;
}

}  // namespace

QImage largeImage(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const int depth = QImage(1, 1, format).depth();
    if (depth == 0) return {};
    // Rows start on 32-bit boundaries, as in any QImage.
    const auto bytesPerLine = (static_cast<qsizetype>(size.width()) * depth / 8 + 3) / 4 * 4;
    const auto bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height());
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, rounded);
    if (memory == nullptr) return {};
    madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; 4 KB pages still work
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine, format, release, memory);
}

QImage readReportForm(const std::filesystem::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setDecideFormatFromContent(true);
    // The reader decodes straight into an image of the right size and format.
    QImage image;
    const QSize size(reportImageWidth, reportImageHeight);
    if (reader.size() == size && keptFormat(reader.imageFormat())) image = largeImage(size, reader.imageFormat());
    if (!reader.read(&image) || image.isNull()) throw std::runtime_error("Report form background is unavailable.");
    if (image.size() != size) throw std::runtime_error("Unexpected report form dimensions.");
    if (!keptFormat(image.format())) image = image.convertToFormat(reportPageFormat);
    if (image.isNull()) throw std::runtime_error("Report form background is unavailable.");
    return image;
}

void copyForm(const QImage& form, QImage& page) {
    const int width = page.width();
    if (form.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < page.height(); ++y) {
            const uchar* gray = form.constScanLine(y);
            auto* pixel = reinterpret_cast<std::uint32_t*>(page.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::uint32_t level = gray[x];
                pixel[x] = 0xff000000u | level << 16 | level << 8 | level;
            }
        }
        return;
    }
    const auto lineBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < page.height(); ++y) std::memcpy(page.scanLine(y), form.constScanLine(y), lineBytes);
}

}  // namespace pole::reports
