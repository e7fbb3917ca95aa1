#pragma once

#include "Configuration/ConfigurationStore.h"

#include <string_view>

namespace pole::config {

// A version name as "previous.txt" holds it: 1-64 characters of A-Z, a-z,
// 0-9, "-", "{" and "}", nothing else (no line break).
bool isVersionName(std::string_view text);

// Makes the version that was active before the last install active again
// and records the one it replaces as previous, under the configuration
// lock, so restoring twice returns to where it started. Throws
// std::runtime_error: the lock's refusals, "Cannot read previous.txt",
// "No valid previous configuration.", the validator's message for the
// previous version, or a write failure (after putting "active.txt" back).
void restorePreviousConfiguration(const Locations& locations);

// Writes the set into a fresh staging folder, validates it as a complete
// configuration set and removes the folder again, whether it passed or not.
// Throws the first refusal. Takes no lock: the staging folder is private to
// the check. It is made in `stageParent`, else in "<data>/configuration";
// an install by another process sweeps unnamed staging folders there, so a
// caller running beside one passes a folder of its own.
void checkConfigurationSet(const Locations& locations, const FileSet& set,
                           const std::filesystem::path& stageParent = {});

}  // namespace pole::config
