/*
 * Makes and deletes the editor's working folder under "configuration". The parent folder is made,
 * swept and held before the new folder is created in it, and deletion comes through remove(), as
 * the class declares no destructor of its own.
 */
#include "ConfigEditor/ScratchFolder.h"

#include "Configuration/ConfigurationStore.h"
#include "Platform/DurableFile.h"

#include <system_error>

namespace pole::config {
namespace {

namespace fs = std::filesystem;

void makeFolder(const fs::path& folder) {
    if (const std::error_code ec = platform::createPrivateFolders(folder))
        throw fs::filesystem_error("create_directories", folder, ec);
}

// The folder made, the leftovers of killed editors gone, then held.
platform::FolderHold sweptAndHeld(const fs::path& folder) {
    makeFolder(folder);
    platform::sweepFolder(folder, isScratchFolderName);
    return platform::FolderHold(folder);
}

}  // namespace

// The prefix must match the one the constructor puts before newTransactionId(), or the sweep would
// miss left-over folders.
bool isScratchFolderName(std::string_view name) { return platform::isGuidNamed(name, "editor-", ""); }

// Members initialise in declaration order, hold_ before path_, so the sweep has ended before the
// new folder exists.
ScratchFolder::ScratchFolder(const fs::path& dataFolder)
    : hold_(sweptAndHeld(dataFolder / "configuration")),
      path_(dataFolder / "configuration" / ("editor-" + newTransactionId())) {
    makeFolder(path_);
}

void ScratchFolder::remove() noexcept {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace pole::config
