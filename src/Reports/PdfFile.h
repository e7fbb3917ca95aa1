#pragma once

#include "Platform/FileDescriptor.h"
#include "Platform/FolderSweep.h"
#include "Reports/JpegPdf.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pole::reports {

// The sentences of a PDF file's failures; the report's by default.
struct PdfMessages {
    std::string temporaryName = "Cannot create temporary report filename.";
    std::string create = "Cannot create PDF in the selected folder.";
    std::string write = "PDF write failed.";
    std::string flushOpen = "Cannot open saved media for durable flush";
    std::string flush = "Cannot flush media to local storage";
    std::string move = "Cannot save PDF; check file permissions or close the PDF viewer.";
};

// A JPEG-page PDF written beside its target as "<target>.{GUID}.tmp",
// flushed to the disk and moved over the target by commit(). Until then the
// target is untouched; a file never committed is deleted with this object.
// Creating one removes the temporaries earlier reports to the same target
// left when they were interrupted; the folder is held (platform::FolderHold)
// while this one's temporary exists.
class PdfFile {
public:
    struct Sizes {
        std::int32_t pageWidth;
        std::int32_t pageHeight;
        std::int32_t imageWidth;
        std::int32_t imageHeight;
    };

    // Throws `messages.temporaryName` or `messages.create`.
    PdfFile(std::filesystem::path target, std::uint64_t pageCount, Sizes sizes, PdfMessages messages = {});
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Writes the page size as fractional points (see PdfWriter); before the
    // first page.
    void setPointSize(double width, double height) {
        writer_.pointWidth = width;
        writer_.pointHeight = height;
    }
    void addPage(const std::vector<std::uint8_t>& jpeg);
    // Finishes, flushes and moves the file over the target.
    void commit();

private:
    PdfMessages messages_;
    std::optional<platform::FolderHold> hold_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::ofstream stream_;
    platform::FileDescriptor writeback_{-1};  // starts the disk writes page by page
    std::uint64_t written_ = 0;
    PdfWriter writer_;
    bool committed_ = false;
};

}  // namespace pole::reports
