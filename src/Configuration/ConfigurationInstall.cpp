#include "Configuration/ConfigurationInstall.h"

#include "Configuration/CompanyBranding.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/DeviceSettings.h"

#include <stdexcept>

namespace pole::config {
namespace {

namespace fs = std::filesystem;

bool pathExists(const fs::path& path) {
    std::error_code ec;
    const bool found = fs::exists(path, ec);
    if (ec) throw fs::filesystem_error("exists", path, ec);
    return found;
}

Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A folder removed with everything in it when the scope ends, unless it was
// renamed away first.
class StagingFolder {
public:
    explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
    ~StagingFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

fs::path newVersionFolder(const fs::path& configuration) { return configuration / ("config-" + newTransactionId()); }

}  // namespace

FileSet collectCurrentConfiguration(const Locations& locations) {
    ConfigurationLock lock;
    FileSet set;
    const fs::path tsv = configurationFilePath(locations.programFolder / "extension-fields.tsv");
    if (pathExists(tsv)) set["extension-fields.tsv"] = readConfigurationFile(tsv);

    for (std::string_view name : configurationXmlFiles) {
        const fs::path source = name == "settings.xml" ? settingsFilePath(locations.settingsPath)
                                                       : configurationFilePath(locations.programFolder / name);
        set[std::string(name)] = readConfigurationFile(source);
    }

    const fs::path branding = configurationFilePath(locations.programFolder / "CompanyBranding.xml");
    const Company company = readCompanyBranding(branding);
    if (!company.logo.empty()) set[company.logo] = readConfigurationFile(branding.parent_path() / company.logo);

    if (isSyncDisabled()) set["sync-disabled.txt"] = textBytes("1\n");

    const fs::path syncIni = configurationFilePath(locations.dataFolder / "sync.ini");
    if (pathExists(syncIni)) set["sync.ini"] = readConfigurationFile(syncIni);
    return set;
}

void installConfiguration(const Locations& locations, FileSet set, bool applyDeviceSettings) {
    ConfigurationLock lock;
    sweepStagingFolders(locations.dataFolder);
    const fs::path configuration = locations.dataFolder / "configuration";
    const StagingFolder stage(createStagingFolder(configuration));

    const fs::path deviceSettings = settingsFilePath(locations.settingsPath);
    if (!applyDeviceSettings) set["settings.xml"] = readConfigurationFile(deviceSettings);
    if (!set.contains("sync.ini")) {
        const fs::path syncIni = configurationFilePath(locations.dataFolder / "sync.ini");
        if (pathExists(syncIni)) set["sync.ini"] = readConfigurationFile(syncIni);
    }
    writeConfigurationFiles(stage.path(), set);
    validateConfigurationFolder(stage.path());

    if (applyDeviceSettings) {
        const DeviceSettings device = readSettings(deviceSettings);
        readSettings(stage.path() / "settings.xml", &device).save(stage.path() / "settings.xml");
    }

    std::string previous;
    const fs::path activeFile = configuration / "active.txt";
    if (pathExists(activeFile)) {
        const Bytes active = readConfigurationFile(activeFile);
        previous.assign(active.begin(), active.end());
    } else {
        // The defaults' rollback copy: staged too, so a version folder only
        // ever appears complete.
        const FileSet defaults = collectCurrentConfiguration(locations);
        const StagingFolder baselineStage(createStagingFolder(configuration));
        writeConfigurationFiles(baselineStage.path(), defaults);
        const fs::path baseline = newVersionFolder(configuration);
        fs::rename(baselineStage.path(), baseline);
        previous = baseline.filename().string();
    }

    const fs::path version = newVersionFolder(configuration);
    fs::rename(stage.path(), version);
    writeFileAtomically(configuration / "previous.txt", textBytes(previous));
    writeFileAtomically(activeFile, textBytes(version.filename().string()));
}

}  // namespace pole::config
