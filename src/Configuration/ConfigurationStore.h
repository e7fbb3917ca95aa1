#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pole::config {

// The nine configuration XML files, in the order their presence is checked.
inline constexpr std::array<std::string_view, 9> configurationXmlFiles = {
    "Customers.xml",       "SpeciesBrands.xml", "TreatBrands.xml",       "comment-abbrv.xml",     "Weather.xml",
    "CompanyBranding.xml", "settings.xml",      "ExcelExportFields.xml", "AccessExportFields.xml"};

// Exact, case-sensitive: the nine XML files, "sync.ini", "sync-disabled.txt",
// "company-logo.png", "company-logo.jpg", "manifest.xml" (packages only) and
// "extension-fields.tsv".
bool isConfigurationFileName(std::string_view name);

// Largest configuration file read or written: 24 MiB.
inline constexpr std::uintmax_t maxConfigurationFileBytes = 0x1800000;

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A configuration set: file name -> content, in byte order of the names.
using FileSet = std::map<std::string, Bytes>;

// Where the configuration lives.
struct Locations {
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
    std::filesystem::path settingsPath;  // the default "settings.xml" (pole::settingsPath)
};

// The configuration lock "Local\DWKS-NORV-Configuration", shared by both
// programs and tried without waiting. The thread that holds it may take it
// again (each taking is matched by one release); any other thread or process
// fails at once with "Another configuration operation is active.". A lock
// that cannot be set up fails with "Cannot lock configuration.".
class ConfigurationLock {
public:
    ConfigurationLock();
    ~ConfigurationLock();
    ConfigurationLock(const ConfigurationLock&) = delete;
    ConfigurationLock& operator=(const ConfigurationLock&) = delete;
};

// Sets the process-wide program and data folders that the file-in-force rule
// uses (pole::installSyncIni does this at launch). An empty data folder means
// that no version is active.
void setConfigurationFolders(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder);
std::filesystem::path configurationProgramFolder();
std::filesystem::path configurationDataFolder();

// "<data folder>/configuration".
std::filesystem::path configurationFolder();

// The version folder in force, or an empty path when none is active.
std::filesystem::path activeConfigurationFolder();

// The file in force for a default path: a file directly in the program
// folder, or "sync.ini" in the data folder, is replaced by the active
// version's regular file of the same name; every other path is returned as
// given.
std::filesystem::path configurationFilePath(const std::filesystem::path& path);

// "settings.xml" of the active version when one is active, else the default.
std::filesystem::path settingsFilePath(const std::filesystem::path& defaultPath);

// True when the active version holds "sync-disabled.txt"; any error counts
// as true.
bool isSyncDisabled() noexcept;

Bytes readConfigurationFile(const std::filesystem::path& path);
// The same as text, for parsers that take the whole document.
std::string readConfigurationText(const std::filesystem::path& path);
void writeConfigurationFile(const std::filesystem::path& path, const Bytes& bytes);

// Replaces the target in one step; on failure the target is left as it was.
void writeFileAtomically(const std::filesystem::path& target, const Bytes& bytes);

// A new braced upper-case GUID, 38 characters.
std::string newTransactionId();

// Creates "stage-<id>" (mode 0700, with missing parents) inside the parent.
std::filesystem::path createStagingFolder(const std::filesystem::path& parent);

// True for the name createStagingFolder gives: "stage-" and a braced GUID.
bool isStagingFolderName(std::string_view name);

// Removes the "stage-<id>" folders that installs which never finished left
// in "<data folder>/configuration", except one that "active.txt" or
// "previous.txt" names, and the temporaries ("active-{GUID}.txt",
// "previous-{GUID}.txt") an interrupted replacement of those two left.
// Runs under the configuration lock and a platform::FolderSweep, removes
// nothing while another operation holds either, and only the current
// user's entries; never throws.
void sweepStagingFolders(const std::filesystem::path& dataFolder) noexcept;

// Writes every entry of the set, in set order, into the folder (plain
// writes). "manifest.xml" or any name not allowed fails with
// "Unexpected configuration file."; files written before it stay.
void writeConfigurationFiles(const std::filesystem::path& folder, const FileSet& set);

}  // namespace pole::config

namespace pole {

// Launch step: sets the configuration folders from pole::assetsDirectory and
// pole::dataDirectory, then copies the program folder's "sync.ini" into the
// data folder unless a copy is already there.
void installSyncIni();
// The same with given folders.
void installSyncIni(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder);

}  // namespace pole
