#include "Records/WriteAheadLog.h"

#include "Platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pole {

namespace {

// The WAL format: a 32-byte header, then frames of a 24-byte header and a
// page; every number big-endian.
constexpr std::size_t walHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;
constexpr std::uint32_t walMagic = 0x377f0682;  // the low bit names the checksums' byte order
constexpr std::uint32_t walVersion = 3007000;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// SQLite's running checksum over `size` bytes (a multiple of 8) as pairs of
// 32-bit words in the order the magic number names.
void addChecksum(bool bigEndianWords, const std::uint8_t* bytes, std::size_t size, std::array<std::uint32_t, 2>& sum) {
    const auto word = [bigEndianWords](const std::uint8_t* at) {
        return bigEndianWords ? bigEndian32(at)
                              : std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[1]} << 8 |
                                    at[0];
    };
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        sum[0] += word(bytes + at) + sum[1];
        sum[1] += word(bytes + at + 4) + sum[0];
    }
}

bool readAt(int fd, std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// Whether the database file holds exactly the committed pages (the last
// frame of each) at the committed size and the log's page size, as after a
// complete checkpoint.
bool fileHoldsPages(const std::filesystem::path& databaseFile, int wal, std::uint32_t pageSize,
                    std::uint32_t pageCount, const std::unordered_map<std::uint32_t, std::uint64_t>& lastFrames) {
    const platform::FileDescriptor database(::open(databaseFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    std::array<std::uint8_t, 18> header{};
    if (!database || ::fstat(database.get(), &info) != 0 ||
        static_cast<std::uint64_t>(info.st_size) != std::uint64_t{pageCount} * pageSize ||
        !readAt(database.get(), header.data(), header.size(), 0))
        return false;
    const std::uint32_t stated = std::uint32_t{header[16]} << 8 | header[17];
    if ((stated == 1 ? 65536u : stated) != pageSize) return false;
    std::vector<std::uint8_t> logged(pageSize), stored(pageSize);
    for (const auto& [page, frame] : lastFrames) {
        const auto frameAt = static_cast<off_t>(walHeaderSize + frame * (frameHeaderSize + pageSize) + frameHeaderSize);
        if (!readAt(wal, logged.data(), pageSize, frameAt) ||
            !readAt(database.get(), stored.data(), pageSize, static_cast<off_t>(page - 1) * pageSize) ||
            logged != stored)
            return false;
    }
    return true;
}

}  // namespace

WalBeside walBeside(const std::filesystem::path& databaseFile) {
    const auto path = databaseFile.string() + "-wal";
    const platform::FileDescriptor wal(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!wal) return errno == ENOENT ? WalBeside::nothingNew : WalBeside::unreadable;
    struct stat info {};
    if (::fstat(wal.get(), &info) != 0 || !S_ISREG(info.st_mode)) return WalBeside::unreadable;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size <= walHeaderSize) return WalBeside::nothingNew;

    // A header SQLite does not take (magic, page size, checksum) means an
    // empty log; a sound one of another format version cannot be opened.
    std::array<std::uint8_t, walHeaderSize> header{};
    if (!readAt(wal.get(), header.data(), header.size(), 0)) return WalBeside::unreadable;
    const std::uint32_t magic = bigEndian32(&header[0]);
    const std::uint32_t pageSize = bigEndian32(&header[8]);
    if ((magic & ~std::uint32_t{1}) != walMagic || (pageSize & (pageSize - 1)) != 0 || pageSize < 512 ||
        pageSize > 65536)
        return WalBeside::nothingNew;
    const bool bigEndianWords = (magic & 1) != 0;
    std::array<std::uint32_t, 2> sum{};
    addChecksum(bigEndianWords, header.data(), 24, sum);
    if (sum[0] != bigEndian32(&header[24]) || sum[1] != bigEndian32(&header[28])) return WalBeside::nothingNew;
    if (bigEndian32(&header[4]) != walVersion) return WalBeside::unreadable;

    // Frames count while their salts are the header's, their page number is
    // not 0 and the checksum running from the header holds; what counts is
    // committed up to the last frame that names the database's size.
    const std::size_t frameSize = frameHeaderSize + pageSize;
    const std::uint64_t frames = (size - walHeaderSize) / frameSize;
    std::vector<std::uint8_t> frame(frameSize);
    std::vector<std::uint32_t> pages;  // of the frames that count, in order
    std::size_t committedFrames = 0;
    std::uint32_t committedPageCount = 0;
    for (std::uint64_t index = 0; index < frames; ++index) {
        if (!readAt(wal.get(), frame.data(), frameSize, static_cast<off_t>(walHeaderSize + index * frameSize)))
            return WalBeside::unreadable;
        const std::uint32_t page = bigEndian32(&frame[0]);
        if (std::memcmp(&frame[8], &header[16], 8) != 0 || page == 0) break;
        addChecksum(bigEndianWords, frame.data(), 8, sum);
        addChecksum(bigEndianWords, frame.data() + frameHeaderSize, pageSize, sum);
        if (sum[0] != bigEndian32(&frame[16]) || sum[1] != bigEndian32(&frame[20])) break;
        pages.push_back(page);
        if (const std::uint32_t pageCount = bigEndian32(&frame[4]); pageCount != 0) {
            committedFrames = pages.size();
            committedPageCount = pageCount;
        }
    }
    if (committedFrames == 0) return WalBeside::nothingNew;
    std::unordered_map<std::uint32_t, std::uint64_t> committed;
    for (std::size_t index = 0; index < committedFrames; ++index) committed[pages[index]] = index;
    return fileHoldsPages(databaseFile, wal.get(), pageSize, committedPageCount, committed) ? WalBeside::nothingNew
                                                                                              : WalBeside::changes;
}

}  // namespace pole
