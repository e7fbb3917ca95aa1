#include "Reports/ReportBitmap.h"

#include "Reports/ReportExport.h"

#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pole::reports {

namespace {

void release(void* memory) { std::free(memory); }

// Formats a form keeps as it was read.
bool keptFormat(QImage::Format format) {
    return format == QImage::Format_Grayscale8 || format == reportPageFormat;
}

// A row of gray levels as opaque RGB32 pixels. The page is far larger than
// the caches, so whole blocks are stored around them: the old content is
// never read in.
void grayRow(const uchar* gray, std::uint32_t* pixel, int width) {
    int x = 0;
#if defined(__SSE2__)
    if (reinterpret_cast<std::uintptr_t>(pixel) % 16 == 0) {
        const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xff));
        for (; x + 16 <= width; x += 16) {
            const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x));
            // Bytes (g, g) and (g, 0xff) interleave into (g, g, g, 0xff).
            const __m128i twiceLow = _mm_unpacklo_epi8(level, level), twiceHigh = _mm_unpackhi_epi8(level, level);
            const __m128i alphaLow = _mm_unpacklo_epi8(level, opaque), alphaHigh = _mm_unpackhi_epi8(level, opaque);
            auto* out = reinterpret_cast<__m128i*>(pixel + x);
            _mm_stream_si128(out, _mm_unpacklo_epi16(twiceLow, alphaLow));
            _mm_stream_si128(out + 1, _mm_unpackhi_epi16(twiceLow, alphaLow));
            _mm_stream_si128(out + 2, _mm_unpacklo_epi16(twiceHigh, alphaHigh));
            _mm_stream_si128(out + 3, _mm_unpackhi_epi16(twiceHigh, alphaHigh));
        }
    }
#endif
    for (; x < width; ++x) pixel[x] = 0xff000000u | gray[x] * 0x010101u;
}

}  // namespace

QImage largeImage(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const int depth = QImage(1, 1, format).depth();
    if (depth == 0) return {};
    // Rows start on 32-bit boundaries, as in any QImage.
    const auto bytesPerLine = (static_cast<qsizetype>(size.width()) * depth / 8 + 3) / 4 * 4;
    const auto bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height());
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = (bytes + page - 1) / page * page;
    void* memory = std::aligned_alloc(page, rounded);
    if (memory == nullptr) return {};
    // No 2 MB pages: they come from whole free blocks, which a virtual
    // machine may have handed back to its host, and taking those in again
    // costs up to 0.3 s a page bitmap against 0.02 s in small pages.
#if defined(MADV_POPULATE_WRITE)
    // Taken now in one call rather than by a fault per page while drawing;
    // refused by older kernels, which leaves the faults.
    madvise(memory, rounded, MADV_POPULATE_WRITE);
#endif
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
        for (int y = 0; y < page.height(); ++y)
            grayRow(form.constScanLine(y), reinterpret_cast<std::uint32_t*>(page.scanLine(y)), width);
#if defined(__SSE2__)
        _mm_sfence();  // the streamed stores are seen before the page is drawn on
#endif
        return;
    }
    const auto lineBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < page.height(); ++y) std::memcpy(page.scanLine(y), form.constScanLine(y), lineBytes);
}

}  // namespace pole::reports
