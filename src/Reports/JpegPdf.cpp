/*
 * Writes a PDF in which each page is one JPEG image, and encodes page bitmaps to JPEG with
 * libjpeg. The header fixes the page count and all object numbers in advance, pages are then
 * appended in order, and the trailer turns the recorded byte offsets into the cross-reference
 * table. The PdfWriter carries the stream, offsets and page counter between these calls, so they
 * must run as header, then every page, then trailer. The encoder is independent of the writer and
 * can refill one byte vector for page after page.
 */
#include "Reports/JpegPdf.h"

#include <QImage>
#include <fmt/format.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace pole::reports {

namespace {

void write(std::ostream& stream, const std::string& text) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Must be called right before the object's first byte, since the current stream position becomes
// its cross-reference entry. PDF offsets count from the start of the file, so the header has to be
// written at position 0.
void beginObject(PdfWriter& writer, std::uint64_t number) {
    writer.offsets.at(number) = static_cast<std::uint64_t>(writer.stream->tellp());
    write(*writer.stream, fmt::format("{} 0 obj\n", number));
}

// The manager must stay the first member: libjpeg only holds a pointer to it, and jumpOut casts
// that pointer back to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Compressed bytes go straight into a vector, which keeps its memory for
// the next page.
struct VectorDestination {
    // First member for the same reason as in JpegError: the callbacks cast info->dest back to this
    // struct.
    jpeg_destination_mgr manager;
    std::vector<std::uint8_t>* bytes;
};

// Opens the vector to its full capacity, or to pageJpegBytes if that is larger, so a vector that
// has already held a page is reused without a new allocation. Its size is now the buffer size, not
// the amount of JPEG data, until endOutput trims it.
void startOutput(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    std::vector<std::uint8_t>& bytes = *destination->bytes;
    // Growing copies what is already written.
    bytes.resize(std::max(bytes.capacity(), pageJpegBytes));
    destination->manager.next_output_byte = bytes.data();
    destination->manager.free_in_buffer = bytes.size();
}

// libjpeg calls this when the buffer is full, so the whole current size counts as written. A full
// buffer of 1000 bytes grows to 2000, and writing resumes at byte 1000 with 1000 free.
boolean growOutput(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    std::vector<std::uint8_t>& bytes = *destination->bytes;
    const std::size_t used = bytes.size();
    bool grown = true;
    try {
        bytes.resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Raised after the catch block has ended, because the long jump must not leave a handler with
    // its exception still active.
    if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
    destination->manager.next_output_byte = bytes.data() + used;
    destination->manager.free_in_buffer = bytes.size() - used;
    return TRUE;
}

void endOutput(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    // Size minus free space is what was really written: 2000 bytes with 300 free leaves a JPEG of
    // 1700.
    destination->bytes->resize(destination->bytes->size() - destination->manager.free_in_buffer);
}

// An RGB32 pixel is the 32-bit word 0xffRRGGBB in native byte order.
constexpr J_COLOR_SPACE rgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg reports errors by a long jump, so this frame holds nothing with a
// destructor. Answers whether the encoding succeeded.
bool compress(const QImage& image, J_COLOR_SPACE space, int components, std::vector<std::uint8_t>& output) {
    jpeg_compress_struct info;
    JpegError error;
    VectorDestination destination{{}, &output};
    destination.manager.init_destination = startOutput;
    destination.manager.empty_output_buffer = growOutput;
    destination.manager.term_destination = endOutput;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    // The first pass yields zero and goes on; a libjpeg error comes back here with 1. The error
    // handler has to be installed before any call that can fail, or libjpeg's default handler
    // would end the process.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on in_color_space, so that is set first, and the quality follows because
    // the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each row is fetched by its own address, since QImage may pad rows. The cast only
        // satisfies libjpeg's non-const type; the encoder reads the row.
        JSAMPROW line = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

PdfWriter writePdfHeader(std::ostream& stream, std::uint64_t pageCount, std::int32_t pageWidth,
                         std::int32_t pageHeight, std::int32_t imageWidth, std::int32_t imageHeight) {
    // Three objects per page plus the unused number 0, the catalog and the page tree: two pages
    // need 3 * (2 + 1) = 9 slots, numbered 0 to 8. The writer keeps a pointer to the stream, which
    // must outlive it.
    PdfWriter writer{&stream, std::vector<std::uint64_t>(3 * (pageCount + 1), 0), pageCount, 0,
                     pageWidth, pageHeight, imageWidth, imageHeight};
    // The four bytes above 127 in the comment line tell other programs that the file holds binary
    // data.
    write(stream, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    beginObject(writer, 1);
    write(stream, "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    beginObject(writer, 2);
    std::string tree = fmt::format("<< /Type /Pages /Count {} /Kids [", pageCount);
    // Page k, counted from 0, is object 3k + 3, followed by its image and its content stream. The
    // tree can therefore list pages that are not written yet: 3, 6, 9 and so on.
    for (std::uint64_t k = 0; k < pageCount; ++k) tree += fmt::format("{} 0 R ", 3 * k + 3);
    write(stream, tree + "] >>\nendobj\n");
    return writer;
}

void writePdfPage(PdfWriter& writer, const std::uint8_t* jpeg, std::size_t length) {
    // Checked before anything is written, so a rejected page leaves the stream and the offsets
    // unchanged.
    if (writer.pagesWritten >= writer.pageCount || jpeg == nullptr || length == 0)
        throw std::runtime_error("Invalid PDF page.");
    std::ostream& out = *writer.stream;
    const std::uint64_t page = 3 * writer.pagesWritten + 3;

    // The point size replaces the page size only if both its sides are positive. The same choice
    // sets the MediaBox and the image scale, so the picture fills the page exactly.
    const bool points = writer.pointWidth > 0 && writer.pointHeight > 0;
    const std::string mediaBox = points ? fmt::format("{:g} {:g}", writer.pointWidth, writer.pointHeight)
                                        : fmt::format("{} {}", writer.pageWidth, writer.pageHeight);
    beginObject(writer, page);
    write(out, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {}] /Resources << /XObject << /Image {} "
                           "0 R >> >> /Contents {} 0 R >>\nendobj\n",
                           mediaBox, page + 1, page + 2));

    beginObject(writer, page + 1);
    // Width and height come from the writer, so every JPEG passed in must have the dimensions
    // given to the header. Length counts the JPEG bytes alone, not the line break before
    // endstream.
    write(out, fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                           "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>\nstream\n",
                           writer.imageWidth, writer.imageHeight, length));
    out.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(length));
    write(out, "\nendstream\nendobj\n");

    // PDF draws an image in a unit square, and the matrix stretches that square to the page, with
    // its corner at the origin.
    const std::string content =
        points ? fmt::format("q {:f} 0 0 {:f} 0 0 cm /Image Do Q\n", writer.pointWidth, writer.pointHeight)
               : fmt::format("q {} 0 0 {} 0 0 cm /Image Do Q\n", writer.pageWidth, writer.pageHeight);
    beginObject(writer, page + 2);
    write(out, fmt::format("<< /Length {} >>\nstream\n", content.size()) + content + "endstream\nendobj\n");
    ++writer.pagesWritten;
}

void writePdfTrailer(PdfWriter& writer) {
    // The page tree has already promised pageCount pages, and missing ones would leave offsets of
    // zero in the table.
    if (writer.pagesWritten != writer.pageCount) throw std::runtime_error("PDF page count does not match.");
    std::ostream& out = *writer.stream;
    const auto xref = static_cast<std::uint64_t>(out.tellp());
    const std::uint64_t size = 3 * writer.pageCount + 3;
    // Every entry must be exactly 20 bytes, which is why a space stands before each line break.
    // Entry 0 is the head of the free list.
    std::string table = fmt::format("xref\n0 {}\n0000000000 65535 f \n", size);
    for (std::uint64_t number = 1; number < size; ++number)
        table += fmt::format("{:010} 00000 n \n", writer.offsets[number]);
    table += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", size, xref);
    write(out, table);
}

void encodePageJpeg(const QImage& bitmap, std::vector<std::uint8_t>& bytes, const JpegMessages& messages) {
    // RGB888 and RGB32 rows go to the encoder as they are stored.
    const bool rgb = bitmap.format() == QImage::Format_RGB888;
    const bool rgb32 = bitmap.format() == QImage::Format_RGB32;
    // Other formats are converted to RGB888, which drops any alpha channel.
    const QImage image = rgb || rgb32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) throw std::runtime_error(messages.failure);
    // Clearing keeps the capacity, which startOutput then uses again.
    bytes.clear();
    const bool encoded = rgb32 ? compress(image, rgb32Space, 4, bytes) : compress(image, JCS_RGB, 3, bytes);
    if (!encoded) {
        // A failed run can leave the vector at buffer size with partial data, so it is emptied
        // before the throw.
        bytes.clear();
        throw std::runtime_error(messages.failure);
    }
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        bytes.clear();
        throw std::runtime_error(messages.tooLarge);
    }
}

// Starts with a new vector on each call; for many pages, the overload that takes the vector saves
// the repeated allocation.
std::vector<std::uint8_t> encodePageJpeg(const QImage& bitmap) {
    std::vector<std::uint8_t> bytes;
    encodePageJpeg(bitmap, bytes);
    return bytes;
}

}  // namespace pole::reports
