#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

class QImage;

namespace pole::reports {

// One PDF 1.4 file being written in which every page is one full-page JPEG
// image. Object 1 is the catalog, 2 the page tree; page k uses objects
// 3k+3 (page), 3k+4 (image) and 3k+5 (content).
struct PdfWriter {
    std::ostream* stream = nullptr;  // not owned
    std::vector<std::uint64_t> offsets;  // per object number; 0 is the free object
    std::uint64_t pageCount = 0;
    std::uint64_t pagesWritten = 0;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    // Page sizes in fractional points, when set: the MediaBox then holds
    // them in the shortest form ("612", "612.5") and the content matrix with
    // six decimals.
    double pointWidth = 0;
    double pointHeight = 0;
};

// Writes the header, the catalog and the page tree listing every page.
PdfWriter writePdfHeader(std::ostream& stream, std::uint64_t pageCount, std::int32_t pageWidth,
                         std::int32_t pageHeight, std::int32_t imageWidth, std::int32_t imageHeight);

// Writes the next page around one JPEG stream. Throws "Invalid PDF page."
// (writing nothing) when every announced page is written or the JPEG is
// empty.
void writePdfPage(PdfWriter& writer, const std::uint8_t* jpeg, std::size_t length);

// The cross-reference table and trailer, after the last page. Throws "PDF
// page count does not match." when pages are missing.
void writePdfTrailer(PdfWriter& writer);

// What a page encoder says when the image cannot be encoded, and when its
// JPEG would be 4 GiB or more.
struct JpegMessages {
    const char* failure = "Cannot encode report page.";
    const char* tooLarge = "Report page too large.";
};

// The memory a page's JPEG starts in; a report page is 1 to 2 MB.
inline constexpr std::size_t pageJpegBytes = std::size_t{2} << 20;

// A 24-bit RGB page image as JPEG at quality 95. Throws std::runtime_error
// with one of the messages.
std::vector<std::uint8_t> encodePageJpeg(const QImage& bitmap);
// The same into `bytes`, whose memory is reused (cleared on failure).
void encodePageJpeg(const QImage& bitmap, std::vector<std::uint8_t>& bytes, const JpegMessages& messages = {});

}  // namespace pole::reports
