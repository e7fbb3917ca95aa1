#include "Configuration/Folders.h"

#include "Platform/PrivateFiles.h"

#include "Configuration/ConfigurationStore.h"
#include "Platform/DurableFile.h"
#include "Platform/KnownFolders.h"

#include <mutex>
#include <stdexcept>
#include <system_error>

namespace pole {
namespace {

std::mutex overrideMutex;
std::filesystem::path dataOverride;

}  // namespace

std::filesystem::path assetsDirectory() {
    std::filesystem::path folder = platform::programFolder();
    if (folder.empty()) throw std::runtime_error("Cannot locate application assets.");
    return folder;
}

void setDataDirectoryOverride(const std::filesystem::path& folder) {
    std::filesystem::path absolute = folder.empty() ? folder : std::filesystem::absolute(folder).lexically_normal();
    const std::lock_guard lock(overrideMutex);
    dataOverride = std::move(absolute);
}

std::filesystem::path dataDirectory() {
    {
        const std::lock_guard lock(overrideMutex);
        if (!dataOverride.empty()) return dataOverride;
    }
    const std::filesystem::path base = platform::localAppDataFolder();
    if (base.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "Cannot find the local application data folder");
    }
    return base / "Ardvane";
}

std::filesystem::path settingsPath() {
    const std::filesystem::path data = dataDirectory();
    if (const std::error_code ec = platform::createPrivateFolders(data)) {
        throw std::filesystem::filesystem_error("create_directories", data, ec);
    }
    const std::filesystem::path target = data / "settings.xml";
    const std::filesystem::path source = assetsDirectory() / "settings.xml";
    std::error_code ec;
    if (std::filesystem::exists(source, ec)) {
        platform::copyToNewPrivateFile(source, target);
    } else if (ec) {
        throw std::filesystem::filesystem_error("exists", source, ec);
    }
    return config::settingsFilePath(target);
}

}  // namespace pole
