#pragma once

#include "Configuration/ConfigurationStore.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace pole::config {

// Largest sum of a package's files, the manifest excluded: 64 KiB under
// the reader's total, so the manifest and the ZIP headers always fit.
inline constexpr std::uint64_t maxPackageFilesBytes = 0x17F0000;

// The "manifest.xml" of a package of the set: one File element (name,
// sha256) per file in the set's order. Each file is measured as it is
// added: one over 12 MiB, or a sum over maxPackageFilesBytes, fails with
// "Configuration exceeds the archive limit.".
std::string configurationManifest(const FileSet& set);

// The set as a ZIP archive of stored entries in the set's order, with zero
// times and no extra fields or comment: the layout the package reader
// accepts.
std::string writeConfigurationArchive(const FileSet& set);

// Writes "NORV.cfg" at `target` (which must have that file name): the set
// with the device's "settings.xml" in force, with or without its
// "sync.ini", checked as a complete set in a staging folder made in
// `stageParent`, then its manifest and the archive, replacing the target
// in one step. Throws std::runtime_error with the first refusal; a refused
// export leaves the target as it was.
void exportConfigurationArchive(const Locations& locations, const std::filesystem::path& target, FileSet set,
                                bool includeSync, const std::filesystem::path& stageParent = {});

}  // namespace pole::config
