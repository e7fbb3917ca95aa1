/*
 * Removes folder trees through the throwing form of std::filesystem::remove_all, for which a
 * missing folder is no error.
 */
#include "Platform/FolderRemoval.h"

namespace pole::platform {
namespace {

class SystemFolderRemoval : public FolderRemoval {
public:
    void removeAll(const std::filesystem::path& folder) override { std::filesystem::remove_all(folder); }
};

}  // namespace

std::shared_ptr<FolderRemoval> systemFolderRemoval() {
    return std::make_shared<SystemFolderRemoval>();
}

}  // namespace pole::platform
