#pragma once

#include <filesystem>
#include <memory>

namespace pole::platform {

// Removes a folder with everything in it. Links inside are removed, never
// followed.
class FolderRemoval {
public:
    virtual ~FolderRemoval() = default;
    // Throws std::filesystem::filesystem_error when something stays behind;
    // what could be removed is gone.
    virtual void removeAll(const std::filesystem::path& folder) = 0;
};

// The file system's own removal.
std::shared_ptr<FolderRemoval> systemFolderRemoval();

}  // namespace pole::platform
