#include "Configuration/ConfigurationArchive.h"

#include "Configuration/ConfigXml.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/Files.h"
#include "Platform/Failure.h"
#include "Platform/FolderSweep.h"

#include <array>
#include <set>
#include <stdexcept>

namespace pole::config {
namespace {

constexpr std::uint32_t endRecordSignature = 0x06054B50;
constexpr std::uint32_t directorySignature = 0x02014B50;
constexpr std::uint32_t localSignature = 0x04034B50;
constexpr std::size_t endRecordBytes = 22;
constexpr std::size_t directoryHeaderBytes = 46;
constexpr std::size_t localHeaderBytes = 30;
constexpr std::uint32_t minEntries = 10;
constexpr std::uint32_t maxEntries = 15;
constexpr std::uint32_t maxNameBytes = 64;

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// One directory entry and the local entry it points at.
struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
};

Entry readDirectoryHeader(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t endRecord) {
    auto field = [&](std::size_t offset, int width) { return readLittleEndian(bytes, at + offset, width); };
    if (field(0, 4) != directorySignature) fail("Unsupported ZIP entry.");
    if (field(8, 2) != 0 || field(10, 2) != 0) fail("Unsupported ZIP entry.");
    if (field(30, 2) != 0 || field(32, 2) != 0) fail("Unsupported ZIP entry.");
    if (field(34, 2) != 0 || field(36, 2) != 0) fail("Unsupported ZIP entry.");
    if (field(38, 4) != 0) fail("Unsupported ZIP entry.");

    Entry entry;
    entry.crc = field(16, 4);
    const std::uint32_t compressed = field(20, 4);
    entry.size = field(24, 4);
    const std::uint32_t nameLength = field(28, 2);
    if (entry.size > maxArchiveEntryBytes) fail("Invalid configuration entry size.");
    if (compressed != entry.size || nameLength > maxNameBytes ||
        at + directoryHeaderBytes + nameLength > endRecord) {
        fail("Invalid configuration entry size.");
    }
    entry.name.assign(reinterpret_cast<const char*>(bytes.data() + at + directoryHeaderBytes), nameLength);
    return entry;
}

void checkLocalHeader(std::span<const std::uint8_t> bytes, std::size_t at, const Entry& entry) {
    auto field = [&](std::size_t offset, int width) { return readLittleEndian(bytes, at + offset, width); };
    const bool matches = field(0, 4) == localSignature && field(6, 2) == 0 && field(8, 2) == 0 &&
                         field(14, 4) == entry.crc && field(18, 4) == entry.size && field(22, 4) == entry.size &&
                         field(26, 2) == entry.name.size() && field(28, 2) == 0;
    if (!matches) fail("ZIP directory does not match file entries.");
    const std::size_t nameAt = at + localHeaderBytes;
    if (nameAt + entry.name.size() > bytes.size() ||
        std::string_view(reinterpret_cast<const char*>(bytes.data() + nameAt), entry.name.size()) != entry.name) {
        fail("ZIP directory does not match file entries.");
    }
}

}  // namespace

