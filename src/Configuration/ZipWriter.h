#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pole::zip {

// One archive entry: its name (UTF-8) and its bytes, stored uncompressed.
struct StoredEntry {
    std::string_view name;
    std::string_view content;
};

// An entry, an offset or the directory does not fit the 32-bit (or, for the
// entry count and name lengths, 16-bit) fields of a plain ZIP archive.
class ArchiveTooLarge : public std::length_error {
public:
    ArchiveTooLarge() : std::length_error("ZIP archive exceeds 32-bit limits") {}
};

// CRC-32 as ZIP computes it (reflected 0xEDB88320, initial and final
// complement), over bytes given in one piece or several.
class Crc32 {
public:
    void update(std::string_view bytes);
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = 0;
};

std::uint32_t crc32(std::string_view bytes);

// Writes a ZIP archive of stored entries with zero times and dates, version
// 20, no extra fields and no comment: local headers with their data back to
// back from the stream's current position (taken as offset 0), then the
// central directory, then the end record. Each limit is checked before the
// part it guards is written and fails with ArchiveTooLarge. The stream's own
// state is left for the caller to test.
class StoredArchiveWriter {
public:
    explicit StoredArchiveWriter(std::ostream& out) : out_(out) {}

    void add(std::string_view name, std::string_view content);
    // Starts an entry whose bytes follow through write(); its checksum and
    // size are known beforehand (a stored entry's header carries them).
    void begin(std::string_view name, std::uint32_t crc, std::uint64_t size);
    void write(std::string_view bytes);
    // Writes the directory and the end record.
    void finish();

private:
    struct Written {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };
    void raw(std::string_view bytes);
    void requireComplete() const;

    std::ostream& out_;
    std::vector<Written> entries_;
    std::uint64_t offset_ = 0;
    std::uint64_t pending_ = 0;  // bytes the current entry still expects
};

// The entries, in order, as one archive.
void writeStoredArchive(std::ostream& out, std::span<const StoredEntry> entries);

}  // namespace pole::zip
