#pragma once

#include "Configuration/ConfigurationStore.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole::config {

// Largest "NORV.cfg" package, and largest sum of its entries: 24 MiB.
inline constexpr std::uint32_t maxArchiveBytes = 0x1800000;
// Largest single entry: 12 MiB.
inline constexpr std::uint32_t maxArchiveEntryBytes = 0xC00000;

// The unsigned little-endian integer of 1 to 4 bytes at `offset`; a field not
// wholly inside the bytes fails with "Truncated NORV.cfg archive.".
std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int width);

// CRC-32 as ZIP computes it.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Every entry of a "NORV.cfg" archive, "manifest.xml" included. Accepts only
// the narrow layout the editor writes: stored entries back to back from
// offset 0, then the directory, then the end record, with no comment, extra
// field, data descriptor or gap.
FileSet readConfigurationArchive(std::span<const std::uint8_t> bytes);

using ManifestEntries = std::vector<std::pair<std::string, std::string>>;

// Checks the manifest's version and (name, sha256) pairs against the digests
// of the archive's other files, then that the nine XML files are present.
void verifyManifest(std::string_view version, const ManifestEntries& entries,
                    const std::map<std::string, std::string>& digests);

struct ImportedConfiguration {
    FileSet files;  // without "manifest.xml"
    bool hasSyncIni = false;
};

// Reads, verifies, stages and validates a package; leaves nothing on disk.
ImportedConfiguration importConfigurationArchive(const std::filesystem::path& path);

}  // namespace pole::config