std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int width) {
    if (width < 1 || width > 4 || offset > bytes.size() || bytes.size() - offset < static_cast<std::size_t>(width)) {
        fail("Truncated NORV.cfg archive.");
    }
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    const auto& table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

FileSet readConfigurationArchive(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < endRecordBytes || bytes.size() > maxArchiveBytes) fail("Invalid NORV.cfg size.");
    const std::size_t endRecord = bytes.size() - endRecordBytes;
    auto end = [&](std::size_t offset, int width) { return readLittleEndian(bytes, endRecord + offset, width); };
    if (end(0, 4) != endRecordSignature || end(4, 2) != 0 || end(6, 2) != 0 || end(20, 2) != 0) {
        fail("Select a NORV-generated configuration archive.");
    }
    const std::uint32_t count = end(10, 2);
    const std::uint32_t directorySize = end(12, 4);
    const std::uint32_t directoryOffset = end(16, 4);
    if (count < minEntries || count > maxEntries || end(8, 2) != count ||
        std::uint64_t{directoryOffset} + directorySize != endRecord) {
        fail("Invalid configuration directory.");
    }

    FileSet set;
    std::size_t directoryAt = directoryOffset;
    std::size_t expectedLocal = 0;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Entry entry = readDirectoryHeader(bytes, directoryAt, endRecord);
        if (!isConfigurationFileName(entry.name) || set.contains(entry.name)) {
            fail("Unexpected or duplicate configuration filename.");
        }
        if (readLittleEndian(bytes, directoryAt + 42, 4) != expectedLocal) {
            fail("ZIP directory does not match file entries.");
        }
        checkLocalHeader(bytes, expectedLocal, entry);

        const std::size_t dataAt = expectedLocal + localHeaderBytes + entry.name.size();
        const std::size_t dataEnd = dataAt + entry.size;
        total += entry.size;
        if (dataEnd > directoryOffset || total > maxArchiveBytes) fail("Configuration exceeds size limit.");
        const auto data = bytes.subspan(dataAt, entry.size);
        if (crc32(data) != entry.crc) fail("Configuration checksum failed.");

        set.emplace(entry.name, Bytes(data.begin(), data.end()));
        expectedLocal = dataEnd;
        directoryAt += directoryHeaderBytes + entry.name.size();
    }
    if (directoryAt != endRecord || expectedLocal != directoryOffset) fail("Unexpected archive data.");
    return set;
}

void verifyManifest(std::string_view version, const ManifestEntries& entries,
                    const std::map<std::string, std::string>& digests) {
    if (version != "1" || entries.size() != digests.size()) fail("Unsupported configuration manifest.");
    std::set<std::string> seen;
    for (const auto& [name, digest] : entries) {
        const auto found = digests.find(name);
        if (found == digests.end() || !seen.insert(name).second || found->second != digest) {
            fail("Configuration manifest verification failed.");
        }
    }
    for (std::string_view name : configurationXmlFiles) {
        if (!digests.contains(std::string(name))) {
            throw std::runtime_error("Missing configuration file: " + std::string(name));
        }
    }
}

ImportedConfiguration importConfigurationArchive(const std::filesystem::path& path) {
    const Bytes bytes = readConfigurationFile(path);
    FileSet set = readConfigurationArchive(bytes);
    auto manifestNode = set.extract("manifest.xml");
    if (!manifestNode) fail("Configuration manifest is missing.");

    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    // The stages of imports killed on the way; never one under way.
    platform::sweepFolder(temporary, isStagingFolderName);
    const platform::FolderHold hold(temporary);
    const std::filesystem::path stage = createStagingFolder(temporary);
    try {
        writeConfigurationFile(stage / "manifest.xml", manifestNode.mapped());
        const ConfigXml manifest = readConfigurationXml(stage / "manifest.xml");
        const auto version = manifest.attributes.find("version");
        if (manifest.name != "NorvConfiguration" || version == manifest.attributes.end() ||
            version->second != "1" || manifest.entries.size() != set.size()) {
            fail("Unsupported configuration manifest.");
        }
        ManifestEntries entries;
        for (const auto& file : manifest.entries) {
            const auto name = file.attributes.find("name");
            const auto digest = file.attributes.find("sha256");
            if (file.name != "File" || file.attributes.size() != 2 || name == file.attributes.end() ||
                digest == file.attributes.end()) {
                fail("Configuration manifest verification failed.");
            }
            entries.emplace_back(name->second, digest->second);
        }
        std::map<std::string, std::string> digests;
        for (const auto& [name, content] : set) digests.emplace(name, sha256Hex(content));
        verifyManifest(version->second, entries, digests);

        writeConfigurationFiles(stage, set);
        validateConfigurationFolder(stage);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(stage, ignored);
        throw;
    }
    std::error_code ignored;
    std::filesystem::remove_all(stage, ignored);
    ImportedConfiguration imported;
    imported.hasSyncIni = set.contains("sync.ini");
    imported.files = std::move(set);
    return imported;
}

}  // namespace pole::config
