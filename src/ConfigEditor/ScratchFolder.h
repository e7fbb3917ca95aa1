#pragma once

#include "Platform/FolderSweep.h"

#include <filesystem>
#include <string_view>

namespace pole::config {

// True for a scratch folder's name: "editor-" and a braced GUID.
bool isScratchFolderName(std::string_view name);

// The editor's private working folder, "editor-{GUID}" in the data folder's
// "configuration". Before it is made, the scratch folders of editors that
// were killed are removed; a running editor holds "configuration"
// (platform::FolderHold) for its whole life, so no other editor's start
// removes its folder. Throws std::filesystem::filesystem_error when the
// folder cannot be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& dataFolder);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes the folder and all it holds; errors are ignored.
    void remove() noexcept;

private:
    platform::FolderHold hold_;
    std::filesystem::path path_;
};

}  // namespace pole::config
