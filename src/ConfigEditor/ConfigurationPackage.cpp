/*
 * Builds the single-file package of a configuration set. The export settles which files go in, has
 * the set checked in a staging folder, lists the files with their hashes in a manifest, and packs
 * all of it into an archive in memory. The target is written only after these steps have
 * succeeded.
 */
#include "ConfigEditor/ConfigurationPackage.h"

#include "ConfigEditor/ConfigXmlWriter.h"
#include "ConfigEditor/ConfigurationVersions.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/Files.h"
#include "Configuration/ZipWriter.h"

#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pole::config {
namespace {

constexpr std::string_view limitMessage = "Configuration exceeds the archive limit.";

// Copies nothing: the view holds only while the bytes stay alive and unchanged.
std::string_view viewOf(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string configurationManifest(const FileSet& set) {
    XmlElement manifest{"NorvConfiguration", "", {{"version", "1"}}, {}};
    std::uint64_t total = 0;
    for (const auto& [name, content] : set) {
        // Two files of 12 MiB each pass the single limit, but their sum 0x1800000 is over
        // 0x17F0000, so the second is refused.
        total += content.size();
        if (content.size() > maxArchiveEntryBytes || total > maxPackageFilesBytes) {
            throw std::runtime_error(std::string(limitMessage));
        }
        manifest.entries.push_back({"File", "", {{"name", name}, {"sha256", sha256Hex(content)}}});
    }
    return writeConfigurationXml(manifest);
}

std::string writeConfigurationArchive(const FileSet& set) {
    std::vector<zip::StoredEntry> entries;
    entries.reserve(set.size());
    for (const auto& [name, content] : set) entries.push_back({name, viewOf(content)});
    std::ostringstream out;
    try {
        zip::writeStoredArchive(out, entries);
    } catch (const zip::ArchiveTooLarge&) {
        throw std::runtime_error(std::string(limitMessage));
    }
    return std::move(out).str();
}

void exportConfigurationArchive(const Locations& locations, const std::filesystem::path& target, FileSet set,
                                bool includeSync, const std::filesystem::path& stageParent) {
    if (target.filename() != "NORV.cfg") throw std::runtime_error("The configuration filename must be NORV.cfg.");
    set["settings.xml"] = readConfigurationFile(settingsFilePath(locations.settingsPath));
    if (includeSync && !set.contains("sync.ini")) throw std::runtime_error("No sync configuration has been supplied.");
    if (!includeSync) set.erase("sync.ini");
    checkConfigurationSet(locations, set, stageParent);

    const std::string manifest = configurationManifest(set);
    // Added after the listing, because a manifest cannot hold the hash of its own text.
    set["manifest.xml"] = Bytes(manifest.begin(), manifest.end());
    const std::string archive = writeConfigurationArchive(set);
    sweepTemporariesOf(target);
    writeFileAtomically(target, Bytes(archive.begin(), archive.end()));
}

}  // namespace pole::config
