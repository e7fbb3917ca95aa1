#include "Reports/PdfFile.h"

#include "Platform/DurableFile.h"
#include "Platform/Guid.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>

namespace pole::reports {

namespace {

std::filesystem::path temporaryPathFor(const std::filesystem::path& target, const std::string& failure) {
    std::string guid;
    try {
        guid = platform::newGuid();
    } catch (const std::exception&) {
        throw std::runtime_error(failure);
    }
    std::filesystem::path temporary = target;
    temporary += "." + guid + ".tmp";
    return temporary;
}

}  // namespace

PdfFile::PdfFile(std::filesystem::path target, std::uint64_t pageCount, Sizes sizes, PdfMessages messages)
    : messages_(std::move(messages)),
      target_(std::move(target)),
      temporary_(temporaryPathFor(target_, messages_.temporaryName)) {
    stream_.open(temporary_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream_.good()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        throw std::runtime_error(messages_.create);
    }
    writer_ = writePdfHeader(stream_, pageCount, sizes.pageWidth, sizes.pageHeight, sizes.imageWidth,
                             sizes.imageHeight);
    writeback_.reset(::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC));
}

PdfFile::~PdfFile() {
    if (committed_) return;
    stream_.close();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

void PdfFile::addPage(const std::vector<std::uint8_t>& jpeg) {
    writePdfPage(writer_, jpeg.data(), jpeg.size());
    // The pages go to the disk while later ones are drawn, so the flush in
    // commit() waits for little more than the last page.
    if (!writeback_ || !stream_.flush()) return;
    const auto end = static_cast<std::uint64_t>(stream_.tellp());
    platform::startWriteback(writeback_.get(), written_, end - written_);
    written_ = end;
}

void PdfFile::commit() {
    writePdfTrailer(writer_);
    stream_.flush();
    if (!stream_.good()) throw std::runtime_error(messages_.write);
    stream_.close();
    if (stream_.fail()) throw std::runtime_error(messages_.write);

    const auto steps = platform::syncFileSteps(temporary_);
    if (steps.open) throw std::runtime_error(messages_.flushOpen);
    if (steps.flush) throw std::runtime_error(messages_.flush);
    if (platform::moveReplacing(temporary_, target_))
        throw std::runtime_error(messages_.move);
    committed_ = true;
}

}  // namespace pole::reports
