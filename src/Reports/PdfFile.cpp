/*
 * Builds a PDF under a temporary name in the target's folder and gives it the target's name only
 * once it is complete. The constructor clears leftovers, holds the folder and writes the header;
 * addPage() appends pages and starts their disk writes; commit() adds the trailer, syncs and
 * moves. Until committed_ is set, destruction closes the stream and deletes the temporary.
 */
#include "Reports/PdfFile.h"

#include "Platform/DurableFile.h"
#include "Platform/FolderSweep.h"
#include "Platform/Guid.h"

#include <stdexcept>
#include <string>
#include <string_view>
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

// "<target name>.{GUID}.tmp": the temporaries of reports to `target`.
bool isTemporaryOf(const std::string& name, const std::filesystem::path& target) {
    const std::string prefix = target.filename().string() + ".";
    constexpr std::size_t guidLength = 38;
    // For target "a.pdf" the prefix "a.pdf." has 6 characters, so a match has 6 + 38 + 4 = 48.
    // Comparing the length first keeps substr() in range.
    return name.size() == prefix.size() + guidLength + 4 && name.starts_with(prefix) && name.ends_with(".tmp") &&
           platform::isGuidText(std::string_view(name).substr(prefix.size(), guidLength));
}

// A bare name such as "a.pdf" has an empty parent path, which cannot be opened as a folder, so "."
// stands for it.
std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Removes what interrupted reports to `target` left beside it, unless a
// report still writing holds the folder; other users' files, links, folders
// and other names stay, errors are ignored.
void removeStaleTemporaries(const std::filesystem::path& target) {
    const auto folder = folderOf(target);
    platform::FolderSweep sweep(folder);
    if (!sweep.taken()) return;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (isTemporaryOf(name, target)) sweep.remove(name, platform::FolderSweep::Kinds::files);
    }
}

}  // namespace

PdfFile::PdfFile(std::filesystem::path target, std::uint64_t pageCount, Sizes sizes, PdfMessages messages)
    : messages_(std::move(messages)),
      target_(std::move(target)),
      temporary_(temporaryPathFor(target_, messages_.temporaryName)) {
    // The sweep gives up while a report holds the folder, so it runs before this one takes its own
    // hold.
    removeStaleTemporaries(target_);
    hold_.emplace(folderOf(target_));
    stream_.open(temporary_, std::ios::out | std::ios::trunc | std::ios::binary);
    // A constructor that throws gets no destructor call, so the temporary is removed here.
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
    // written_ starts at 0, so the first range includes the header: with pages ending at bytes
    // 1000 and 1800, the calls cover 0 to 1000, then 1000 to 1800.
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

    // The contents are synced before the move, or a crash could leave the target's name on
    // incomplete data. A throw before committed_ is set leaves the temporary to the destructor.
    const auto steps = platform::syncFileSteps(temporary_);
    if (steps.open) throw std::runtime_error(messages_.flushOpen);
    if (steps.flush) throw std::runtime_error(messages_.flush);
    if (platform::moveReplacing(temporary_, target_))
        throw std::runtime_error(messages_.move);
    committed_ = true;
}

}  // namespace pole::reports
