/*
 * Turns a picked path into a typed Photo. The file's kind and size are checked on the open
 * descriptor, its bytes are read into memory, and the JPEG and then the PNG signature is tried
 * before the matching decoder is asked for the picture's size. System errors travel as errno
 * values, refusals as the caller's sentences.
 */
#include "Documentation/ImageFile.h"

#include "Platform/FileDescriptor.h"
#include "Records/RecordPhotos.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace pole {

namespace {

[[noreturn]] void systemFailure(int error) { throw std::system_error(error, std::generic_category()); }

// Whether the decoder of the photo's type reads its header and a size, as
// a damaged file with a valid signature does not.
bool decodesAs(const Photo& photo) {
    // Wraps the photo's bytes without copying them, so the photo must outlive the buffer and
    // reader below.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(photo.data.data()),
                                               static_cast<qsizetype>(photo.data.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer, photo.mime == "image/png" ? "png" : "jpeg");
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty();
}

Photo checkedPhoto(Photo photo, const ImageFileRefusals& refusals) {
    if (!decodesAs(photo)) throw std::runtime_error(refusals.undecodable);
    return photo;
}

}  // namespace

Photo readImageFile(const std::filesystem::path& file, const ImageFileRefusals& refusals) {
    // Non-blocking, so that a pipe picked by mistake cannot hang the open.
    const platform::FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!descriptor) systemFailure(errno);
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0) systemFailure(errno);
    // Checked on the descriptor rather than the path, so the file examined is the one read.
    if (!S_ISREG(info.st_mode)) systemFailure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (static_cast<std::uintmax_t>(info.st_size) > maxImageFileBytes) {
        throw std::runtime_error(refusals.tooLarge);
    }
    // Read to the end, but never past the limit: the file may grow meanwhile.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        // The spare byte lets an unchanged file finish without growing the buffer: 10 bytes get a
        // buffer of 11, one read can fill 10 and the next returns 0. A full buffer means the file
        // grew; it doubles up to one byte past the limit, and filling that last byte proves the
        // file too large.
        if (filled == bytes.size()) {
            if (bytes.size() > maxImageFileBytes) throw std::runtime_error(refusals.tooLarge);
            bytes.resize(std::min(bytes.size() * 2, maxImageFileBytes + 1));
        }
        const ssize_t got = ::read(descriptor.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) systemFailure(errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    Photo photo{"image/jpeg", std::move(bytes)};
    if (photoSignatureMatches(photo)) return checkedPhoto(std::move(photo), refusals);
    // The bytes are still here, since they are moved out only after a match.
    photo.mime = "image/png";
    if (photoSignatureMatches(photo)) return checkedPhoto(std::move(photo), refusals);
    throw std::runtime_error(refusals.notJpegOrPng);
}

}  // namespace pole
