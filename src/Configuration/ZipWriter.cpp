/*
 * Streams a ZIP archive of uncompressed entries and computes the checksums it needs. For an entry,
 * begin() writes the local header and notes name, checksum, size and offset; write() passes the
 * data on, and finish() turns the notes into the central directory. Calls must run begin(),
 * write() until the announced size is reached, then the next begin() or finish(); add() does one
 * whole entry. All output goes through raw(), whose running count supplies the offsets, so the
 * stream need not be seekable.
 */
#include "Configuration/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace pole::zip {
namespace {

constexpr std::uint64_t max32 = 0xFFFFFFFFu;
constexpr std::uint64_t max16 = 0xFFFFu;

// Little-endian fields appended to a header buffer.
class Header {
public:
    Header& u16(std::uint64_t value) { return put(value, 2); }
    Header& u32(std::uint64_t value) { return put(value, 4); }
    const std::string& bytes() const { return bytes_; }

private:
    // Lowest byte first: 0x04034B50 at width 4 becomes 50 4B 03 04. Higher bits are dropped
    // silently, so callers check ranges beforehand.
    Header& put(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return *this;
    }
    std::string bytes_;
};

// The fields local headers and directory records share, from "version
// needed" to the extra length.
void commonFields(Header& header, std::size_t nameSize, std::uint32_t crc, std::uint64_t size) {
    header.u16(20).u16(0).u16(0).u16(0).u16(0);  // version needed, flags, method, time, date
    // The size is written twice, as compressed and uncompressed size, which are equal for stored
    // data.
    header.u32(crc).u32(size).u32(size);
    header.u16(nameSize).u16(0);
}

}  // namespace

// zlib applies both complements itself, so value_ is at once the finished checksum and the start
// for the next piece. 2.5 GiB goes through as chunks of 1, 1 and 0.5 GiB.
void Crc32::update(std::string_view bytes) {
    uLong crc = value_;
    while (!bytes.empty()) {
        // zlib takes at most a uInt per call.
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
        bytes.remove_prefix(chunk);
    }
    value_ = static_cast<std::uint32_t>(crc);
}

std::uint32_t crc32(std::string_view bytes) {
    Crc32 crc;
    crc.update(bytes);
    return crc.value();
}

void StoredArchiveWriter::raw(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    offset_ += bytes.size();
}

void StoredArchiveWriter::requireComplete() const {
    if (pending_ != 0) throw std::logic_error("ZIP entry shorter than announced");
}

void StoredArchiveWriter::begin(std::string_view name, std::uint32_t crc, std::uint64_t size) {
    requireComplete();
    // All limits are tested before anything is recorded or written, so a refused entry leaves the
    // archive as it was. The count uses >= because one entry is about to be added: the 65535th
    // passes, the next throws.
    if (entries_.size() >= max16 || size > max32 || offset_ > max32 || name.size() > max16) throw ArchiveTooLarge();
    // Must precede raw(), while offset_ still points at the start of this local header. The name
    // is copied because the directory needs it after the caller's view may be gone.
    entries_.push_back({std::string(name), crc, size, offset_});
    Header header;
    header.u32(0x04034B50);
    commonFields(header, name.size(), crc, size);
    raw(header.bytes());
    raw(name);
    pending_ = size;
}

void StoredArchiveWriter::write(std::string_view bytes) {
    // Also keeps the unsigned pending_ from wrapping below zero.
    if (bytes.size() > pending_) throw std::logic_error("ZIP entry longer than announced");
    raw(bytes);
    pending_ -= bytes.size();
}

void StoredArchiveWriter::add(std::string_view name, std::string_view content) {
    // begin() tests the size too, but only after crc32() has read the whole content.
    if (content.size() > max32) throw ArchiveTooLarge();
    begin(name, crc32(content), content.size());
    write(content);
}

void StoredArchiveWriter::finish() {
    requireComplete();
    // Taken before the directory is written, since raw() moves offset_ on.
    const std::uint64_t directoryOffset = offset_;
    std::uint64_t directorySize = 0;
    // A directory record has 46 fixed bytes: 4 + 2 here, 26 from commonFields() and 14 after it.
    // Names of 5 and 10 bytes give 51 + 56 = 107. The constant must change with the fields below.
    for (const Written& entry : entries_) directorySize += 46 + entry.name.size();
    if (directoryOffset > max32 || directorySize > max32) throw ArchiveTooLarge();
    for (const Written& entry : entries_) {
        Header header;
        header.u32(0x02014B50).u16(20);  // signature, version made by
        commonFields(header, entry.name.size(), entry.crc, entry.size);
        header.u16(0).u16(0).u16(0).u32(0).u32(entry.offset);  // comment, disk, internal, external, offset
        raw(header.bytes());
        raw(entry.name);
    }
    Header end;
    // The entry count appears twice, for this disk and for the whole archive. Without entries this
    // record is the entire output.
    end.u32(0x06054B50).u16(0).u16(0).u16(entries_.size()).u16(entries_.size());
    end.u32(directorySize).u32(directoryOffset).u16(0);
    raw(end.bytes());
}

void writeStoredArchive(std::ostream& out, std::span<const StoredEntry> entries) {
    // Tested up front so that too many entries fail before the first byte is written.
    if (entries.size() > max16) throw ArchiveTooLarge();
    StoredArchiveWriter writer(out);
    for (const StoredEntry& entry : entries) writer.add(entry.name, entry.content);
    writer.finish();
}

}  // namespace pole::zip
